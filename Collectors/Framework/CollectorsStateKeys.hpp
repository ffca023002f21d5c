#pragma once

#include "Core/Events/CollectorStateKeys.hpp"

namespace morrowlake {

// The collector-state catalogue with the two keys the collectors library adds to it.
struct CollectorsStateKeys : CollectorStateKeys {
    static constexpr const char* capturePausedUntil = "capture.paused_until";
    static constexpr const char* fileNoisyDirectories = "file.noisy";
};

}  // namespace morrowlake
