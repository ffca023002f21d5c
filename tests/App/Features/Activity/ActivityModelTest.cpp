#include "App/Features/Activity/ActivityModel.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "App/Features/Activity/LatchedJobs.hpp"
#include "App/Shell/ServiceThreads.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Events/EventStore.hpp"
#include "Core/Foundation/MorrowlakeError.hpp"
#include "Support/MainLoopWaits.hpp"
#include "Support/QtMainLoop.hpp"
#include "Support/ScopedTimeZone.hpp"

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
        auto made = std::make_unique<ActivityModel>(std::move(services));
        QObject::connect(made.get(), &ActivityModel::changed, [this](ActivityField field) { changes.push_back(field); });
        return made;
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
            made->records[day] = std::make_shared<const std::vector<ActivitySlice>>(std::vector<ActivitySlice>{slice});
        }
        made->statistics.totalActiveMinutes = 60 * static_cast<int64_t>(range.dayKeys(calendar).size());
        if (withDetail) made->detail = DayLanesLoaded{};
        if (withRetained) made->retained = PlacesRangeLoaded{};
        return made;
    }

    // Starts the task on the loop; the flag tells when it ended.
    static std::shared_ptr<bool> start(MainTask<void> task) {
        auto done = std::make_shared<bool>(false);
        MainTask<void>::startDetached(testing::settingFlag(std::move(task), done));
        return done;
    }
    static void finish(const std::shared_ptr<bool>& done) {
        testing::turnUntil([&] { return *done; });
        ASSERT_TRUE(*done) << "the task never ended";
    }
    // One load answered with the snapshot; the call's index.
    size_t loadAnswered(const FeatureStores& stores, const HistoryRange& selection, std::shared_ptr<const Snapshot> answer) {
        const size_t call = loads.count();
        auto done = start(model->load(stores, selection));
        loads.awaitCalls(call + 1);
        loads.answer(call, std::move(answer));
        finish(done);
        return call;
    }
    bool outputsAbsent() const {
        return !model->timeline.get() && !model->presentation.get() && !model->legacy.get() && !model->dayDetail.get() &&
               !model->statistics.get();
    }

    testing::ScopedTimeZone zone{"Europe/Berlin"};
    Calendar calendar = Calendar::inTimeZone("Europe/Berlin");
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(*calendar.date(2026, 3, 4, 15, 0, 0));
    ServiceThreads threads{2, 3};
    std::shared_ptr<Database> database = Database::openInMemory();
    FeatureStores stores{database, std::make_shared<EventStore>(database, clock, calendar)};
    HistoryRange lastWeek{HistoryRangePreset::last7Days};
    HistoryRange yesterday{HistoryRangePreset::yesterday};
    RangeNavigation week = days("2026-02-26", "2026-03-04");
    std::atomic<int> builds{0};
    std::atomic<int> rendersDone{0};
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

TEST_F(ActivityModelTest, AbsentStoresChangeNothing) {
    ASSERT_TRUE(testing::runToEnd(model->load(std::nullopt, lastWeek)));
    EXPECT_TRUE(changes.empty()) << "not even isLoading";
    EXPECT_EQ(loads.count(), 0u);
    EXPECT_FALSE(model->sourceStores());
}

TEST_F(ActivityModelTest, OfTwoLoadsOnlyTheLaterAppliesWhateverOrderTheyEndIn) {
    // The later ends first: the earlier's snapshot arrives stale and is dropped unread.
    auto first = start(model->load(stores, lastWeek));
    loads.awaitCalls(1);
    auto second = start(model->load(stores, lastWeek));
    loads.awaitCalls(2);
    EXPECT_TRUE(loads.isCancelled(0)) << "the newer generation stops the older job";
    EXPECT_FALSE(loads.isCancelled(1));
    loads.answer(1, snapshot(2, week));
    finish(second);
    EXPECT_FALSE(model->isLoading);
    EXPECT_EQ(model->range.get(), week);
    ASSERT_TRUE(model->presentation.get());
    const auto shown = model->presentation.get();
    loads.answer(0, snapshot(1, days("2026-03-01", "2026-03-01")));
    finish(first);
    EXPECT_EQ(model->range.get(), week);
    EXPECT_EQ(model->presentation.get(), shown);

    // The earlier ends first, and fails: no message, and the later one still loads.
    auto third = start(model->load(stores, lastWeek));
    loads.awaitCalls(3);
    auto fourth = start(model->load(stores, lastWeek));
    loads.awaitCalls(4);
    loads.fail(2, std::make_exception_ptr(MorrowlakeError("disk I/O error")));
    finish(third);
    EXPECT_TRUE(model->isLoading) << "a stale load never clears the flag of the one that replaced it";
    EXPECT_FALSE(model->error.get());
    loads.answer(3, snapshot(3, week));
    finish(fourth);
    EXPECT_FALSE(model->isLoading);
    EXPECT_FALSE(model->error.get());
}

