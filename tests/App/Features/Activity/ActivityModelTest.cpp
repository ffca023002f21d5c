#include "App/Features/Activity/ActivityModel.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "App/Features/Activity/LatchedJobs.hpp"
#include "App/Shell/ServiceThreads.hpp"
#include "Core/Activity/DayResultStore.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Events/EventStore.hpp"
#include "Core/Foundation/MorrowlakeError.hpp"
#include "Core/Trackers/ActivityTrackerFile.hpp"
#include "Support/MainLoopWaits.hpp"
#include "Support/QtMainLoop.hpp"
#include "Support/ScopedTimeZone.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

using ActivityField = ActivityModel::Field;
using Snapshot = ActivityPeriodStore::Snapshot;

// What the fake page loader was asked.
struct LoadCall {
    HistoryRange selection;
    std::shared_ptr<ActivityPeriodStore> periodStore;
};

class ActivityModelTest : public ::testing::Test {
protected:
    ActivityModelTest() {
        testing::qtApplication();
        model = makeModel();
    }
    ~ActivityModelTest() override {
        if (startUp) startUp->set();
        model.reset();
        testing::drainMainLoop();
    }

    std::unique_ptr<ActivityModel> makeModel() {
        ActivityModel::Services services;
        services.clock = clock;
        services.loads = [this] { return threads.blocking(); };
        services.renders = [this] { return threads.executor(); };
        services.loadPage = [this](const FeatureStores&, const HistoryRange& selection,
                                   const std::shared_ptr<ActivityPeriodStore>& periodStore,
                                   const std::function<bool()>& isCancelled) {
            // Counted however the call ends, a failure included.
            struct Counted {
                std::atomic<int>& done;
                ~Counted() { ++done; }
            } counted{loadsDone};
            return loads.wait(LoadCall{selection, periodStore}, isCancelled);
        };
        services.render = [this, live = ActivityModel::liveRender(clock)](const ActivityModel::RenderInput& input,
                                                                         const std::function<bool()>& isCancelled) {
            ++builds;
            if (latchRenders) renders.wait(input.width, isCancelled);
            auto made = live(input, isCancelled);
            ++rendersDone;
            return made;
        };
        services.started = [this] { return startedOnce(); };
        services.stores = [this] { return openStores; };
        services.paths = paths;
        auto made = std::make_unique<ActivityModel>(std::move(services));
        QObject::connect(made.get(), &ActivityModel::changed, [this](ActivityField field) { changes.push_back(field); });
        return made;
    }
    // Start-up as the page meets it: held while the test holds the gate.
    MainTask<void> startedOnce() {
        ++startUps;
        if (std::shared_ptr<MainEvent> gate = startUp) co_await gate->wait();
    }

    int64_t at(const std::string& day, int hour) const { return LocalDay::range(day, calendar)->start + hour * 3600; }
    RangeNavigation days(const std::string& from, const std::string& to) const {
        return *RangeNavigation::make(from, to, calendar);
    }
    // A period with an hour of the editor on each of its days.
    std::shared_ptr<const Snapshot> snapshot(int64_t revision, const RangeNavigation& range, bool withDetail = false,
                                             bool withRetained = false) const {
        auto made = std::make_shared<Snapshot>();
        made->revision = revision;
        made->range = range;
        for (const std::string& day : range.dayKeys(calendar)) {
            ActivitySlice slice;
            slice.source = ActivitySlice::Source::focus;
            slice.start = at(day, 9);
            slice.end = at(day, 10);
            slice.app = "Editor";
            slice.bundleID = "org.example.Editor";
            made->records[day] = std::make_shared<const ActivityTimelineDay>(std::vector<ActivitySlice>{slice});
        }
        made->statistics.totalActiveMinutes = 60 * static_cast<int64_t>(range.dayKeys(calendar).size());
        if (withDetail) made->detail = DayLanesLoaded{};
        if (withRetained) made->retained = PlacesRangeLoaded{};
        return made;
    }

