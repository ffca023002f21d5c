#pragma once

#include <cstdint>
#include <optional>

// The login session's IdleHint as logind knows it (set by the desktop after its own idle
// delay). Plain Linux, nothing of ours.
namespace morrowlake::platform::logind {

struct IdleHint {
    bool idle = false;
    uint64_t sinceMicroseconds = 0;  // IdleSinceHint: when the hint last changed, µs since 1970
};

// None when there is no session or logind does not answer. Blocking.
std::optional<IdleHint> idleHint();

}  // namespace morrowlake::platform::logind
