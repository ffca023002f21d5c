#include "Core/Encryption/SessionLockState.hpp"

#include "Platform/Linux/Logind/LogindSession.hpp"

namespace morrowlake {

bool SessionLockState::isScreenLocked() { return platform::logind::lockedHint().value_or(false); }

}  // namespace morrowlake
