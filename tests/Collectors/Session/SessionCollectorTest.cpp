#include "Collectors/Session/SessionCollector.hpp"

#include "Core/Database/Database.hpp"
#include "Core/Events/CollectorStateKeys.hpp"
#include "Support/AsyncTest.hpp"
#include "Support/FakeSessionSignalSource.hpp"
#include "Support/RecordingLogSink.hpp"

#include <gtest/gtest.h>

namespace morrowlake {
namespace {

class SessionCollectorTest : public ::testing::Test {
protected:
    Instant at(int hour, int minute, int second = 0, int day = 5) { return *calendar.date(2024, 3, day, hour, minute, second); }

    std::shared_ptr<SessionCollector> make() {
        return std::make_shared<SessionCollector>(test.context(), source, store, state, clock, 300, 5, 60, calendar);
    }

    // "HH:mm:ss key reason" of every session row in order.
    std::vector<std::string> rows() {
        std::vector<std::string> result;
        database->read([&](Connection& db) {
            for (const Row& row : db.rows("SELECT ts, \"key\", payload FROM events WHERE kind = 'session' ORDER BY ts, id")) {
                auto payload = nlohmann::json::parse(row.get<std::string>(2));
                result.push_back(calendar.format(instantFromUnixSeconds(double(row.get<int64_t>(0))), "HH:mm:ss") + " " +
                                 row.get<std::string>(1) + " " + payload.value("reason", ""));
            }
        });
        return result;
    }
    std::optional<std::string> heartbeat() { return state->string(CollectorStateKeys::sessionHeartbeat); }
    // Moves the wall clock to `to`, then lets one idle poll run.
    void pollAt(Instant to) {
        clock->set(to);
        test.advance(5);
    }

