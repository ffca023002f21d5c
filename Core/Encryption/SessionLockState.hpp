#pragma once

#include <functional>

namespace morrowlake {

// Tells whether the keychain is unavailable because the screen is locked; stores take it
// as a parameter so tests pass their own.
using LockTest = std::function<bool()>;

struct SessionLockState {
    // The logind session's LockedHint; false when there is no session or logind does not answer.
    static bool isScreenLocked();
};

}  // namespace morrowlake
