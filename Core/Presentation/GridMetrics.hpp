#pragma once

#include <optional>

#include "Core/Calendar/RangeMode.hpp"

namespace morrowlake {

// Sizes the range grids (cells, gaps, row header) for the width the window gives them.
struct GridMetrics {
    // The sizing limits of one range mode, in points.
    struct Bounds {
        double minimum = 0;
        double maximum = 0;
        double gap = 0;        // after every cell, the last one included
        double groupGap = 0;   // once per break between week groups
        double rowHeader = 0;  // base width of the row header

        bool operator==(const Bounds&) const = default;
    };

    struct Metrics {
        double cell = 0;
        double gap = 0;
        double groupGap = 0;
        double rowHeader = 0;  // after the spare width was added
        double rowHeight = 0;
        double contentWidth = 0;

        double pitch() const { return cell + gap; }
        bool operator==(const Metrics&) const = default;
    };

    static constexpr double minimumRowHeight = 32;
    static constexpr double maximumHeaderBonus = 72;
    static constexpr double glanceWidth = 300;
    static constexpr double sideBySideMinimumWidth = 820;

    static Bounds bounds(RangeMode mode);
    // The places grid's wider header and, for a week, smaller cells.
    static Bounds placesBounds(RangeMode mode);
    // With `bounds(mode)` unless other bounds are given. A negative break count counts as 0.
    static Metrics metrics(RangeMode mode, int columns, int weekBreaks, double available,
                           const std::optional<Bounds>& bounds = std::nullopt);
    static Metrics placesMetrics(RangeMode mode, int columns, int weekBreaks, double available);
    static bool showsGlanceBeside(double width);
};

}  // namespace morrowlake
