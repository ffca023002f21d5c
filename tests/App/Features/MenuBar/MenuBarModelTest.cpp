#include "App/Features/MenuBar/MenuBarModel.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "App/Shell/ServiceThreads.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Days/DayDigest.hpp"
#include "Core/Events/EventStore.hpp"
#include "Support/MainLoopWaits.hpp"
#include "Support/QtMainLoop.hpp"
#include "Support/RecordingLogSink.hpp"
#include "Support/ScopedTimeZone.hpp"
#include "Support/TestTime.hpp"

namespace morrowlake {
namespace {

using Period = MenuBarModel::Period;
using Offsets = MenuBarModel::Offsets;
using Stores = std::optional<FeatureStores>;
using Roots = std::vector<std::string>;


// Wednesday 2024-05-15 10:00 UTC.
const Instant wednesday = at(1'715'767'200);

// A read the test holds until it lets go: the `holding`-th call of the wrapped read waits.
struct Gate {
    std::promise<void> opening;
    std::shared_future<void> opened = opening.get_future().share();
    std::atomic<int> calls{0};
    int holding = 1;
    bool released = false;

    void release() {
        if (released) return;
        released = true;
        opening.set_value();
    }
    void pass() {
        if (++calls == holding) opened.wait();
    }
};

class MenuBarModelTest : public ::testing::Test {
protected:
    MenuBarModelTest() { testing::qtApplication(); }
    ~MenuBarModelTest() override {
        // A held read must end before the pool joins.
        gate->release();
        testing::turnUntil([this] { return pending.expired(); });
    }

    std::unique_ptr<MenuBarModel> makeModel(MenuBarModel::Reads reads) {
        return std::make_unique<MenuBarModel>(threads.blocking(), clock, std::move(reads));
    }
    MenuBarModel::Reads reads(bool trusted = false) {
        MenuBarModel::Reads reads = MenuBarModel::Reads::live();
        reads.accessibilityTrusted = [trusted] { return trusted; };
        auto live = reads.sessionEvents;
        reads.sessionEvents = [live, asked = eventDays](const FeatureStores& stores, const std::string& key) {
            asked->add(key);
            return live(stores, key);
        };
        return reads;
    }
    // Holds the `call`-th statistics read of the model until the gate is released.
    MenuBarModel::Reads held(int call) {
        MenuBarModel::Reads held = reads();
        gate->holding = call;
        auto live = held.stats;
        held.stats = [live, gate = gate](const FeatureStores& stores, const std::string& from, const std::string& to) {
            gate->pass();
            return live(stores, from, to);
        };
        return held;
    }

    // Monday 13 May: stored statistics of 120 minutes (all in 9 o'clock … 10 o'clock) and a
    // summary of 95; Tuesday: a summary of 40 minutes alone; today: half an hour of presence.
    void seedWeek() {
        DayStats monday;
        monday.activeMinutes = 120;
        monday.activeMinutesByHour[9] = 60;
        monday.activeMinutesByHour[10] = 60;
        monday.sessions = 1;
        stores.days->setStats(monday, "2024-05-13");
        stores.days->markDone("2024-05-13", DayDigest::empty(), "m", 95, std::nullopt);
        stores.days->setActiveMinutes(40, "2024-05-14");
        session("active_start", at(1'715'763'600));  // 09:00
        session("active_end", at(1'715'765'400));    // 09:30
    }
    void session(const char* marker, Instant when) {
        database->write([&](Connection& db) {
            db.execute("INSERT INTO events (ts, kind, source, key) VALUES (?, 'session', 'presence', ?)",
                       {unixSeconds(when), std::string(marker)});
        });
    }

    // Runs a model operation to its end.
    void run(MainTask<void> task) { ASSERT_TRUE(testing::runToEnd(std::move(task))); }
    // Starts one and leaves it running; `done` turns true at its end.
    std::shared_ptr<bool> start(MainTask<void> task) {
        auto done = std::make_shared<bool>(false);
        pending = done;
        MainTask<void>::startDetached(testing::settingFlag(std::move(task), done));
        return done;
    }

    struct AskedDays {
        std::mutex mutex;
        std::set<std::string> keys;
        void add(const std::string& key) {
            std::lock_guard lock(mutex);
            keys.insert(key);
        }
        std::set<std::string> take() {
            std::lock_guard lock(mutex);
            return std::exchange(keys, {});
        }
    };

    testing::ScopedTimeZone zone{"UTC"};
    ServiceThreads threads{1, 2};  // two blocking threads: one load can wait while another reads
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(wednesday);
    std::shared_ptr<Database> database = Database::openInMemory();
    std::shared_ptr<EventStore> events = std::make_shared<EventStore>(database, clock, Calendar::current());
    FeatureStores stores{database, events};
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    std::shared_ptr<AskedDays> eventDays = std::make_shared<AskedDays>();
    std::weak_ptr<bool> pending;
};

// What one case does to a fresh model: captureless, its inputs as parameters.
using Act = MainTask<void> (*)(MenuBarModel& model, Stores stores, Roots roots, Instant now);

MainTask<void> loadOnce(MenuBarModel& model, Stores stores, Roots roots, Instant now) {
    MainTask<void> loading = model.load(std::move(stores), std::move(roots), now);
    co_await std::move(loading);
}

MainTask<void> loadThenStep(MenuBarModel& model, Stores stores, Roots roots, Instant now, Period period, int by) {
    MainTask<void> loading = model.load(stores, roots, now);
    co_await std::move(loading);
    MainTask<void> stepping = model.step(period, by, std::move(stores), std::move(roots));
    co_await std::move(stepping);
}

struct Case {
    const char* name;
    bool seeded = false;    // the recorded week, else an empty database
    bool trusted = false;   // Accessibility
    Roots roots = {};
    bool bundle = true;     // the stores are handed in
    bool failingStats = false;
    Act act = loadOnce;
    // What the model holds after the act.
    int64_t generation = 1;
    bool hasLoaded = true;
    std::string emptyMessage = MenuBarModel::warmingUpMessage;
    Offsets offsets = {};
    std::optional<int64_t> monthMinutes = {};  // none: no glance
};

TEST_F(MenuBarModelTest, LoadsStepsAndEmptyTexts) {
    const std::vector<Case> cases = {
        {.name = "no store bundle changes nothing, the counter included",
         .seeded = true, .bundle = false, .generation = 0, .hasLoaded = false},
        {.name = "an empty glance with Accessibility trusted, whatever the folders",
         .trusted = true, .emptyMessage = MenuBarModel::nothingThisMonthMessage, .monthMinutes = 0},
        {.name = "an empty glance without trust or folders asks for both",
         .emptyMessage = MenuBarModel::nothingCapturedMessage, .monthMinutes = 0},
        {.name = "an empty glance without trust but with a watched folder",
         .roots = {"/home/me/code"}, .emptyMessage = MenuBarModel::nothingThisMonthMessage, .monthMinutes = 0},
        {.name = "a glance with activity keeps the warming-up text",
         .seeded = true, .monthMinutes = 120 + 40 + 30},
        {.name = "a failing statistics read keeps each day's stored minutes",
         .seeded = true, .failingStats = true, .monthMinutes = 95 + 40 + 30},
        {.name = "reset with every offset at 0 loads nothing",
         .seeded = true,
         .act = [](MenuBarModel& model, Stores stores, Roots roots, Instant) -> MainTask<void> {
             MainTask<void> resetting = model.reset(std::move(stores), std::move(roots));
             co_await std::move(resetting);
         },
         .generation = 0, .hasLoaded = false},
        {.name = "latest on a period at 0 loads nothing",
         .seeded = true,
         .act = [](MenuBarModel& model, Stores stores, Roots roots, Instant) -> MainTask<void> {
             MainTask<void> latest = model.showLatest(Period::week, std::move(stores), std::move(roots));
             co_await std::move(latest);
         },
         .generation = 0, .hasLoaded = false},
        {.name = "a step forward from 0 changes nothing",
         .seeded = true,
         .act = [](MenuBarModel& model, Stores stores, Roots roots, Instant now) {
             return loadThenStep(model, std::move(stores), std::move(roots), now, Period::day, 1);
         },
         .monthMinutes = 190},
        {.name = "a step back with no recorded day changes nothing",
         .trusted = true,
         .act = [](MenuBarModel& model, Stores stores, Roots roots, Instant now) {
             return loadThenStep(model, std::move(stores), std::move(roots), now, Period::week, -1);
         },
         .emptyMessage = MenuBarModel::nothingThisMonthMessage, .monthMinutes = 0},
        {.name = "a step back reloads at the new offset",
         .seeded = true,
         .act = [](MenuBarModel& model, Stores stores, Roots roots, Instant now) {
             return loadThenStep(model, std::move(stores), std::move(roots), now, Period::day, -1);
         },
         .generation = 2, .offsets = {.day = -1}, .monthMinutes = 190},
        {.name = "latest and reset after steps back each reload once",
         .seeded = true,
         .act = [](MenuBarModel& model, Stores stores, Roots roots, Instant now) -> MainTask<void> {
             MainTask<void> loading = model.load(stores, roots, now);
             co_await std::move(loading);
             MainTask<void> back = model.step(Period::day, -1, stores, roots);
             co_await std::move(back);
             MainTask<void> latest = model.showLatest(Period::day, stores, roots);
             co_await std::move(latest);
             MainTask<void> again = model.step(Period::day, -1, stores, roots);
             co_await std::move(again);
             MainTask<void> resetting = model.reset(std::move(stores), std::move(roots));
             co_await std::move(resetting);
         },
         .generation = 5, .monthMinutes = 190},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        database = Database::openInMemory();
        events = std::make_shared<EventStore>(database, clock, Calendar::current());
        stores = FeatureStores(database, events);
        if (row.seeded) seedWeek();
        MenuBarModel::Reads modelReads = reads(row.trusted);
        if (row.failingStats) {
            modelReads.stats = [](const FeatureStores&, const std::string&, const std::string&)
                -> std::map<std::string, DayStats> { throw std::runtime_error("the days table is damaged"); };
        }
        auto model = makeModel(modelReads);
        Stores bundle = row.bundle ? Stores(stores) : std::nullopt;
        run(row.act(*model, bundle, row.roots, clock->now()));

        EXPECT_EQ(model->generation(), row.generation);
        EXPECT_EQ(model->hasLoaded.get(), row.hasLoaded);
        EXPECT_EQ(model->emptyMessage.get(), row.emptyMessage);
        EXPECT_EQ(model->offsets.get(), row.offsets);
        ASSERT_EQ(model->glance->has_value(), row.monthMinutes.has_value());
        if (!row.monthMinutes) continue;
        const PopoverGlance& glance = **model->glance;
        EXPECT_EQ(glance.month.minutes, *row.monthMinutes);
        EXPECT_EQ(glance.day.dayKey, row.offsets.day == 0 ? "2024-05-15" : "2024-05-14");
        EXPECT_EQ(model->earliestDay(), row.seeded ? std::optional<std::string>("2024-05-13") : std::nullopt);
    }
}

TEST_F(MenuBarModelTest, AFailingStatisticsReadLeavesTheDaysWithoutTheirHourlySplit) {
    seedWeek();
    MenuBarModel::Reads failing = reads();
    failing.stats = [](const FeatureStores&, const std::string&, const std::string&) -> std::map<std::string, DayStats> {
        throw std::runtime_error("the days table is damaged");
    };
    auto broken = makeModel(failing);
    auto healthy = makeModel(reads());
    run(broken->load(stores, {}, clock->now()));
    run(healthy->load(stores, {}, clock->now()));

    // Monday's hours are known from its statistics only.
    const PopoverGlance::WeekRow& withStats = (*healthy->glance)->week.rows[0];
    const PopoverGlance::WeekRow& without = (*broken->glance)->week.rows[0];
    EXPECT_EQ(withStats.dayKey, "2024-05-13");
    EXPECT_EQ(withStats.minutes, 120);
    EXPECT_EQ(without.minutes, 95);
    EXPECT_NE(withStats.cells, without.cells);
    for (const PopoverGlance::Cell& cell : without.cells) EXPECT_EQ(cell, PopoverGlance::Cell::unknown());
}

TEST_F(MenuBarModelTest, FailedReadsAreLoggedOncePerLoadWithoutTheirReasons) {
    seedWeek();
    testing::ScopedLogRecording recording;
    MenuBarModel::Reads failing = reads();
    failing.stats = [](const FeatureStores&, const std::string&, const std::string&) -> std::map<std::string, DayStats> {
        throw std::runtime_error("cannot read /home/me/secret-project");
    };
    failing.sessionEvents = [](const FeatureStores&, const std::string&) -> std::vector<Event> {
        throw std::runtime_error("cannot read /home/me/secret-project");
    };
    auto model = makeModel(failing);
    run(model->load(stores, {}, clock->now()));

    std::vector<LogRecord> errors;
    for (const LogRecord& record : recording.sink->records())
        if (record.level == LogLevel::error) errors.push_back(record);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].category, "app");
    EXPECT_EQ(errors[0].message,
              "The tray glance could not read day statistics, session events; those read as empty: <private>");
    // The glance is still built from what could be read: the stored minutes.
    EXPECT_EQ((*model->glance)->month.minutes, 95 + 40);

    // A load whose reads all work logs nothing.
    auto healthy = makeModel(reads());
    run(healthy->load(stores, {}, clock->now()));
    EXPECT_EQ(recording.sink->messages(LogLevel::error).size(), 1u);
}

TEST_F(MenuBarModelTest, OfTwoLoadsTheOneStartedLastLandsWhicheverFinishesFirst) {
    seedWeek();
    auto model = makeModel(held(1));
    std::vector<MenuBarModel::Field> heard;
    QObject::connect(model.get(), &MenuBarModel::changed, [&heard](MenuBarModel::Field field) { heard.push_back(field); });

    // The first load waits in its first read; the second, a week later, runs to its end.
    auto first = start(model->load(stores, {}, wednesday));
    testing::turnUntil([this] { return gate->calls >= 1; });
    run(model->load(stores, {}, wednesday + std::chrono::days(7)));
    ASSERT_FALSE(*first);
    EXPECT_EQ(model->generation(), 2);
    ASSERT_TRUE(model->glance->has_value());
    EXPECT_EQ((*model->glance)->day.dayKey, "2024-05-22");
    EXPECT_EQ(heard, (std::vector<MenuBarModel::Field>{MenuBarModel::Field::glance, MenuBarModel::Field::hasLoaded}));

    // The first one's result comes back last and is dropped without a word.
    heard.clear();
    gate->release();
    testing::turnUntil([&first] { return *first; });
    ASSERT_TRUE(*first);
    EXPECT_EQ((*model->glance)->day.dayKey, "2024-05-22");
    EXPECT_TRUE(heard.empty());
}

TEST_F(MenuBarModelTest, AStepDuringARunningLoadIsFollowedByItsOwnLoadWhichWins) {
    seedWeek();
    // The first load reads the earliest day; the second is held in its first read.
    auto model = makeModel(held(2));
    run(model->load(stores, {}, clock->now()));
    ASSERT_EQ(model->earliestDay(), "2024-05-13");

    auto refresh = start(model->load(stores, {}, clock->now()));
    testing::turnUntil([this] { return gate->calls >= 2; });
    run(model->step(Period::day, -1, stores, {}));
    EXPECT_EQ(model->generation(), 3);
    EXPECT_EQ(model->offsets.get(), (Offsets{.day = -1}));
    EXPECT_EQ((*model->glance)->day.dayKey, "2024-05-14");
    EXPECT_EQ((*model->glance)->day.minutes, 40);

    gate->release();
    testing::turnUntil([&refresh] { return *refresh; });
    ASSERT_TRUE(*refresh);
    EXPECT_EQ((*model->glance)->day.dayKey, "2024-05-14");
    EXPECT_EQ(model->offsets.get(), (Offsets{.day = -1}));
}

TEST_F(MenuBarModelTest, ALoadReadsOnlyTheDaysItShowsAndLeavesOutADayWithoutAnInterval) {
    auto model = makeModel(reads());
    run(model->load(stores, {}, clock->now()));
    // Today, the week up to today and May up to today.
    std::set<std::string> may;
    for (int day = 1; day <= 15; ++day) may.insert(*LocalDay::dayKey(day - 1, "2024-05-01", Calendar::current()));
    EXPECT_EQ(eventDays->take(), may);

    // The last whole day an instant can hold begins, but its end lies past the last instant:
    // that day has no interval and is read as a day with nothing.
    clock->set(at(9'223'329'600));  // 2262-04-11 12:00 UTC
    stores.days->setActiveMinutes(30, "2262-04-10");
    stores.days->setActiveMinutes(50, "2262-04-11");
    run(model->load(stores, {}, clock->now()));
    std::set<std::string> asked = eventDays->take();
    EXPECT_TRUE(asked.contains("2262-04-10"));
    EXPECT_FALSE(asked.contains("2262-04-11"));
    ASSERT_TRUE(model->glance->has_value());
    EXPECT_EQ((*model->glance)->day.dayKey, "2262-04-11");
    EXPECT_EQ((*model->glance)->day.minutes, 0);
    EXPECT_EQ((*model->glance)->month.minutes, 30);
}

TEST_F(MenuBarModelTest, AModelThatGoesWhileItsLoadWaitsIsLeftAlone) {
    seedWeek();
    auto model = makeModel(held(1));
    auto loading = start(model->load(stores, {}, clock->now()));
    testing::turnUntil([this] { return gate->calls >= 1; });
    model.reset();
    gate->release();
    testing::turnUntil([&loading] { return *loading; });
    EXPECT_TRUE(*loading);
}

MainTask<void> waitingFor(std::shared_ptr<MainEvent> event) { co_await event->wait(); }

// The popover's showing asks `open`: nothing is read until start-up has ended, then the
// glances load from the stores start-up made; a model that goes while it waits is left alone.
TEST_F(MenuBarModelTest, OpenWaitsForStartUpThenLoadsFromItsSources) {
    auto started = std::make_shared<MainEvent>();
    auto made = std::make_shared<Stores>();
    MenuBarModel::Sources sources{
        [started] { return waitingFor(started); },
        [made] { return *made; },
        [] { return Roots{"/home/me/code"}; },
    };
    auto model = std::make_unique<MenuBarModel>(threads.blocking(), clock, reads(), sources);
    auto opening = start(model->open());
    testing::drainMainLoop();
    EXPECT_FALSE(*opening);
    EXPECT_EQ(model->generation(), 0);

    *made = stores;
    started->set();
    testing::turnUntil([&opening] { return *opening; });
    EXPECT_EQ(model->generation(), 1);
    EXPECT_TRUE(model->hasLoaded.get());
    EXPECT_EQ(model->emptyMessage.get(), MenuBarModel::nothingThisMonthMessage);

    // A refresh reloads over the same sources; a reset at 0 loads nothing.
    run(model->reload());
    EXPECT_EQ(model->generation(), 2);
    run(model->reset());
    EXPECT_EQ(model->generation(), 2);

    auto waiting = std::make_shared<MainEvent>();
    sources.started = [waiting] { return waitingFor(waiting); };
    auto gone = std::make_unique<MenuBarModel>(threads.blocking(), clock, reads(), sources);
    auto late = start(gone->open());
    testing::drainMainLoop();
    gone.reset();
    waiting->set();
    testing::turnUntil([&late] { return *late; });
    EXPECT_TRUE(*late);
}

}  // namespace
}  // namespace morrowlake
