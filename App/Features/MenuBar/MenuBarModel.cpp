#include "App/Features/MenuBar/MenuBarModel.hpp"

#include <algorithm>
#include <exception>
#include <type_traits>
#include <utility>

#include "App/Shell/ServiceThreads.hpp"
#include "App/Startup/Permissions.hpp"
#include "Core/Activity/ActivityHistoryStore.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Concurrency/Actor.hpp"
#include "Core/Events/ActiveSpan.hpp"
#include "Core/Events/EventStore.hpp"
#include "Core/Foundation/Log.hpp"

namespace morrowlake {

namespace {

// One blocking read on the pool; a throw comes back as the attempt's failure, since the
// awaiting coroutine cannot await inside a catch block.
template <typename F>
MainTask<Attempt<std::invoke_result_t<F&>>> attempt(asio::any_io_executor pool, F read) {
    using Value = std::invoke_result_t<F&>;
    auto call = [read = std::move(read)]() mutable {
        try {
            return Attempt<Value>::success(read());
        } catch (...) {
            return Attempt<Value>::failed(std::current_exception());
        }
    };
    MainTask<Attempt<Value>> task = offMainThread(std::move(pool), std::move(call));
    co_return co_await std::move(task);
}

// A request that starts only while the model still exists: a task starts on the loop's next
// turn, and its owner may be gone by then.
template <typename Call>
MainTask<void> whileAlive(QPointer<MenuBarModel> model, Call call) {
    if (!model) co_return;
    co_await call(*model);
}

// The reads of one glance that failed: each kind of read named once, the first reason kept.
struct FailedReads {
    std::vector<std::string> names;
    std::exception_ptr first;

