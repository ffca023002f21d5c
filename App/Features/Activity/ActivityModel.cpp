#include "App/Features/Activity/ActivityModel.hpp"

#include <asio/post.hpp>

#include <exception>
#include <utility>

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
// cached render's lanes takes longer than the main thread may.
template <typename T>
void releaseOffMainThread(const asio::any_io_executor& pool, T value) {
    asio::post(pool, [value = std::move(value)] {});
}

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
            return std::make_shared<ActivityPeriodStore>(std::move(database), RootAvailability::live());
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

ActivityModel::~ActivityModel() {
    // Jobs still running stop early; what they bring back finds no model.
    loadFlag_.cancel();
    renderFlag_.cancel();
}

int64_t ActivityModel::raiseGeneration() {
    loadFlag_.cancel();
    loadFlag_ = CancelFlag();
    return ++generation_;
}

int64_t ActivityModel::raiseRenderGeneration() {
    renderFlag_.cancel();
    renderFlag_ = CancelFlag();
    return ++renderGeneration_;
}

ActivityModel::Render ActivityModel::liveRender(std::shared_ptr<Clock> clock) {
    return [clock = std::move(clock)](const RenderInput& input, const std::function<bool()>& isCancelled) -> Presentation {
        auto timeline = std::make_shared<const ActivityTimeline>(
            ActivityTimeline::build(input.records, input.range, input.trackers, input.width, clock->now()));
        if (isCancelled()) return nullptr;
        return std::make_shared<const ActivityTimelinePresentation>(std::move(timeline), input.range, input.statistics);
    };
}

MainTask<void> ActivityModel::load(std::optional<FeatureStores> stores, HistoryRange selection, TaskHandle wait) {
    return runLoad(this, std::move(stores), std::move(selection), std::move(wait));
}

MainTask<void> ActivityModel::runLoad(QPointer<ActivityModel> self, std::optional<FeatureStores> stores,
                                      HistoryRange selection, TaskHandle wait) {
    if (!self || !stores) co_return;
    if (stores->database != self->sourceDatabase_) {
        self->invalidate();
        self->periodStore_ = self->services_.makePeriodStore(stores->database);
        // The application owns its database: what a reader derives for a finished day is stored.
        self->derivedDays_ = std::make_shared<DerivedDays>(stores->database, self->services_.clock);
        self->sourceDatabase_ = stores->database;
        releaseOffMainThread(self->services_.renders(), std::exchange(self->rendered_, {}));
    }
    if (!self->periodStore_) co_return;
    self->sourceStores_ = stores;
    if (self->isEditing) self->requestCatalog();
    const int64_t mine = self->raiseGeneration();
    self->isLoading = true;
    if (self->loadedSelection_ != selection) {
        self->raiseRenderGeneration();
        self->timeline.reset();
        self->presentation.reset();
        self->legacy.reset();
        self->dayDetail.reset();
        self->statistics.reset();
    }
    self->error = std::nullopt;

    const CancelFlag flag = self->loadFlag_;
    wait.onCancel([flag] { flag.cancel(); });
    auto job = [load = self->services_.loadPage, stores = *stores, selection, periodStore = self->periodStore_,
                isCancelled = flag.reader()] { return load(stores, selection, periodStore, isCancelled); };
    MainTask<Attempt<Snapshot>> task = tryOffMainThread(self->services_.loads(), std::move(job));
    const Attempt<Snapshot> loaded = co_await std::move(task);
    if (!self) co_return;
    const std::exception_ptr& failure = loaded.failure();
    if (!wait.isCancelled()) {
        if (!failure && self->generation_ == mine) {
            if (const Snapshot& snapshot = *loaded) {
                self->applySnapshot(snapshot, selection);
                MainTask<void> rendering = self->render(wait);
                co_await std::move(rendering);
                if (!self) co_return;
            }
        } else if (failure && !isCancellation(failure) && self->generation_ == mine) {
            self->log_.failure("The activity period could not be loaded", failure);
            self->error = std::string(loadFailedPrefix) + describe(failure);
        }
    }
    if (self->generation_ == mine) self->isLoading = false;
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

MainTask<void> ActivityModel::render(TaskHandle wait) { return runRender(this, std::move(wait)); }

MainTask<void> ActivityModel::runRender(QPointer<ActivityModel> self, TaskHandle wait) {
    if (!self) co_return;
    const int64_t mine = self->raiseRenderGeneration();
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
        co_return;
    }

    RenderInput input;
    input.revision = self->dataRevision_;
    input.records = self->records_;
    input.range = self->range;
    input.trackers = self->trackers.get();
    input.width = self->width;
    input.statistics = self->statistics;
    const CancelFlag flag = self->renderFlag_;
    wait.onCancel([flag] { flag.cancel(); });
    auto job = [render = self->services_.render, input, isCancelled = flag.reader()] { return render(input, isCancelled); };
    MainTask<Attempt<Presentation>> task = tryOffMainThread(self->services_.renders(), std::move(job));
    const Attempt<Presentation> built = co_await std::move(task);
    if (!self || self->renderGeneration_ != mine || wait.isCancelled() || flag.isCancelled()) co_return;
    if (!built || !*built) {
        // A render has nothing to report: the page keeps what it shows.
        if (built.failure()) self->log_.failure("The activity timeline could not be built", built.failure());
        co_return;
    }
    const Presentation made = *built;
    self->show(made);
    self->rendered_.push_back(CachedRender{input.revision, std::move(input.trackers), made});
    while (self->rendered_.size() > renderCacheSize) {
        releaseOffMainThread(self->services_.renders(), std::move(self->rendered_.front()));
        self->rendered_.pop_front();
    }
    self->discovery.includeVisible(made->timeline().catalog);
    // The width moved while the build ran: once more at the new one.
    if (TimelineScale::make(input.range, self->width, calendar) != made->timeline().scale) {
        MainTask<void> again = self->render(wait);
        co_await std::move(again);
    }
}

void ActivityModel::show(const Presentation& shown) {
    presentation = shown;
    timeline = std::shared_ptr<const ActivityTimeline>(shown, &shown->timeline());
}

void ActivityModel::invalidate() {
    periodStore_.reset();
    derivedDays_.reset();
    sourceDatabase_.reset();
    releaseOffMainThread(services_.renders(), std::exchange(rendered_, {}));
    dataRevision_ = 0;
    raiseGeneration();
    raiseRenderGeneration();
    discovery.reset();
    sourceStores_.reset();
    releaseOffMainThread(services_.renders(), std::exchange(records_, {}));
    loadedSelection_.reset();
    timeline.reset();
    presentation.reset();
    legacy.reset();
    dayDetail.reset();
    statistics.reset();
    isLoading = false;
}

void ActivityModel::cancelLoading() {
    raiseGeneration();
    raiseRenderGeneration();
    discovery.cancel();
    isLoading = false;
}

}  // namespace morrowlake
