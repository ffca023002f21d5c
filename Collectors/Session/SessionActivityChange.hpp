#pragma once

#include "Core/Foundation/Clock.hpp"

namespace morrowlake {

// One presence boundary: the user is present (or not) from `at` on.
struct SessionActivityChange {
    bool active = false;
    Instant at{};

    bool operator==(const SessionActivityChange&) const = default;
};

}  // namespace morrowlake
