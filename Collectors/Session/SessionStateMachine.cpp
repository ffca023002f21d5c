#include "Collectors/Session/SessionStateMachine.hpp"

#include <cmath>

namespace morrowlake {

SessionStateMachine::Output::Output(SessionMarker marker, std::string reason, double backdate)
    : marker(marker), reason(std::move(reason)), backdate(std::isnan(backdate) || backdate < 0 ? 0 : backdate) {}

std::optional<SessionStateMachine::Output> SessionStateMachine::settle(const std::string& reason, double backdate) {
    bool now = blockers.empty();
    if (now == active) return std::nullopt;
    active = now;
    if (now) return Output::start(reason);
    return Output::end(reason, backdate);
}

std::optional<SessionStateMachine::Output> SessionStateMachine::begin(bool screenLocked, double idleSeconds,
                                                                      double threshold, bool paused) {
    blockers.clear();
    if (paused) blockers.insert(Blocker::paused);
    if (screenLocked) blockers.insert(Blocker::screenLocked);
    if (idleSeconds >= threshold) blockers.insert(Blocker::idle);  // false for NaN
    return settle(Reason::launch, 0);
}

std::optional<SessionStateMachine::Output> SessionStateMachine::apply(const SessionSignal& signal) {
    double backdate = 0;
    switch (signal.value) {
        case SessionSignal::wentIdle:
            blockers.insert(Blocker::idle);
            backdate = signal.seconds;
            break;
        case SessionSignal::screenLocked: blockers.insert(Blocker::screenLocked); break;
        case SessionSignal::screenUnlocked:
            blockers.erase(Blocker::screenLocked);
            blockers.erase(Blocker::idle);
            break;
        case SessionSignal::willSleep: blockers.insert(Blocker::asleep); break;
        case SessionSignal::didWake: blockers.erase(Blocker::asleep); break;
        case SessionSignal::sessionResignedActive: blockers.insert(Blocker::sessionInactive); break;
        case SessionSignal::sessionBecameActive: blockers.erase(Blocker::sessionInactive); break;
        case SessionSignal::becameActive: blockers.erase(Blocker::idle); break;
    }
    return settle(std::string(signal.reason()), backdate);
}

std::optional<SessionStateMachine::Output> SessionStateMachine::setPaused(bool paused) {
    if (paused) {
        blockers.insert(Blocker::paused);
        return settle(Reason::paused, 0);
    }
    blockers.erase(Blocker::paused);
    return settle(Reason::resumed, 0);
}

std::optional<SessionStateMachine::Output> SessionStateMachine::shutdown(const std::string& reason) {
    blockers.clear();
    if (!active) return std::nullopt;
    active = false;
    return Output::end(reason, 0);
}

}  // namespace morrowlake
