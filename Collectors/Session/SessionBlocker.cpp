#include "Collectors/Session/SessionBlocker.hpp"

namespace morrowlake {

std::optional<SessionBlocker> SessionBlocker::fromRawValue(std::string_view raw) {
    for (SessionBlocker blocker : allCases())
        if (blocker.rawValue() == raw) return blocker;
    return std::nullopt;
}

const std::array<SessionBlocker, 5>& SessionBlocker::allCases() {
    static const std::array<SessionBlocker, 5> cases{screenLocked, asleep, sessionInactive, idle, paused};
    return cases;
}

std::string_view SessionBlocker::rawValue() const {
    switch (value) {
        case screenLocked: return "screenLocked";
        case asleep: return "asleep";
        case sessionInactive: return "sessionInactive";
        case idle: return "idle";
        case paused: return "paused";
    }
    return {};
}

}  // namespace morrowlake
