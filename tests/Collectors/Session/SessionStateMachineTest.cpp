#include "Collectors/Session/SessionStateMachine.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <variant>

namespace morrowlake {
namespace {

using Output = SessionStateMachine::Output;
using Blocker = SessionStateMachine::Blocker;

struct Pause {
    bool paused;
};
struct Shutdown {
    std::string reason;
};
using Input = std::variant<SessionSignal, Pause, Shutdown>;

std::optional<Output> feed(SessionStateMachine& machine, const Input& input) {
    if (auto signal = std::get_if<SessionSignal>(&input)) return machine.apply(*signal);
    if (auto pause = std::get_if<Pause>(&input)) return machine.setPaused(pause->paused);
    return machine.shutdown(std::get<Shutdown>(input).reason);
}

std::optional<Output> none() { return std::nullopt; }

TEST(SessionStateMachineTest, SignalSequencesFromAnOpenSession) {
    struct Step {
        Input input;
        std::optional<Output> expected;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<Blocker> blockersAfter;
        bool activeAfter;
    };
    const std::vector<Case> cases = {
        {"lock, idle, unlock",
         {{SessionSignal::screenLocked, Output::end("screen_locked")},
          {SessionSignal::makeWentIdle(400), none()},
          {SessionSignal::screenUnlocked, Output::start("screen_unlocked")}},
         {},
         true},
        {"sleep then wake",
         {{SessionSignal::willSleep, Output::end("will_sleep")}, {SessionSignal::didWake, Output::start("did_wake")}},
         {},
         true},
        {"asleep and idle, wake keeps idle",
         {{SessionSignal::makeWentIdle(300), Output::end("idle", 300)},
          {SessionSignal::willSleep, none()},
          {SessionSignal::didWake, none()}},
         {Blocker::idle},
         false},
        {"idle then input",
         {{SessionSignal::makeWentIdle(12.5), Output::end("idle", 12.5)},
          {SessionSignal::becameActive, Output::start("input_resumed")}},
         {},
         true},
        {"second lock yields nothing",
         {{SessionSignal::screenLocked, Output::end("screen_locked")}, {SessionSignal::screenLocked, none()}},
         {Blocker::screenLocked},
         false},
        {"negative idle seconds backdate 0",
         {{SessionSignal::makeWentIdle(-5), Output::end("idle", 0)}, {SessionSignal::makeWentIdle(10), none()}},
         {Blocker::idle},
         false},
        {"pause while locked, resume while locked, unlock",
         {{SessionSignal::screenLocked, Output::end("screen_locked")},
          {Pause{true}, none()},
          {Pause{false}, none()},
          {SessionSignal::screenUnlocked, Output::start("screen_unlocked")}},
         {},
         true},
        {"pause and resume",
         {{Pause{true}, Output::end("paused")}, {Pause{false}, Output::start("resumed")}},
         {},
         true},
        {"user switch",
         {{SessionSignal::sessionResignedActive, Output::end("session_resigned")},
          {SessionSignal::sessionBecameActive, Output::start("session_became_active")}},
         {},
         true},
        {"quit while present",
         {{Shutdown{"quit"}, Output::end("quit")}},
         {},
         false},
        {"quit while away",
         {{SessionSignal::screenLocked, Output::end("screen_locked")}, {Shutdown{"quit"}, none()}},
         {},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SessionStateMachine machine;
        ASSERT_EQ(machine.begin(false, 0, 300, false), Output::start("launch"));
        for (std::size_t i = 0; i < c.steps.size(); ++i)
            EXPECT_EQ(feed(machine, c.steps[i].input), c.steps[i].expected) << "step " << i;
        EXPECT_EQ(machine.currentBlockers(), c.blockersAfter);
        EXPECT_EQ(machine.isActive(), c.activeAfter);
    }
}

TEST(SessionStateMachineTest, BeginProbesIdleAtTheThresholdExactly) {
    struct Case {
        bool locked;
        double idle;
        bool paused;
        std::optional<Output> expected;
        std::vector<Blocker> blockers;
    };
    const Case cases[] = {
        {false, 0, false, Output::start("launch"), {}},
        {true, 0, false, none(), {Blocker::screenLocked}},
        {false, 300, false, none(), {Blocker::idle}},
        {false, 299.99, false, Output::start("launch"), {}},
        {false, NAN, false, Output::start("launch"), {}},
        {true, 301, true, none(), {Blocker::idle, Blocker::paused, Blocker::screenLocked}},
    };
    for (const auto& c : cases) {
        SessionStateMachine machine;
        EXPECT_EQ(machine.begin(c.locked, c.idle, 300, c.paused), c.expected) << c.idle;
        EXPECT_EQ(machine.currentBlockers(), c.blockers);
    }
}

TEST(SessionStateMachineTest, BeginOnAnActiveMachineEndsWithLaunch) {
    SessionStateMachine machine;
    machine.begin(false, 0, 300, false);
    EXPECT_EQ(machine.begin(true, 0, 300, false), Output::end("launch"));
}

TEST(SessionStateMachineTest, BlockersSortByRawValue) {
    SessionStateMachine machine;
    machine.begin(false, 0, 300, false);
    machine.apply(SessionSignal::screenLocked);
    machine.apply(SessionSignal::makeWentIdle(1));
    machine.apply(SessionSignal::willSleep);
    machine.apply(SessionSignal::sessionResignedActive);
    EXPECT_EQ(machine.currentBlockers(),
              (std::vector<Blocker>{Blocker::asleep, Blocker::idle, Blocker::screenLocked, Blocker::sessionInactive}));
    EXPECT_EQ(SessionBlocker::fromRawValue("sessionInactive"), Blocker(Blocker::sessionInactive));
    EXPECT_EQ(SessionBlocker::fromRawValue("locked"), std::nullopt);
}

TEST(SessionStateMachineTest, NeverBegunMachineCountsEmptySetAsActive) {
    SessionStateMachine machine;
    EXPECT_EQ(machine.apply(SessionSignal::didWake), Output::start("did_wake"));
}

TEST(SessionStateMachineTest, OutputClampsBackdate) {
    EXPECT_EQ(Output(SessionMarker::activeEnd, "idle", -5).backdate, 0);
    EXPECT_EQ(Output(SessionMarker::activeEnd, "idle", NAN).backdate, 0);
    EXPECT_EQ(Output::end("idle", 7).backdate, 7);
}

TEST(SessionStateMachineTest, SignalsStartOrEndWithTheirReasons) {
    struct Case {
        SessionSignal signal;
        bool starts;
        const char* reason;
    };
    const Case cases[] = {
        {SessionSignal::makeWentIdle(1), false, "idle"},
        {SessionSignal::screenLocked, false, "screen_locked"},
        {SessionSignal::screenUnlocked, true, "screen_unlocked"},
        {SessionSignal::willSleep, false, "will_sleep"},
        {SessionSignal::didWake, true, "did_wake"},
        {SessionSignal::sessionResignedActive, false, "session_resigned"},
        {SessionSignal::sessionBecameActive, true, "session_became_active"},
        {SessionSignal::becameActive, true, "input_resumed"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.signal.startsSession(), c.starts) << c.reason;
        EXPECT_NE(c.signal.startsSession(), c.signal.endsSession());
        EXPECT_EQ(c.signal.reason(), c.reason);
    }
}

}  // namespace
}  // namespace morrowlake
