#pragma once

namespace morrowlake {

// Ranges made of whole ISO weeks: one, four or thirteen.
enum class RangeMode { week, fourWeeks, quarter };

constexpr int weekCount(RangeMode mode) {
    switch (mode) {
        case RangeMode::week: return 1;
        case RangeMode::fourWeeks: return 4;
        case RangeMode::quarter: return 13;
    }
    return 1;
}

}  // namespace morrowlake
