#include "Collectors/Session/SessionPresence.hpp"

namespace morrowlake {

bool SessionPresence::isAway() const {
    return !active && !blockers.empty() && !blockers.contains(SessionBlocker::paused) &&
           !blockers.contains(SessionBlocker::asleep);
}

bool SessionPresence::isIdleOnly() const {
    return !active && blockers.size() == 1 && blockers.contains(SessionBlocker::idle);
}

}  // namespace morrowlake
