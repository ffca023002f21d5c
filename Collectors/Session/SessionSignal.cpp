#include "Collectors/Session/SessionSignal.hpp"

namespace morrowlake {

bool SessionSignal::startsSession() const {
    switch (value) {
        case screenUnlocked:
        case didWake:
        case sessionBecameActive:
        case becameActive: return true;
        case wentIdle:
        case screenLocked:
        case willSleep:
        case sessionResignedActive: return false;
    }
    return false;
}

std::string_view SessionSignal::reason() const {
    switch (value) {
        case wentIdle: return "idle";
        case screenLocked: return "screen_locked";
        case screenUnlocked: return "screen_unlocked";
        case willSleep: return "will_sleep";
        case didWake: return "did_wake";
        case sessionResignedActive: return "session_resigned";
        case sessionBecameActive: return "session_became_active";
        case becameActive: return "input_resumed";
    }
    return {};
}

}  // namespace morrowlake