TEST_F(ActivityModelTest, ANewSelectionClearsTheOutputsAtOnceAReloadKeepsThemEvenWhenItFails) {
    loadAnswered(stores, lastWeek, snapshot(1, week, false, true));
    ASSERT_TRUE(model->timeline.get() && model->presentation.get() && model->legacy.get() && model->statistics.get());
    EXPECT_EQ(&model->presentation.get()->timeline(), model->timeline.get().get()) << "the presentation's own timeline";

    // Another selection: the outputs go as the load begins.
    auto other = start(model->load(stores, yesterday));
    loads.awaitCalls(2);
    EXPECT_TRUE(model->isLoading);
    EXPECT_TRUE(outputsAbsent());
    loads.answer(1, snapshot(2, days("2026-03-03", "2026-03-03"), true));
    finish(other);
    ASSERT_TRUE(model->dayDetail.get() && model->timeline.get());
    EXPECT_FALSE(model->legacy.get());

    // The same selection again: everything stays while it loads and after it fails.
    const auto shown = model->presentation.get();
    auto reload = start(model->load(stores, yesterday));
    loads.awaitCalls(3);
    EXPECT_TRUE(model->isLoading);
    EXPECT_EQ(model->presentation.get(), shown);
    EXPECT_TRUE(model->dayDetail.get());
    loads.fail(2, std::make_exception_ptr(MorrowlakeError("The database disk image is malformed.")));
    finish(reload);
    EXPECT_EQ(model->error.get(),
              std::optional<std::string>("Activity could not be loaded. The database disk image is malformed."));
    EXPECT_EQ(model->presentation.get(), shown);
    EXPECT_TRUE(model->dayDetail.get() && model->statistics.get());
    EXPECT_FALSE(model->isLoading);

    // The next load that succeeds clears the message.
    loadAnswered(stores, yesterday, snapshot(2, days("2026-03-03", "2026-03-03"), true));
    EXPECT_FALSE(model->error.get());
}

TEST_F(ActivityModelTest, AnotherDatabaseObjectMeansANewPeriodStoreAndAnEmptyCache) {
    const size_t a = loadAnswered(stores, lastWeek, snapshot(1, week));
    const size_t b = loadAnswered(stores, lastWeek, snapshot(1, week));
    EXPECT_EQ(loads.input(a).periodStore, loads.input(b).periodStore);
    EXPECT_EQ(builds, 1) << "the same revision hits the cache";

    auto reopened = Database::openInMemory();
    const FeatureStores other(reopened, std::make_shared<EventStore>(reopened, clock, calendar));
    const size_t c = loadAnswered(other, lastWeek, snapshot(1, week));
    EXPECT_NE(loads.input(c).periodStore, loads.input(b).periodStore);
    EXPECT_EQ(builds, 2) << "the render cache went with the old database";
    EXPECT_EQ(model->sourceStores()->database, reopened);

    model->invalidate();
    EXPECT_FALSE(model->sourceStores());
    EXPECT_TRUE(outputsAbsent());
    const size_t d = loadAnswered(other, lastWeek, snapshot(1, week));
    EXPECT_NE(loads.input(d).periodStore, loads.input(c).periodStore);
    EXPECT_EQ(builds, 3);
}

TEST_F(ActivityModelTest, CancelLoadingAndACancelledWaitRaiseTheLoadersFlag) {
    auto cancelled = start(model->load(stores, lastWeek));
    loads.awaitCalls(1);
    EXPECT_TRUE(model->isLoading);
    model->cancelLoading();
    EXPECT_TRUE(loads.isCancelled(0));
    EXPECT_FALSE(model->isLoading);
    loads.answer(0, snapshot(1, week));
    finish(cancelled);
    EXPECT_TRUE(outputsAbsent()) << "its snapshot is dropped";

    TaskHandle wait;
    auto waited = start(model->load(stores, lastWeek, wait));
    loads.awaitCalls(2);
    wait.cancel();
    EXPECT_TRUE(loads.isCancelled(1));
    loads.answer(1, snapshot(1, week));
    finish(waited);
    EXPECT_TRUE(outputsAbsent());
    EXPECT_FALSE(model->isLoading);
    EXPECT_FALSE(model->error.get()) << "cancellation is never reported";
}

TEST_F(ActivityModelTest, AModelGoneMidLoadOrMidRenderDropsItsResults) {
    auto loading = start(model->load(stores, lastWeek));
    loads.awaitCalls(1);
    model.reset();
    EXPECT_TRUE(loads.isCancelled(0));
    loads.answer(0, snapshot(1, week));
    finish(loading);

    model = makeModel();
    latchRenders = true;
    auto rendering = start(model->load(stores, lastWeek));
    loads.awaitCalls(2);
    loads.answer(1, snapshot(1, week));
    renders.awaitCalls(1);
    model.reset();
    EXPECT_TRUE(renders.isCancelled(0));
    renders.answer(0, 0);
    finish(rendering);
    testing::turnUntil([&] { return rendersDone == 1; });
    testing::drainMainLoop();
}