    // The page on screen asks for the selection, again whatever its key (as its retry does).
    void ask(const HistoryRange& selection) {
        model->setOnScreen(true);
        const int64_t before = model->generation();
        model->showPeriod(selection);
        if (model->generation() == before) model->retry();
    }
    // Turns the loop until the model is done loading and rendering.
    void finish() {
        testing::turnUntil([&] { return !model->isLoading; });
        ASSERT_FALSE(model->isLoading) << "the load never ended";
    }
    // Turns the loop until `n` loads have come back from the pool and were taken in (or dropped).
    void awaitLoadsDone(int n) {
        testing::turnUntil([&] { return loadsDone >= n; });
        testing::drainMainLoop();
    }
    // A render waiting out its pause, then the builds so far, `expected` in all, done; with
    // `shows`, until another presentation is shown.
    void settleRender(int expected, bool shows = true) {
        const auto before = model->presentation.get();
        // The render task starts on the next turn, and then waits.
        testing::drainMainLoop();
        delays.advance(ActivityModel::renderPause);
        testing::turnUntil([&] {
            return builds >= expected && rendersDone == builds && (!shows || model->presentation.get() != before);
        });
        testing::drainMainLoop();
    }
    // One load answered with the snapshot; the call's index.
    size_t loadAnswered(const HistoryRange& selection, std::shared_ptr<const Snapshot> answer) {
        const size_t call = loads.count();
        ask(selection);
        loads.awaitCalls(call + 1);
        loads.answer(call, std::move(answer));
        finish();
        return call;
    }
    bool outputsAbsent() const {
        return !model->timeline.get() && !model->presentation.get() && !model->legacy.get() && !model->dayDetail.get() &&
               !model->statistics.get();
    }

    testing::ScopedTimeZone zone{"Europe/Berlin"};
    Calendar calendar = Calendar::inTimeZone("Europe/Berlin");
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(*calendar.date(2026, 3, 4, 15, 0, 0));
    testing::ManualDelays delays;
    ServiceThreads threads{2, 3};
    testing::TemporaryDirectory folder;
    AppPaths paths{folder.path()};
    std::shared_ptr<Database> database = Database::openInMemory();
    FeatureStores stores{database, std::make_shared<EventStore>(database, clock, calendar)};
    std::optional<FeatureStores> openStores = stores;
    std::shared_ptr<MainEvent> startUp;
    int startUps = 0;
    HistoryRange lastWeek{HistoryRangePreset::last7Days};
    HistoryRange yesterday{HistoryRangePreset::yesterday};
    RangeNavigation week = days("2026-02-26", "2026-03-04");
    std::atomic<int> builds{0};
    std::atomic<int> rendersDone{0};
    std::atomic<int> loadsDone{0};
    std::atomic<bool> latchRenders{false};
    testing::LatchedJobs<int, double> renders;
    testing::LatchedJobs<std::shared_ptr<const Snapshot>, LoadCall> loads;
    std::unique_ptr<ActivityModel> model;
    std::vector<ActivityField> changes;
};

TEST_F(ActivityModelTest, AtCreationTodayIsTheRangeAndNothingIsLoaded) {
    EXPECT_EQ(model->range.get(), days("2026-03-04", "2026-03-04"));
    EXPECT_EQ(model->width.get(), 720);
    EXPECT_TRUE(outputsAbsent());
    EXPECT_FALSE(model->isLoading);
}

TEST_F(ActivityModelTest, ALoadWaitsForStartUpThenReadsTheTrackersAndTheStoresItOpened) {
    ActivityTrackerFile::save({ActivityTracker("0F8E5A52-1B7C-4D1E-9A3B-5C6D7E8F9A0B", "Writing",
                                               {TrackerEntry(TrackerEntry::Kind::app, "org.example.Editor", "Editor")})},
                              ActivityTrackerFile::url(paths.container()));
    startUp = std::make_shared<MainEvent>();
    openStores = std::nullopt;
    model->showPeriod(lastWeek);
    testing::drainMainLoop();
    EXPECT_EQ(startUps, 0) << "off screen nothing loads";

    model->setOnScreen(true);
    testing::drainMainLoop();
    EXPECT_EQ(startUps, 1);
    EXPECT_TRUE(model->isLoading);
    EXPECT_TRUE(model->trackers.get().empty()) << "trackers.json waits for start-up too";
    // Start-up opens the database while the load waits.
    openStores = stores;
    startUp->set();
    loads.awaitCalls(1);
    EXPECT_EQ(model->trackers.get().size(), 1u);
    EXPECT_EQ(loads.input(0).selection, lastWeek);
    loads.answer(0, snapshot(1, week));
    finish();
    ASSERT_TRUE(model->timeline.get());
    EXPECT_EQ(model->timeline.get()->trackers.size(), 1u);
}

