#include "App/Features/Activity/ActivityModel.hpp"

#include <asio/post.hpp>


#include <exception>
#include <utility>

#include "App/Shell/FreedMemory.hpp"
#include "App/Shell/MainThread.hpp"
#include "App/Shell/ServiceThreads.hpp"
#include "App/Startup/StartupServices.hpp"
#include "Core/Calendar/Calendar.hpp"
#include "Core/Foundation/CancellationError.hpp"
#include "Core/Foundation/MorrowlakeError.hpp"
#include "Core/Places/RootAvailability.hpp"
#include "Core/Trackers/TimelineScale.hpp"

namespace morrowlake {

namespace {

// Hands the last references of big values to the pool: freeing a heavy day's slices or a
// cached render's lanes takes longer than the main thread may. What they held goes back to
// the system there and then: left in the allocator until the next refresh, a heavy today's
// previous build stays resident beside the current one.
template <typename T>
void releaseOffMainThread(const asio::any_io_executor& pool, T value) {
    asio::post(pool, [value = std::move(value)]() mutable {
        value = T{};
        FreedMemory::giveBack();
    });
}

// What a render waiting out its pause returns at once.
MainTask<void> renderAfterPause() { co_return; }

ActivityModel::Services withLiveJobs(ActivityModel::Services services) {
    if (!services.clock) services.clock = SystemClock::shared();
    if (!services.loads) services.loads = [] { return StartupServices::sharedThreads()->blocking(); };
    if (!services.renders) services.renders = [] { return StartupServices::sharedThreads()->executor(); };
    if (!services.loadPage) {
        services.loadPage = [clock = services.clock](const FeatureStores& stores, const HistoryRange& selection,
                                                     const std::shared_ptr<ActivityPeriodStore>& periodStore,
                                                     const std::function<bool()>& isCancelled) {
            return ActivityPageLoader::load(stores, selection, *periodStore, *clock, isCancelled);
        };
    }
    if (!services.render) services.render = ActivityModel::liveRender(services.clock);
    if (!services.makePeriodStore) {
        services.makePeriodStore = [](std::shared_ptr<Database> database) {
            // The application owns the database: the finished days it derives are stored for the next start.
            // The shared pool helps a load take its stored days.
            return std::make_shared<ActivityPeriodStore>(std::move(database), RootAvailability::live(), Calendar::current(),
                                                         DayPlacesBuilder::Services{}, ActivityPeriodStore::defaultCacheBytes,
                                                         ActivityPeriodStore::StoredDays::readAndStored,
                                                         StartupServices::sharedThreads()->executor());
        };
    }
    return services;
}

}  // namespace

ActivityModel::ActivityModel(Services services)
    : services_(withLiveJobs(std::move(services))),
      range([this] { Q_EMIT changed(Field::range); },
            HistoryRange(HistoryRangePreset::today).resolve(services_.clock->now(), std::nullopt, Calendar::current())),
      discovery(TrackerDiscoveryModel::Services{services_.loads, services_.renders}) {}

ActivityModel::~ActivityModel() = default;

ActivityModel::Render ActivityModel::liveRender(std::shared_ptr<Clock> clock) {
    return [clock = std::move(clock)](const RenderInput& input, const std::function<bool()>& isCancelled) -> Presentation {
        auto timeline = std::make_shared<const ActivityTimeline>(
            ActivityTimeline::build(input.records, input.range, input.trackers, input.width, clock->now()));
        if (isCancelled()) return nullptr;
        return std::make_shared<const ActivityTimelinePresentation>(std::move(timeline), input.range, input.statistics);
    };
}

// Requests.

void ActivityModel::showPeriod(const HistoryRange& period) {
    period_ = period;
    startLoad();
}

void ActivityModel::setWidth(double points) {
    if (width == points) return;
    width = points;
    startRender(renderPause);
}

void ActivityModel::setOnScreen(bool onScreen) {
    if (onScreen_ == onScreen) return;
    onScreen_ = onScreen;
    if (!onScreen) {
        cancelLoading();
        return;
    }
    // Whatever going off cancelled starts again from the current keys; the load renders.
    startLoad();
}

void ActivityModel::retry() {
    loadTask_.cancel();
    startLoad();
}

void ActivityModel::upkeepChanged() {
    Q_EMIT changed(Field::upkeep);
    startLoad();
}

// Loading.

void ActivityModel::startLoad() {
    if (!onScreen_ || !period_) return;
    const Upkeep& now = upkeep;
    const LoadKey key = ActivityPageRules::request(*period_, now.ready, now.historyRevision, now.refreshTick,
                                                   now.dayKey, services_.clock->now(), Calendar::current());
    const bool started =
        loadTask_.start(key, [self = QPointer<ActivityModel>(this)](LoadKey started, KeyedTask<LoadKey>::Run run) {
            return runLoad(self, std::move(started.period), std::move(run));
        });
    if (!started) return;
    loadRunning_ = true;
    isLoading = true;
}

MainTask<void> ActivityModel::runLoad(QPointer<ActivityModel> self, HistoryRange selection,
                                      KeyedTask<LoadKey>::Run run) {
    if (!self || !run.isCurrent()) co_return;
    if (std::function<MainTask<void>()> started = self->services_.started) {
        MainTask<void> starting = started();
        co_await std::move(starting);
        if (!self || !run.isCurrent()) co_return;
    }
    if (self->services_.paths) self->loadSaved(*self->services_.paths);
    const std::optional<FeatureStores> stores = self->services_.stores ? self->services_.stores() : std::nullopt;
    if (!stores) {
        self->endLoad();
        co_return;
    }
    if (stores->database != self->sourceDatabase_) {
        self->forgetDatabase();
        self->periodStore_ = self->services_.makePeriodStore(stores->database);
        // The application owns its database: what a reader derives for a finished day is stored.
        self->derivedDays_ = std::make_shared<DerivedDays>(stores->database, self->services_.clock);
        self->sourceDatabase_ = stores->database;
    }
    self->sourceStores_ = stores;
    if (self->isEditing) self->requestCatalog();
    if (self->loadedSelection_ != selection) {
        self->renderTask_.cancel();
        self->loadRendering_ = false;
        self->loadedSelection_.reset();
        self->timeline.reset();
        self->presentation.reset();
        self->legacy.reset();
        self->dayDetail.reset();
        self->statistics.reset();
    }
    self->error = std::nullopt;

    const CancelFlag flag = CancelFlag::raisedBy(run.handle());
    auto job = [load = self->services_.loadPage, stores = *stores, selection, periodStore = self->periodStore_,
                isCancelled = flag.reader()] { return load(stores, selection, periodStore, isCancelled); };
    MainTask<Attempt<Snapshot>> task = tryOffMainThread(self->services_.loads(), std::move(job));
    const Attempt<Snapshot> loaded = co_await std::move(task);
    if (!self || !run.isCurrent()) co_return;
    if (const std::exception_ptr& failure = loaded.failure()) {
        if (!isCancellation(failure)) {
            self->log_.failure("The activity period could not be loaded", failure);
            self->error = std::string(loadFailedPrefix) + describe(failure);
        }
    } else if (const Snapshot& snapshot = *loaded) {
        const bool rebuilt = snapshot->revision != self->dataRevision_;
        self->applySnapshot(snapshot, selection);
        ++self->snapshots_;
        self->loadRendering_ = true;
        // What the load freed (its rows, the days it replaced) goes back to the system, off
        // the main thread: left in the allocator it stays resident.
        if (rebuilt) asio::post(self->services_.loads(), [] { FreedMemory::giveBack(); });
    }
    self->endLoad();
    // Nothing new: a render going off the page cut short is made again, else nothing starts.
    self->startRender(std::chrono::milliseconds(0));
}

void ActivityModel::endLoad() {
    loadRunning_ = false;
    if (!loadRendering_) isLoading = false;
}

void ActivityModel::applySnapshot(const Snapshot& snapshot, const HistoryRange& selection) {
    logApplied(snapshot);
    dataRevision_ = snapshot->revision;
    releaseOffMainThread(services_.renders(), std::exchange(records_, snapshot->records));
    range = snapshot->range;
    legacy = snapshot->retained ? std::shared_ptr<const PlacesRangeLoaded>(snapshot, &*snapshot->retained) : nullptr;
    dayDetail = snapshot->detail;
    statistics = snapshot->statistics;
    // `error` was cleared when this load began, and only this load could have set it since.
    loadedSelection_ = selection;
}

void ActivityModel::logApplied(const Snapshot& snapshot) const {
    log_.info("Activity period %{public}s to %{public}s applied at revision %{public}lld, %{public}zu days with slices",
              {snapshot->range.firstDayKey(), snapshot->range.lastDayKey(), snapshot->revision, snapshot->records.size()});
}

// Rendering.

void ActivityModel::startRender(std::chrono::milliseconds pause) {
    // Nothing loaded to draw, or a load whose snapshot renders at the width of its end.
    if (!onScreen_ || !loadedSelection_ || loadRunning_) return;
    const RenderKey key{snapshots_, TimelineScale::make(range, width, Calendar::current()), trackers.get()};
    renderTask_.start(key, [self = QPointer<ActivityModel>(this), pause](RenderKey, KeyedTask<RenderKey>::Run run) {
        if (pause.count() > 0) {
            // The wait restarts with every new key.
            MainThread::after(pause, [self, run] {
                if (self && run.isCurrent()) MainTask<void>::startDetached(runRender(self, run));
            });
            return renderAfterPause();
        }
        return runRender(self, std::move(run));
    });
}

MainTask<void> ActivityModel::runRender(QPointer<ActivityModel> self, KeyedTask<RenderKey>::Run run) {
    if (!self || !run.isCurrent()) co_return;
    const Calendar calendar = Calendar::current();
    const TimelineScale scale = TimelineScale::make(self->range, self->width, calendar);
    for (auto it = self->rendered_.begin(); it != self->rendered_.end(); ++it) {
        if (it->revision != self->dataRevision_ || it->trackers != self->trackers.get() ||
            it->presentation->timeline().scale != scale)
            continue;
        CachedRender hit = std::move(*it);
        self->rendered_.erase(it);
        self->rendered_.push_back(std::move(hit));
        self->show(self->rendered_.back().presentation);
        self->loadRendering_ = false;
        if (!self->loadRunning_) self->isLoading = false;
        co_return;
    }

    RenderInput input;
    input.revision = self->dataRevision_;
    input.records = self->records_;
    input.range = self->range;
    input.trackers = self->trackers.get();
    input.width = self->width;
    input.statistics = self->statistics;
    const CancelFlag flag = CancelFlag::raisedBy(run.handle());
    auto job = [render = self->services_.render, input, isCancelled = flag.reader()] { return render(input, isCancelled); };
    MainTask<Attempt<Presentation>> task = tryOffMainThread(self->services_.renders(), std::move(job));
    const Attempt<Presentation> built = co_await std::move(task);
    if (!self || !run.isCurrent()) co_return;
    self->loadRendering_ = false;
    if (!self->loadRunning_) self->isLoading = false;
    if (!built || !*built) {
        // A render has nothing to report: the page keeps what it shows.
        if (built.failure()) self->log_.failure("The activity timeline could not be built", built.failure());
        co_return;
    }
    const Presentation made = *built;
    self->show(made);
    // The period store keeps one snapshot per period: the renders of the period's older
    // snapshots can never be shown again, and a today that keeps changing would fill the
    // cache with them.
    for (auto it = self->rendered_.begin(); it != self->rendered_.end();) {
        if (it->revision != input.revision && it->range == input.range) {
            releaseOffMainThread(self->services_.renders(), std::move(*it));
            it = self->rendered_.erase(it);
        } else {
            ++it;
        }
    }
    self->rendered_.push_back(CachedRender{input.revision, input.range, std::move(input.trackers), made});
    while (self->rendered_.size() > renderCacheSize) {
        releaseOffMainThread(self->services_.renders(), std::move(self->rendered_.front()));
        self->rendered_.pop_front();
    }
    self->discovery.includeVisible(made->timeline().catalog);
}

void ActivityModel::show(const Presentation& shown) {
    presentation = shown;
    timeline = std::shared_ptr<const ActivityTimeline>(shown, &shown->timeline());
}

void ActivityModel::invalidate() {
    loadTask_.cancel();
    forgetDatabase();
    loadRunning_ = false;
    isLoading = false;
}

MainTask<void> ActivityModel::storeToday() {
    std::shared_ptr<ActivityPeriodStore> store = periodStore_;
    if (!store) co_return;
    MainTask<void> storing =
        offMainThread(services_.loads(), [store, clock = services_.clock] { store->storeToday(clock->now()); });
    co_await std::move(storing);
}

void ActivityModel::forgetDatabase() {
    renderTask_.cancel();
    loadRendering_ = false;
    periodStore_.reset();
    derivedDays_.reset();
    sourceDatabase_.reset();
    releaseOffMainThread(services_.renders(), std::exchange(rendered_, {}));
    dataRevision_ = 0;
    discovery.reset();
    sourceStores_.reset();
    releaseOffMainThread(services_.renders(), std::exchange(records_, {}));
    loadedSelection_.reset();
    timeline.reset();
    presentation.reset();
    legacy.reset();
    dayDetail.reset();
    statistics.reset();
}

void ActivityModel::cancelLoading() {
    loadTask_.cancel();
    renderTask_.cancel();
    discovery.cancel();
    loadRunning_ = false;
    loadRendering_ = false;
    isLoading = false;
}

}  // namespace morrowlake