TEST_F(ActivityModelTest, TheRenderCacheKeepsTheFourLatestByRevisionTrackersAndScale) {
    loadAnswered(stores, lastWeek, snapshot(1, week));
    ASSERT_EQ(builds, 1);
    auto named = [](const std::string& name) {
        return std::vector<ActivityTracker>{
            ActivityTracker("0F8E5A52-1B7C-4D1E-9A3B-5C6D7E8F9A0B", name,
                            {TrackerEntry(TrackerEntry::Kind::app, "org.example.Editor", "Editor")})};
    };
    auto trackers = [&](const std::string& name) { return [=](ActivityModel& m) { m.trackers = named(name); }; };
    struct Step {
        const char* what;
        std::function<void(ActivityModel&)> change;
        bool builds;
    };
    // The first render (no trackers) is cached: [none].
    const std::vector<Step> steps{
        {"a first tracker list", trackers("A"), true},    // [none, A]
        {"a second", trackers("B"), true},                // [none, A, B]
        {"a third", trackers("C"), true},                 // [none, A, B, C]
        {"back to none: a hit, now the newest", [](ActivityModel& m) { m.trackers = {}; }, false},  // [A, B, C, none]
        {"a fifth distinct render evicts the oldest", trackers("D"), true},                        // [B, C, none, D]
        {"the hit survived", [](ActivityModel& m) { m.trackers = {}; }, false},                     // [B, C, D, none]
        {"the evicted one builds again", trackers("A"), true},                                     // [C, D, none, A]
        {"a width of the same scale hits", [](ActivityModel& m) { m.width = 735; }, false},
        {"a renamed tracker misses", trackers("A renamed"), true},
        {"another entry misses", [&](ActivityModel& m) {
             std::vector<ActivityTracker> changed = named("A renamed");
             changed[0].entries.push_back(TrackerEntry(TrackerEntry::Kind::website, "github.com", "github.com"));
             m.trackers = changed;
         }, true},
        {"a narrower scale misses", [](ActivityModel& m) { m.width = 300; }, true},
    };
    int expected = builds;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change(*model);
        ASSERT_TRUE(testing::runToEnd(model->render()));
        if (step.builds) ++expected;
        EXPECT_EQ(builds, expected);
        ASSERT_TRUE(model->timeline.get());
        EXPECT_EQ(model->timeline.get()->scale, TimelineScale::make(model->range.get(), model->width.get(), calendar));
        EXPECT_EQ(model->timeline.get()->trackers.size(), model->trackers.get().size());
    }

    // A new revision of the same period misses; the same revision again hits.
    loadAnswered(stores, lastWeek, snapshot(2, week));
    EXPECT_EQ(builds, ++expected);
    loadAnswered(stores, lastWeek, snapshot(2, week));
    EXPECT_EQ(builds, expected);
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
    ActivityModel live(std::move(services));
    const HistoryRange today{HistoryRangePreset::today};
    ASSERT_TRUE(testing::runToEnd(live.load(stores, today)));
    ASSERT_EQ(builds, 1);
    ASSERT_TRUE(live.presentation.get());
    const auto shown = live.presentation.get();
    std::vector<ActivityField> seen;
    QObject::connect(&live, &ActivityModel::changed, [&seen](ActivityField field) { seen.push_back(field); });

    for (int tick = 1; tick <= 4; ++tick) {
        clock->advance(std::chrono::seconds(30));
        ASSERT_TRUE(testing::runToEnd(live.load(stores, today)));
    }
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(live.presentation.get(), shown);
    for (ActivityField field : seen) {
        EXPECT_NE(field, ActivityField::presentation);
        EXPECT_NE(field, ActivityField::timeline);
        EXPECT_NE(field, ActivityField::statistics);
    }
}

TEST_F(ActivityModelTest, AWidthChangedWhileARenderRunsRendersOnceMore) {
    latchRenders = true;
    auto loading = start(model->load(stores, lastWeek));
    loads.awaitCalls(1);
    loads.answer(0, snapshot(1, week));
    renders.awaitCalls(1);
    EXPECT_EQ(renders.input(0), 720);
    model->width = 300;
    renders.answer(0, 0);
    renders.awaitCalls(2);
    EXPECT_EQ(renders.input(1), 300);
    EXPECT_TRUE(model->isLoading) << "the load lasts until its renders are done";
    renders.answer(1, 0);
    finish(loading);
    EXPECT_EQ(builds, 2);
    EXPECT_FALSE(model->isLoading);
    EXPECT_EQ(model->timeline.get()->scale, TimelineScale::make(week, 300, calendar));
}

TEST_F(ActivityModelTest, ARenderHandsItsEntriesToTheEditorsCatalogue) {
    loadAnswered(stores, lastWeek, snapshot(1, week));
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
    auto loading = start(model->load(stores, lastWeek));
    loads.awaitCalls(1);
    EXPECT_TRUE(sawLoading);
    loads.answer(0, snapshot(1, week));
    finish(loading);
    testing::turnUntil([&] { return !model->discovery.isLoading(); });
    // The database holds nothing: the whole-history catalogue is empty and shown periods no
    // longer merge into it.
    EXPECT_TRUE(model->discovery.hasGlobalCatalog());
    EXPECT_FALSE(model->discovery.error());
    EXPECT_TRUE(model->discovery.catalog().empty());
}

}  // namespace
}  // namespace morrowlake