TEST_F(ActivityModelTest, WithoutStoresNothingLoadsAndNothingIsShown) {
    openStores = std::nullopt;
    ask(lastWeek);
    finish();
    EXPECT_EQ(startUps, 1);
    EXPECT_EQ(loads.count(), 0u);
    EXPECT_FALSE(model->sourceStores());
    EXPECT_TRUE(outputsAbsent());
    EXPECT_FALSE(model->error.get());
}

TEST_F(ActivityModelTest, TheLoadKeyFollowsThePeriodAndTheUpkeepAndAnEqualKeyLoadsNothing) {
    model->setOnScreen(true);
    model->upkeep = ActivityModel::Upkeep{true, 0, 5, "2026-03-04"};
    model->showPeriod(lastWeek);
    loads.awaitCalls(1);
    loads.answer(0, snapshot(1, week));
    finish();
    struct Step {
        const char* what;
        std::function<void(ActivityModel&)> change;
        bool loads;
    };
    const std::vector<Step> steps{
        {"the same period", [&](ActivityModel& m) { m.showPeriod(lastWeek); }, false},
        {"the same upkeep", [](ActivityModel& m) { m.upkeep = ActivityModel::Upkeep{true, 0, 5, "2026-03-04"}; }, false},
        {"a refresh tick", [](ActivityModel& m) { m.upkeep = ActivityModel::Upkeep{true, 0, 6, "2026-03-04"}; }, true},
        {"a cleared history", [](ActivityModel& m) { m.upkeep = ActivityModel::Upkeep{true, 1, 6, "2026-03-04"}; }, true},
        {"another period", [&](ActivityModel& m) { m.showPeriod(yesterday); }, true},
        {"a tick the past day does not follow", [](ActivityModel& m) { m.upkeep = ActivityModel::Upkeep{true, 1, 7, "2026-03-04"}; }, false},
        {"the retry", [](ActivityModel& m) { m.retry(); }, true},
    };
    size_t expected = 1;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change(*model);
        testing::drainMainLoop();
        if (step.loads) {
            loads.awaitCalls(++expected);
            loads.answer(expected - 1, nullptr);
            finish();
        }
        EXPECT_EQ(loads.count(), expected);
        EXPECT_FALSE(model->isLoading);
    }
}

TEST_F(ActivityModelTest, OfTwoLoadsOnlyTheLaterAppliesWhateverOrderTheyEndIn) {
    // The later ends first: the earlier's snapshot arrives stale and is dropped unread.
    ask(lastWeek);
    loads.awaitCalls(1);
    model->retry();
    loads.awaitCalls(2);
    EXPECT_TRUE(loads.isCancelled(0)) << "the newer request stops the older job";
    EXPECT_FALSE(loads.isCancelled(1));
    loads.answer(1, snapshot(2, week));
    finish();
    EXPECT_EQ(model->range.get(), week);
    ASSERT_TRUE(model->presentation.get());
    const auto shown = model->presentation.get();
    loads.answer(0, snapshot(1, days("2026-03-01", "2026-03-01")));
    awaitLoadsDone(2);
    EXPECT_EQ(model->range.get(), week);
    EXPECT_EQ(model->presentation.get(), shown);

    // The earlier ends first, and fails: no message, and the later one still loads.
    model->retry();
    loads.awaitCalls(3);
    model->retry();
    loads.awaitCalls(4);
    loads.fail(2, std::make_exception_ptr(MorrowlakeError("disk I/O error")));
    awaitLoadsDone(3);
    EXPECT_TRUE(model->isLoading) << "a stale load never clears the flag of the one that replaced it";
    EXPECT_FALSE(model->error.get());
    loads.answer(3, snapshot(3, week));
    finish();
    EXPECT_FALSE(model->error.get());
}