    testing::AsyncTest test;
    Calendar calendar = Calendar::inTimeZone("Europe/Berlin");
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(*calendar.date(2024, 3, 5, 10, 0, 0));
    std::shared_ptr<Database> database = Database::openInMemory();
    std::shared_ptr<EventStore> store = std::make_shared<EventStore>(database, clock, calendar);
    std::shared_ptr<CollectorStateStore> state = std::make_shared<CollectorStateStore>(database);
    std::shared_ptr<testing::FakeSessionSignalSource> source = std::make_shared<testing::FakeSessionSignalSource>();
};

TEST_F(SessionCollectorTest, LaunchHeartbeatAndCleanQuit) {
    auto collector = make();
    test.run(collector->start());
    EXPECT_EQ(test.run(collector->status()), CollectorStatus::makeRunning());
    EXPECT_EQ(rows(), std::vector<std::string>{"10:00:00 active_start launch"});
    EXPECT_EQ(heartbeat(), std::to_string(unixSeconds(at(10, 0))));

    clock->set(at(10, 30));
    test.run(collector->stop(SessionStateMachine::Reason::quit));
    EXPECT_EQ(test.run(collector->status()), CollectorStatus::makeStopped());
    EXPECT_EQ(rows(), (std::vector<std::string>{"10:00:00 active_start launch", "10:30:00 active_end quit"}));
    EXPECT_EQ(heartbeat(), std::nullopt);
    EXPECT_FALSE(source->isFeeding());
    EXPECT_TRUE(test.timers().pendingSleeps().empty());

    auto presence = test.run(collector->presence());
    EXPECT_FALSE(presence.active);
    EXPECT_TRUE(presence.blockers.empty());
    EXPECT_FALSE(presence.isAway());
    EXPECT_EQ(presence.lastStart, at(10, 0));
    EXPECT_EQ(presence.lastEnd, at(10, 30));

    // The next start finds nothing to repair.
    clock->set(at(11, 0));
    test.run(collector->start());
    EXPECT_EQ(rows().size(), 3u);
    EXPECT_EQ(rows().back(), "11:00:00 active_start launch");
}

TEST_F(SessionCollectorTest, LockedAtStartWritesNothingUntilUnlock) {
    source->locked = true;
    auto collector = make();
    test.run(collector->start());
    auto flags = test.run(collector->activityStream());
    EXPECT_EQ(test.run(flags.next()), false);
    EXPECT_EQ(test.run(collector->status()), CollectorStatus::makeRunning());
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(heartbeat(), std::nullopt);

    clock->set(at(10, 4));
    source->post(SessionSignal::screenUnlocked);
    test.drain();
    EXPECT_EQ(rows(), std::vector<std::string>{"10:04:00 active_start screen_unlocked"});
    EXPECT_EQ(test.run(flags.next()), true);
    EXPECT_EQ(source->handled, std::vector<SessionSignal>{SessionSignal::screenUnlocked});
}

TEST_F(SessionCollectorTest, IdlePollBackdatesTheEndButNotBeforeTheStart) {
    auto collector = make();
    test.run(collector->start());
    source->idle = 303;
    pollAt(at(10, 5, 3));
    EXPECT_EQ(rows().back(), "10:00:00 active_end idle");

    // Input again, then an unlock-like start at 10:10 and a long idle time: dated at the start.
    source->idle = 1;
    pollAt(at(10, 10));
    EXPECT_EQ(rows().back(), "10:10:00 active_start input_resumed");
    source->idle = 900;
    pollAt(at(10, 10, 5));
    EXPECT_EQ(rows().back(), "10:10:00 active_end idle");

    // The threshold itself counts as idle.
    source->idle = 0;
    pollAt(at(10, 20));
    source->idle = 300;
    pollAt(at(10, 30));
    EXPECT_EQ(rows().back(), "10:25:00 active_end idle");
    EXPECT_EQ(source->idleProbes, 6);  // one at start, one per poll
}

TEST_F(SessionCollectorTest, ASignalDuringTheIdleProbeDropsItsResult) {
    auto collector = make();
    test.run(collector->start());
    source->idle = 400;
    source->holdProbes = true;
    clock->set(at(10, 7));
    test.advance(5);  // the poll now waits for its probe
    source->post(SessionSignal::screenLocked);
    test.drain();
    source->release();
    test.drain();
    EXPECT_EQ(rows(), (std::vector<std::string>{"10:00:00 active_start launch", "10:07:00 active_end screen_locked"}));
}

TEST_F(SessionCollectorTest, PauseAndResume) {
    auto collector = make();
    test.run(collector->setPaused(true));  // stopped: only the flag
    test.run(collector->start());
    EXPECT_TRUE(rows().empty());
    test.run(collector->setPaused(false));
    EXPECT_EQ(rows(), std::vector<std::string>{"10:00:00 active_start resumed"});

    clock->set(at(10, 1));
    test.run(collector->setPaused(true));
    EXPECT_EQ(rows().back(), "10:01:00 active_end paused");
    // Idle while paused, then resume: nothing until input comes back.
    source->idle = 400;
    pollAt(at(10, 2));
    test.run(collector->setPaused(false));
    EXPECT_EQ(rows().size(), 2u);
    source->idle = 0;
    pollAt(at(10, 3));
    EXPECT_EQ(rows().back(), "10:03:00 active_start input_resumed");
}

TEST_F(SessionCollectorTest, StopDuringTheStartProbesAbandonsTheStart) {
    source->holdProbes = true;
    auto collector = make();
    auto started = test.spawn(collector->start());
    test.drain();
    EXPECT_FALSE(*started);
    auto second = test.spawn(collector->start());  // a run is going: returns at once
    test.drain();
    EXPECT_TRUE(*second);
    test.run(collector->stop());
    source->release();
    test.drain();
    EXPECT_TRUE(*started);
    EXPECT_EQ(source->signalsCalls, 1);
    EXPECT_EQ(test.run(collector->status()), CollectorStatus::makeStopped());
    EXPECT_TRUE(rows().empty());
    EXPECT_TRUE(test.timers().pendingSleeps().empty());
    EXPECT_FALSE(source->isFeeding());
}

TEST_F(SessionCollectorTest, CrashRepairFromTheHeartbeat) {
    struct Case {
        const char* name;
        std::vector<Instant> starts;
        std::optional<Instant> heartbeat;
        Instant relaunch;
        std::vector<std::string> ends;
    };
    const std::vector<Case> cases = {
        {"stale heartbeat before the next start", {at(9, 0), at(18, 0)}, at(14, 0), at(20, 0),
         {"14:00:00 active_end unclean_exit", "18:01:00 active_end unclean_exit"}},
        {"relaunch within two minutes", {at(9, 0)}, at(11, 59), at(12, 0, 30), {"12:00:30 active_end unclean_exit"}},
        {"no heartbeat", {at(9, 0)}, std::nullopt, at(12, 0), {"09:01:00 active_end unclean_exit"}},
        {"heartbeat before the start", {at(9, 0)}, at(8, 0), at(12, 0), {"09:01:00 active_end unclean_exit"}},
        {"two starts ten seconds apart", {at(9, 0), at(9, 0, 10)}, std::nullopt, at(12, 0),
         {"09:00:09 active_end unclean_exit", "09:01:10 active_end unclean_exit"}},
        {"two starts in one second", {at(9, 0), at(9, 0)}, std::nullopt, at(12, 0),
         {"09:01:00 active_end unclean_exit"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        database->write([](Connection& db) { db.execute("DELETE FROM events"); });
        for (Instant start : c.starts) store->recordSession(SessionMarker::activeStart, "launch", start);
        state->set(c.heartbeat ? std::optional(std::to_string(unixSeconds(*c.heartbeat))) : std::nullopt,
                   CollectorStateKeys::sessionHeartbeat);
        source->locked = true;  // keep the new run's own events out of the way
        clock->set(c.relaunch);
        auto collector = make();
        test.run(collector->start());
        std::vector<std::string> ends;
        for (const auto& row : rows())
            if (row.find("unclean_exit") != std::string::npos) ends.push_back(row);
        EXPECT_EQ(ends, c.ends);
        test.run(collector->stop());
    }
}

TEST_F(SessionCollectorTest, MidnightSplit) {
    clock->set(at(22, 10));
    auto collector = make();
    test.run(collector->start());
    pollAt(at(23, 59, 59));
    EXPECT_EQ(rows().size(), 1u);
    pollAt(at(0, 0, 3, 6));
    EXPECT_EQ(rows(), (std::vector<std::string>{"22:10:00 active_start launch", "23:59:59 active_end midnight",
                                                "00:00:00 active_start midnight"}));
    EXPECT_EQ(test.run(collector->presence()).lastStart, at(22, 10));
    pollAt(at(0, 0, 8, 6));
    EXPECT_EQ(rows().size(), 3u);  // split once

    // A session that starts at 00:00:00 is not split again.
    test.run(collector->stop());
    clock->set(at(0, 0, 0, 7));
    test.run(collector->start());
    pollAt(at(0, 0, 5, 7));
    EXPECT_EQ(rows().back(), "00:00:00 active_start launch");
}

TEST_F(SessionCollectorTest, ASplitRetriedAfterAFailedStartWritesNoSecondEnd) {
    testing::ScopedLogRecording logs;
    clock->set(at(23, 0));
    auto collector = make();
    test.run(collector->start());
    // Starts fail after the end was written: a trigger rejects only midnight starts.
    database->write([](Connection& db) {
        db.execute("CREATE TRIGGER reject_start BEFORE INSERT ON events WHEN NEW.key = 'active_start' "
                   "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    });
    pollAt(at(0, 0, 5, 6));
    EXPECT_EQ(logs.sink->formats(LogLevel::error),
              std::vector<std::string>{"Could not split a session at midnight: %{private}s"});
    database->write([](Connection& db) { db.execute("DROP TRIGGER reject_start"); });
    pollAt(at(0, 0, 10, 6));
    EXPECT_EQ(rows(), (std::vector<std::string>{"23:00:00 active_start launch", "23:59:59 active_end midnight",
                                                "00:00:00 active_start midnight"}));
}

// The end of a split stays written while its start is missing; whenever the retry comes, it
// never writes a second end with no start between.
TEST_F(SessionCollectorTest, ASplitRetriedAfterTheNextMidnightWritesTheMissingStartFirst) {
    testing::ScopedLogRecording logs;
    clock->set(at(23, 0));
    auto collector = make();
    test.run(collector->start());
    database->write([](Connection& db) {
        db.execute("CREATE TRIGGER reject_start BEFORE INSERT ON events WHEN NEW.key = 'active_start' "
                   "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    });
    pollAt(at(0, 0, 5, 6));
    pollAt(at(12, 0, 0, 6));
    database->write([](Connection& db) { db.execute("DROP TRIGGER reject_start"); });
    pollAt(at(0, 0, 5, 7));
    EXPECT_EQ(rows(), (std::vector<std::string>{"23:00:00 active_start launch", "23:59:59 active_end midnight",
                                                "00:00:00 active_start midnight", "23:59:59 active_end midnight",
                                                "00:00:00 active_start midnight"}));
    pollAt(at(0, 0, 10, 7));
    EXPECT_EQ(rows().size(), 5u);
}

TEST_F(SessionCollectorTest, ASessionEndingWhileASplitStartIsMissingGetsItsStartFirst) {
    testing::ScopedLogRecording logs;
    clock->set(at(23, 0));
    auto collector = make();
    test.run(collector->start());
    database->write([](Connection& db) {
        db.execute("CREATE TRIGGER reject_start BEFORE INSERT ON events WHEN NEW.key = 'active_start' "
                   "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    });
    pollAt(at(0, 0, 5, 6));
    database->write([](Connection& db) { db.execute("DROP TRIGGER reject_start"); });
    clock->set(at(9, 0, 0, 6));
    source->post(SessionSignal::screenLocked);
    test.drain();
    EXPECT_EQ(rows(), (std::vector<std::string>{"23:00:00 active_start launch", "23:59:59 active_end midnight",
                                                "00:00:00 active_start midnight", "09:00:00 active_end screen_locked"}));
    // A later session is split from its own start only.
    clock->set(at(10, 0, 0, 6));
    source->post(SessionSignal::screenUnlocked);
    test.drain();
    pollAt(at(0, 0, 5, 7));
    EXPECT_EQ(rows().size(), 7u);
    EXPECT_EQ(rows()[4], "10:00:00 active_start screen_unlocked");
}

TEST_F(SessionCollectorTest, AFailedWriteStillReachesObservers) {
    testing::ScopedLogRecording logs;
    auto collector = make();
    test.run(collector->start());
    auto flags = test.run(collector->activityStream());
    auto changes = test.run(collector->activityChanges());
    EXPECT_EQ(test.run(flags.next()), true);
    EXPECT_EQ(test.run(changes.next()), (SessionActivityChange{true, at(10, 0)}));

    database->write([](Connection& db) { db.execute("DROP TABLE events"); });
    clock->set(at(10, 3));
    source->post(SessionSignal::willSleep);
    test.drain();
    EXPECT_EQ(test.run(flags.next()), false);
    EXPECT_EQ(test.run(changes.next()), (SessionActivityChange{false, at(10, 3)}));
    EXPECT_EQ(logs.sink->messages(LogLevel::error),
              std::vector<std::string>{"Could not record a session event: <private>"});
    EXPECT_FALSE(test.run(collector->isActiveNow()));
}

TEST_F(SessionCollectorTest, ClampsItsPeriods) {
    auto collector = std::make_shared<SessionCollector>(test.context(), source, store, state, clock, 10, 0.1, 1, calendar);
    EXPECT_EQ(collector->idleThreshold(), 30);
    EXPECT_EQ(collector->idlePollSeconds(), 1);
    EXPECT_EQ(collector->heartbeatSeconds(), 5);
    test.run(collector->setIdleThreshold(10));
    EXPECT_EQ(collector->idleThreshold(), 30);
    EXPECT_EQ(collector->kind(), CollectorKind(CollectorKind::session));
}

TEST_F(SessionCollectorTest, HeartbeatIsSpacedAndStopsWhileAway) {
    auto collector = make();
    test.run(collector->start());
    pollAt(at(10, 0, 30));
    EXPECT_EQ(heartbeat(), std::to_string(unixSeconds(at(10, 0))));
    pollAt(at(10, 1));
    EXPECT_EQ(heartbeat(), std::to_string(unixSeconds(at(10, 1))));
    source->post(SessionSignal::screenLocked);
    test.drain();
    pollAt(at(10, 5));
    EXPECT_EQ(heartbeat(), std::to_string(unixSeconds(at(10, 1))));
}

}  // namespace
}  // namespace morrowlake