    template <typename T>
    void note(const Attempt<T>& attempt, const char* name) {
        if (attempt.succeeded()) return;
        if (!first) first = attempt.failure();
        if (std::find(names.begin(), names.end(), name) == names.end()) names.emplace_back(name);
    }
};

// Outside the coroutine: g++ 12 cannot build a log call's argument list inside one.
void logFailedReads(const FailedReads& failed) {
    if (failed.names.empty()) return;
    std::string names;
    for (const std::string& name : failed.names) names += (names.empty() ? "" : ", ") + name;
    Log::app().failure("The tray glance could not read %{public}s; those read as empty", {names}, failed.first);
}

}  // namespace

MenuBarModel::Reads MenuBarModel::Reads::live() {
    Reads reads;
    reads.stats = [](const FeatureStores& stores, const std::string& from, const std::string& to) {
        return stores.days->stats(from, to);
    };
    reads.summaries = [](const FeatureStores& stores, const std::string& from, const std::string& to) {
        return stores.days->summaries(from, to);
    };
    reads.earliestDay = [](const FeatureStores& stores, const Calendar& calendar) {
        return ActivityHistoryStore(stores.database, stores.events, calendar).earliestDay();
    };
    reads.sessionHeartbeat = [](const FeatureStores& stores) { return stores.events->sessionHeartbeat(); };
    reads.sessionEvents = [](const FeatureStores& stores, const std::string& dayKey) {
        return stores.events->events(dayKey, EventKind::session);
    };
    reads.accessibilityTrusted = [] { return Permissions::isAccessibilityTrusted(); };
    return reads;
}

MenuBarModel::MenuBarModel(asio::any_io_executor pool, std::shared_ptr<const Clock> clock, Reads reads, Sources sources)
    : pool_(std::move(pool)),
      clock_(clock ? std::move(clock) : SystemClock::shared()),
      reads_(std::move(reads)),
      sources_(std::move(sources)) {}

MenuBarModel::~MenuBarModel() = default;

std::optional<FeatureStores> MenuBarModel::stores() const {
    return sources_.stores ? sources_.stores() : std::nullopt;
}

std::vector<std::string> MenuBarModel::roots() const {
    return sources_.roots ? sources_.roots() : std::vector<std::string>{};
}

MainTask<void> MenuBarModel::open() { return opening(QPointer<MenuBarModel>(this), sources_.started); }

MainTask<void> MenuBarModel::opening(QPointer<MenuBarModel> self, std::function<MainTask<void>()> started) {
    if (!self) co_return;
    if (started) {
        MainTask<void> starting = started();
        co_await std::move(starting);
    }
    if (!self) co_return;
    MainTask<void> loading = self->reload();
    co_await std::move(loading);
}

MainTask<void> MenuBarModel::reload() {
    return whileAlive(QPointer<MenuBarModel>(this), [](MenuBarModel& model) {
        return model.load(model.stores(), model.roots(), model.clock_->now());
    });
}

MainTask<void> MenuBarModel::showLatest(Period period) {
    return whileAlive(QPointer<MenuBarModel>(this), [period](MenuBarModel& model) {
        return model.showLatest(period, model.stores(), model.roots());
    });
}

MainTask<void> MenuBarModel::reset() {
    return whileAlive(QPointer<MenuBarModel>(this),
                      [](MenuBarModel& model) { return model.reset(model.stores(), model.roots()); });
}

MainTask<void> MenuBarModel::step(Period period, int by) {
    return whileAlive(QPointer<MenuBarModel>(this), [period, by](MenuBarModel& model) {
        return model.step(period, by, model.stores(), model.roots());
    });
}

MainTask<void> MenuBarModel::load(std::optional<FeatureStores> stores, std::vector<std::string> roots, Instant now) {
    if (!stores) co_return;
    auto done = std::make_shared<MainEvent>();
    loadTask_.start(++generation_, [self = QPointer<MenuBarModel>(this), stores = std::move(*stores),
                                    roots = std::move(roots), now, done](int64_t, KeyedTask<int64_t>::Run run) {
        return runLoad(self, stores, roots, now, done, std::move(run));
    });
    co_await done->wait();
}

MainTask<void> MenuBarModel::runLoad(QPointer<MenuBarModel> self, FeatureStores stores, std::vector<std::string> roots,
                                     Instant now, std::shared_ptr<MainEvent> done, KeyedTask<int64_t>::Run run) {
    MainTask<void> loading = apply(std::move(self), std::move(stores), std::move(roots), now, std::move(run));
    co_await std::move(loading);
    done->set();
}

MainTask<void> MenuBarModel::apply(QPointer<MenuBarModel> self, FeatureStores stores, std::vector<std::string> roots,
                                   Instant now, KeyedTask<int64_t>::Run run) {
    if (!self || !run.isCurrent()) co_return;
    asio::any_io_executor pool = self->pool_;
    std::function<bool()> trusted = self->reads_.accessibilityTrusted;
    MainTask<Loaded> reading = self->loadGlance(std::move(stores), self->offsets.get(), now);
    Loaded loaded = co_await std::move(reading);
    const bool isEmpty = loaded.glance.isEmpty();
    bool explains = false;
    if (isEmpty) {
        // Trust is asked first, whatever the folders; a failed check counts as not trusted.
        auto ask = [trusted] { return trusted && trusted(); };
        MainTask<Attempt<bool>> asking = attempt(pool, std::move(ask));
        Attempt<bool> isTrusted = co_await std::move(asking);
        explains = (isTrusted.succeeded() && *isTrusted) || !roots.empty();
    }
    // After the last suspension: a newer load, or the model's end, drops this result whole.
    if (!self || !run.isCurrent()) co_return;
    self->glance = std::optional<PopoverGlance>(std::move(loaded.glance));
    self->earliestDay_ = std::move(loaded.earliestDay);
    if (isEmpty) self->emptyMessage = std::string(explains ? nothingThisMonthMessage : nothingCapturedMessage);
    self->hasLoaded = true;
}

MainTask<void> MenuBarModel::showLatest(Period period, std::optional<FeatureStores> stores,
                                        std::vector<std::string> roots) {
    const Instant now = clock_->now();
    Offsets next = PopoverGlance::step(offsets.get(), period, -offsets.get()[period], earliestDay_, now,
                                       Calendar::current());
    MainTask<void> moving = moveTo(next, now, std::move(stores), std::move(roots));
    co_await std::move(moving);
}

MainTask<void> MenuBarModel::reset(std::optional<FeatureStores> stores, std::vector<std::string> roots) {
    if (offsets.get() == Offsets{}) co_return;
    // Straight back to 0, without the stepping rule.
    offsets = Offsets{};
    MainTask<void> loading = load(std::move(stores), std::move(roots), clock_->now());
    co_await std::move(loading);
}

MainTask<void> MenuBarModel::step(Period period, int by, std::optional<FeatureStores> stores,
                                  std::vector<std::string> roots) {
    const Instant now = clock_->now();
    Offsets next = PopoverGlance::step(offsets.get(), period, by, earliestDay_, now, Calendar::current());
    MainTask<void> moving = moveTo(next, now, std::move(stores), std::move(roots));
    co_await std::move(moving);
}

MainTask<void> MenuBarModel::moveTo(Offsets next, Instant now, std::optional<FeatureStores> stores,
                                    std::vector<std::string> roots) {
    if (next == offsets.get()) co_return;
    offsets = next;
    MainTask<void> loading = load(std::move(stores), std::move(roots), now);
    co_await std::move(loading);
}

MainTask<MenuBarModel::Loaded> MenuBarModel::loadGlance(FeatureStores stores, Offsets offsets, Instant now) {
    // Everything of the model's is copied before the first read: the reads may outlive it.
    const asio::any_io_executor pool = pool_;
    const Reads reads = reads_;
    const Calendar calendar = Calendar::current();
    const std::vector<std::string> keys = PopoverGlance::dayKeys(now, offsets, calendar);
    const std::string today = LocalDay::dayKey(now, calendar);
    const std::string first = keys.empty() ? today : keys.front();
    const std::string last = keys.empty() ? today : keys.back();
    FailedReads failed;

    auto statsRead = [read = reads.stats, stores, first, last] { return read(stores, first, last); };
    MainTask<Attempt<std::map<std::string, DayStats>>> statsTask = attempt(pool, std::move(statsRead));
    Attempt<std::map<std::string, DayStats>> stats = co_await std::move(statsTask);
    failed.note(stats, "day statistics");

    auto summariesRead = [read = reads.summaries, stores, first, last] { return read(stores, first, last); };
    MainTask<Attempt<std::vector<DaySummary>>> summariesTask = attempt(pool, std::move(summariesRead));
    Attempt<std::vector<DaySummary>> summaries = co_await std::move(summariesTask);
    failed.note(summaries, "day summaries");
    std::map<std::string, int64_t> storedMinutes;
    if (summaries) {
        // The first row of a date wins.
        for (const DaySummary& summary : *summaries) storedMinutes.emplace(summary.date, summary.activeMinutes);
    }

    auto earliestRead = [read = reads.earliestDay, stores, calendar] { return read(stores, calendar); };
    MainTask<Attempt<std::optional<std::string>>> earliestTask = attempt(pool, std::move(earliestRead));
    Attempt<std::optional<std::string>> earliest = co_await std::move(earliestTask);
    failed.note(earliest, "earliest day");
    std::optional<std::string> earliestDay = earliest ? *earliest : std::nullopt;

    auto heartbeatRead = [read = reads.sessionHeartbeat, stores] { return read(stores); };
    MainTask<Attempt<std::optional<int64_t>>> heartbeatTask = attempt(pool, std::move(heartbeatRead));
    Attempt<std::optional<int64_t>> heartbeatAttempt = co_await std::move(heartbeatTask);
    failed.note(heartbeatAttempt, "session heartbeat");
    const std::optional<int64_t> heartbeat = heartbeatAttempt ? *heartbeatAttempt : std::nullopt;

    const int64_t seconds = unixSeconds(now);
    std::map<std::string, PopoverDay> days;
    for (const std::string& key : keys) {
        const std::optional<LocalDay::Range> range = LocalDay::range(key, calendar);
        if (!range) continue;
        auto eventsRead = [read = reads.sessionEvents, stores, key] { return read(stores, key); };
        MainTask<Attempt<std::vector<Event>>> eventsTask = attempt(pool, std::move(eventsRead));
        Attempt<std::vector<Event>> events = co_await std::move(eventsTask);
        failed.note(events, "session events");
        PopoverDay day;
        day.spans = DayStatsBuilder::spans(events ? *events : std::vector<Event>{}, *range, seconds, heartbeat);
        if (stats) {
            if (auto found = stats->find(key); found != stats->end()) day.stats = found->second;
        }
        if (auto found = storedMinutes.find(key); found != storedMinutes.end()) day.storedMinutes = found->second;
        days.emplace(key, std::move(day));
    }
    logFailedReads(failed);
    co_return Loaded{PopoverGlance::build(days, earliestDay, now, offsets, calendar), std::move(earliestDay)};
}

}  // namespace morrowlake