TEST_F(ActivityModelTest, ANewSelectionClearsTheOutputsAtOnceAReloadKeepsThemEvenWhenItFails) {
    loadAnswered(lastWeek, snapshot(1, week, false, true));
    ASSERT_TRUE(model->timeline.get() && model->presentation.get() && model->legacy.get() && model->statistics.get());
    EXPECT_EQ(&model->presentation.get()->timeline(), model->timeline.get().get()) << "the presentation's own timeline";

    // Another selection: the outputs go as the load begins.
    ask(yesterday);
    loads.awaitCalls(2);
    EXPECT_TRUE(model->isLoading);
    EXPECT_TRUE(outputsAbsent());
    loads.answer(1, snapshot(2, days("2026-03-03", "2026-03-03"), true));
    finish();
    ASSERT_TRUE(model->dayDetail.get() && model->timeline.get());
    EXPECT_FALSE(model->legacy.get());

    // The same selection again: everything stays while it loads and after it fails.
    const auto shown = model->presentation.get();
    model->retry();
    loads.awaitCalls(3);
    EXPECT_TRUE(model->isLoading);
    EXPECT_EQ(model->presentation.get(), shown);
    EXPECT_TRUE(model->dayDetail.get());
    loads.fail(2, std::make_exception_ptr(MorrowlakeError("The database disk image is malformed.")));
    finish();
    EXPECT_EQ(model->error.get(),
              std::optional<std::string>("Activity could not be loaded. The database disk image is malformed."));
    EXPECT_EQ(model->presentation.get(), shown);
    EXPECT_TRUE(model->dayDetail.get() && model->statistics.get());

    // The next load that succeeds clears the message.
    loadAnswered(yesterday, snapshot(2, days("2026-03-03", "2026-03-03"), true));
    EXPECT_FALSE(model->error.get());

    // Another selection that fails shows nothing of the one before.
    ask(lastWeek);
    loads.awaitCalls(5);
    loads.fail(4, std::make_exception_ptr(MorrowlakeError("disk I/O error")));
    finish();
    testing::drainMainLoop();
    EXPECT_TRUE(outputsAbsent());
    EXPECT_TRUE(model->error.get());
}

TEST_F(ActivityModelTest, AnotherDatabaseObjectMeansANewPeriodStoreAndAnEmptyCache) {
    const size_t a = loadAnswered(lastWeek, snapshot(1, week));
    const size_t b = loadAnswered(lastWeek, snapshot(1, week));
    EXPECT_EQ(loads.input(a).periodStore, loads.input(b).periodStore);
    EXPECT_EQ(builds, 1) << "the same revision hits the cache";

    auto reopened = Database::openInMemory();
    openStores = FeatureStores(reopened, std::make_shared<EventStore>(reopened, clock, calendar));
    const size_t c = loadAnswered(lastWeek, snapshot(1, week));
    EXPECT_NE(loads.input(c).periodStore, loads.input(b).periodStore);
    EXPECT_EQ(builds, 2) << "the render cache went with the old database";
    EXPECT_EQ(model->sourceStores()->database, reopened);

    model->invalidate();
    EXPECT_FALSE(model->sourceStores());
    EXPECT_TRUE(outputsAbsent());
    const size_t d = loadAnswered(lastWeek, snapshot(1, week));
    EXPECT_NE(loads.input(d).periodStore, loads.input(c).periodStore);
    EXPECT_EQ(builds, 3);
}

TEST_F(ActivityModelTest, CancelLoadingAndThePageGoingOffScreenStopTheLoaderAndTheNextShowLoadsAgain) {
    ask(lastWeek);
    loads.awaitCalls(1);
    EXPECT_TRUE(model->isLoading);
    model->cancelLoading();
    EXPECT_TRUE(loads.isCancelled(0));
    EXPECT_FALSE(model->isLoading);
    loads.answer(0, snapshot(1, week));
    awaitLoadsDone(1);
    EXPECT_TRUE(outputsAbsent()) << "its snapshot is dropped";

    model->retry();
    loads.awaitCalls(2);
    model->setOnScreen(false);
    EXPECT_TRUE(loads.isCancelled(1));
    EXPECT_FALSE(model->isLoading);
    loads.answer(1, snapshot(1, week));
    awaitLoadsDone(2);
    EXPECT_TRUE(outputsAbsent());
    EXPECT_FALSE(model->error.get()) << "cancellation is never reported";

    // Back on screen, the same key loads again; off screen nothing does.
    model->setOnScreen(true);
    loads.awaitCalls(3);
    loads.answer(2, snapshot(1, week));
    finish();
    EXPECT_TRUE(model->presentation.get());
    model->setOnScreen(false);
    model->retry();
    model->upkeep = ActivityModel::Upkeep{true, 3, 0, "2026-03-04"};
    testing::drainMainLoop();
    EXPECT_EQ(loads.count(), 3u);
}

TEST_F(ActivityModelTest, AModelGoneMidLoadOrMidRenderDropsItsResults) {
    ask(lastWeek);
    loads.awaitCalls(1);
    model.reset();
    EXPECT_TRUE(loads.isCancelled(0));
    loads.answer(0, snapshot(1, week));
    awaitLoadsDone(1);

    model = makeModel();
    latchRenders = true;
    ask(lastWeek);
    loads.awaitCalls(2);
    loads.answer(1, snapshot(1, week));
    renders.awaitCalls(1);
    model.reset();
    EXPECT_TRUE(renders.isCancelled(0));
    renders.answer(0, 0);
    testing::turnUntil([&] { return rendersDone == 1; });
    testing::drainMainLoop();
}

TEST_F(ActivityModelTest, TheRenderCacheKeepsTheLatestByRevisionTrackersAndScale) {
    loadAnswered(lastWeek, snapshot(1, week));
    ASSERT_EQ(builds, 1);
    auto named = [](const std::string& name) {
        return std::vector<ActivityTracker>{
            ActivityTracker("0F8E5A52-1B7C-4D1E-9A3B-5C6D7E8F9A0B", name,
                            {TrackerEntry(TrackerEntry::Kind::app, "org.example.Editor", "Editor")})};
    };
    auto trackers = [&](const std::string& name) { return [=](ActivityModel& m) { m.trackers = named(name); }; };
    struct Step {
        std::string what;
        std::function<void(ActivityModel&)> change;
        bool builds;
        bool shows = true;
    };
    // The first render (no trackers) is cached: [none]. Distinct tracker lists fill the cache:
    // [none, T1, …, T(n-1)].
    std::vector<Step> steps;
    const int size = static_cast<int>(ActivityModel::renderCacheSize);
    for (int n = 1; n < size; ++n) steps.push_back({"tracker list " + std::to_string(n), trackers("T" + std::to_string(n)), true});
    const std::vector<Step> rest{
        {"back to none: a hit, now the newest", [](ActivityModel& m) { m.trackers = {}; }, false},  // [T1, …, none]
        {"one more distinct render evicts the oldest", trackers("D"), true},                       // [T2, …, none, D]
        {"the hit survived", [](ActivityModel& m) { m.trackers = {}; }, false},                     // [T2, …, D, none]
        {"the evicted one builds again", trackers("T1"), true},
        {"a width of the same scale renders nothing", [](ActivityModel& m) { m.setWidth(735); }, false, false},
        {"a renamed tracker misses", trackers("T1 renamed"), true},
        {"another entry misses", [&](ActivityModel& m) {
             std::vector<ActivityTracker> changed = named("T1 renamed");
             changed[0].entries.push_back(TrackerEntry(TrackerEntry::Kind::website, "github.com", "github.com"));
             m.trackers = changed;
         }, true},
        {"a narrower scale misses", [](ActivityModel& m) { m.setWidth(300); }, true},
    };
    steps.insert(steps.end(), rest.begin(), rest.end());
    int expected = builds;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change(*model);
        if (step.builds) ++expected;
        settleRender(expected, step.shows);
        EXPECT_EQ(builds, expected);
        ASSERT_TRUE(model->timeline.get());
        EXPECT_EQ(model->timeline.get()->scale, TimelineScale::make(model->range.get(), model->width.get(), calendar));
        EXPECT_EQ(model->timeline.get()->trackers.size(), model->trackers.get().size());
    }

    // A new revision of the same period misses; the same revision again hits.
    loadAnswered(lastWeek, snapshot(2, week));
    EXPECT_EQ(builds, ++expected);
    loadAnswered(lastWeek, snapshot(2, week));
    EXPECT_EQ(builds, expected);
}

TEST_F(ActivityModelTest, ANewSnapshotOfAPeriodLetsTheRendersOfItsOlderOnesGoAndKeepsTheOtherPeriods) {
    const RangeNavigation day = days("2026-03-03", "2026-03-03");
    loadAnswered(yesterday, snapshot(1, day));
    // A today that changes at every tick: each revision of the week renders once.
    std::vector<std::weak_ptr<const ActivityTimelinePresentation>> older;
    for (int64_t revision = 2; revision <= 5; ++revision) {
        loadAnswered(lastWeek, snapshot(revision, week));
        EXPECT_EQ(builds, revision);
        older.push_back(model->presentation.get());
    }
    older.pop_back();  // the one shown
    testing::turnUntil([&] {
        return std::all_of(older.begin(), older.end(), [](const auto& gone) { return gone.expired(); });
    });
    for (const auto& gone : older) EXPECT_TRUE(gone.expired()) << "a render of an older snapshot stayed cached";

    // The other period's render and the latest one of the week are still hits.
    loadAnswered(yesterday, snapshot(1, day));
    EXPECT_EQ(builds, 5);
    loadAnswered(lastWeek, snapshot(5, week));
    EXPECT_EQ(builds, 5);
}

TEST_F(ActivityModelTest, ARenderFollowsOnlyWhenResizingPausesAndOnlyForALoadedPeriod) {
    ASSERT_NE(TimelineScale::make(week, 300, calendar), TimelineScale::make(week, 720, calendar));
    ASSERT_NE(TimelineScale::make(week, 1100, calendar), TimelineScale::make(week, 720, calendar));
    ASSERT_NE(TimelineScale::make(week, 500, calendar), TimelineScale::make(week, 720, calendar));
    // Nothing loaded: no render, however the width changes.
    model->setOnScreen(true);
    model->setWidth(400);
    testing::drainMainLoop();
    delays.advance(std::chrono::milliseconds(500));
    testing::drainMainLoop();
    EXPECT_EQ(builds, 0);
    EXPECT_EQ(model->width.get(), 400);
    model->setWidth(720);

    loadAnswered(lastWeek, snapshot(1, week));
    ASSERT_EQ(builds, 1) << "a load renders at once";
    // Each new width restarts the wait: one render, at the last width.
    for (double width : {300.0, 1100.0, 500.0}) {
        model->setWidth(width);
        testing::drainMainLoop();
        delays.advance(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(builds, 1);
    settleRender(2);
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(model->timeline.get()->scale, TimelineScale::make(week, 500, calendar));

    // While a load runs, a width waits for it: the load renders at the width of its end.
    model->retry();
    loads.awaitCalls(2);
    model->setWidth(300);
    testing::drainMainLoop();
    delays.advance(std::chrono::milliseconds(500));
    testing::drainMainLoop();
    EXPECT_EQ(builds, 2);
    loads.answer(1, snapshot(2, week));
    finish();
    EXPECT_EQ(builds, 3);
    EXPECT_EQ(model->timeline.get()->scale, TimelineScale::make(week, 300, calendar));
}

TEST_F(ActivityModelTest, ATickWithoutNewRowsRendersNothing) {
    // The page's own loader and period store over an hour of today's work, settled by 15:00.
    const int64_t from = at("2026-03-04", 9);
    database->write([&](Connection& db) {
        db.execute("INSERT INTO events (ts, kind, source, key, payload) VALUES (?, 'session', 'session', "
                   "'active_start', '{\"reason\":\"launch\"}')",
                   {from});
        db.execute("INSERT INTO events (ts, kind, source, key, payload) VALUES (?, 'session', 'session', "
                   "'active_end', '{\"reason\":\"idle\"}')",
                   {from + 3600});
        for (int64_t ts = from; ts < from + 3600; ts += 60)
            db.execute("INSERT INTO events (ts, kind, source, payload, last_ts, samples) VALUES (?, 'window', "
                       "'org.example.Editor', '{\"app\":\"Editor\",\"title\":\"Notes\"}', ?, 3)",
                       {ts, ts + 59});
    });
    ActivityModel::Services services;
    services.clock = clock;
    services.loads = [this] { return threads.blocking(); };
    services.renders = [this] { return threads.executor(); };
    services.render = [this, live = ActivityModel::liveRender(clock)](const ActivityModel::RenderInput& input,
                                                                     const std::function<bool()>& isCancelled) {
        ++builds;
        return live(input, isCancelled);
    };
    services.stores = [this] { return openStores; };
    ActivityModel live(std::move(services));
    const HistoryRange today{HistoryRangePreset::today};
    live.setOnScreen(true);
    live.upkeep = ActivityModel::Upkeep{true, 0, 0, "2026-03-04"};
    live.showPeriod(today);
    testing::turnUntil([&] { return !live.isLoading; });
    ASSERT_EQ(builds, 1);
    ASSERT_TRUE(live.presentation.get());
    const auto shown = live.presentation.get();
    std::vector<ActivityField> seen;
    QObject::connect(&live, &ActivityModel::changed, [&seen](ActivityField field) { seen.push_back(field); });

    for (int tick = 1; tick <= 4; ++tick) {
        clock->advance(std::chrono::seconds(30));
        live.upkeep = ActivityModel::Upkeep{true, 0, tick, "2026-03-04"};
        ASSERT_TRUE(live.isLoading);
        testing::turnUntil([&] { return !live.isLoading; });
    }
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(live.presentation.get(), shown);
    for (ActivityField field : seen) {
        EXPECT_NE(field, ActivityField::presentation);
        EXPECT_NE(field, ActivityField::timeline);
        EXPECT_NE(field, ActivityField::statistics);
    }
}

// As the application quits: what the owner's period store derived of today and left unstored
// (a build within a store interval of the last) is stored then.
TEST_F(ActivityModelTest, StoringTodayWritesTheDerivationTheLastBuildLeftUnstored) {
    const std::string today = "2026-03-04";
    const int64_t from = at(today, 9);
    auto addChange = [&](int64_t ts, const std::string& path) {
        database->write([&](Connection& db) {
            db.execute("INSERT INTO changes (bucket_ts, root, path, here) VALUES (?, '/nonexistent/root', ?, 1)",
                       {ts / 900 * 900, path});
        });
    };
    database->write([&](Connection& db) {
        for (int64_t ts = from; ts < from + 3600; ts += 60)
            db.execute("INSERT INTO events (ts, kind, source, payload, last_ts, samples) VALUES (?, 'window', "
                       "'org.example.Editor', '{\"app\":\"Editor\",\"title\":\"Notes\"}', ?, 3)",
                       {ts, ts + 59});
    });
    addChange(from + 600, "src/a.c");
    ActivityModel::Services services;
    services.clock = clock;
    services.loads = [this] { return threads.blocking(); };
    services.renders = [this] { return threads.executor(); };
    services.stores = [this] { return openStores; };
    services.makePeriodStore = [this](std::shared_ptr<Database> opened) {
        return std::make_shared<ActivityPeriodStore>(std::move(opened), RootAvailability::all(), calendar,
                                                     DayPlacesBuilder::Services{}, ActivityPeriodStore::defaultCacheBytes,
                                                     ActivityPeriodStore::StoredDays::readAndStored);
    };
    ActivityModel live(std::move(services));
    auto storedKey = [&]() -> std::optional<std::string> {
        std::optional<DayResultStore::Record> record = database->read([](Connection& db) { return DayResultStore::readToday(db); });
        return record ? std::optional(record->key) : std::nullopt;
    };
    auto currentKey = [&] {
        return DayResultStore::todayKey(today, DayStamp::read(*database, days(today, today), clock->now(), calendar).at(today));
    };
    // Nothing loaded yet: nothing to store.
    EXPECT_TRUE(testing::runToEnd(live.storeToday()));
    EXPECT_FALSE(storedKey());

    live.setOnScreen(true);
    live.upkeep = ActivityModel::Upkeep{true, 0, 0, today};
    live.showPeriod(HistoryRange(HistoryRangePreset::today));
    testing::turnUntil([&] { return !live.isLoading; });
    const std::optional<std::string> first = storedKey();
    EXPECT_EQ(first, currentKey());

    addChange(from + 1800, "src/b.c");
    clock->advance(std::chrono::seconds(30));
    live.upkeep = ActivityModel::Upkeep{true, 0, 1, today};
    testing::turnUntil([&] { return !live.isLoading; });
    EXPECT_EQ(storedKey(), first);
    EXPECT_TRUE(testing::runToEnd(live.storeToday()));
    EXPECT_NE(storedKey(), first);
    EXPECT_EQ(storedKey(), currentKey());
}

TEST_F(ActivityModelTest, AWidthChangedWhileARenderRunsStopsItAndRendersAgainAtTheNewWidth) {
    latchRenders = true;
    ask(lastWeek);
    loads.awaitCalls(1);
    loads.answer(0, snapshot(1, week));
    renders.awaitCalls(1);
    EXPECT_EQ(renders.input(0), 720);
    model->setWidth(300);
    testing::drainMainLoop();
    delays.advance(ActivityModel::renderPause);
    renders.awaitCalls(2);
    EXPECT_TRUE(renders.isCancelled(0));
    EXPECT_EQ(renders.input(1), 300);
    renders.answer(0, 0);
    testing::turnUntil([&] { return rendersDone == 1; });
    testing::drainMainLoop();
    EXPECT_TRUE(model->isLoading) << "the load lasts until its render is done";
    renders.answer(1, 0);
    finish();
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(model->timeline.get()->scale, TimelineScale::make(week, 300, calendar));
}

TEST_F(ActivityModelTest, ARenderHandsItsEntriesToTheEditorsCatalogue) {
    loadAnswered(lastWeek, snapshot(1, week));
    EXPECT_EQ(model->discovery.catalog(),
              std::vector<TrackerEntry>{TrackerEntry(TrackerEntry::Kind::app, "org.example.Editor", "Editor")});
}

TEST_F(ActivityModelTest, ALoadWhileTheEditorIsOpenAsksForTheWholeHistoryCatalogue) {
    model->begin();
    EXPECT_FALSE(model->discovery.isLoading()) << "no stores yet: nothing is asked";
    // The catalogue of an empty database can come back before the load is answered, so the
    // test records that a load ran rather than catching it in flight.
    bool sawLoading = false;
    QObject::connect(&model->discovery, &TrackerDiscoveryModel::changed, [&](TrackerDiscoveryModel::Field field) {
        if (field == TrackerDiscoveryModel::Field::isLoading) sawLoading |= model->discovery.isLoading();
    });
    ask(lastWeek);
    loads.awaitCalls(1);
    EXPECT_TRUE(sawLoading);
    loads.answer(0, snapshot(1, week));
    finish();
    testing::turnUntil([&] { return !model->discovery.isLoading(); });
    // The database holds nothing: the whole-history catalogue is empty and shown periods no
    // longer merge into it.
    EXPECT_TRUE(model->discovery.hasGlobalCatalog());
    EXPECT_FALSE(model->discovery.error());
    EXPECT_TRUE(model->discovery.catalog().empty());
}

}  // namespace
}  // namespace morrowlake
