#include "Core/Presentation/GridMetrics.hpp"

#include <algorithm>
#include <cmath>

namespace morrowlake {

GridMetrics::Bounds GridMetrics::bounds(RangeMode mode) {
    switch (mode) {
        case RangeMode::week: return {24, 44, 4, 0, 220};
        case RangeMode::fourWeeks: return {8, 22, 2, 8, 168};
        case RangeMode::quarter: return {16, 40, 4, 0, 200};
    }
    return {24, 44, 4, 0, 220};
}

GridMetrics::Bounds GridMetrics::placesBounds(RangeMode mode) {
    Bounds result = bounds(mode);
    switch (mode) {
        case RangeMode::week:
            result.rowHeader = 280;
            result.maximum = std::min(36.0, result.maximum);
            break;
        case RangeMode::fourWeeks: result.rowHeader = 228; break;
        case RangeMode::quarter: result.rowHeader = 260; break;
    }
    return result;
}

GridMetrics::Metrics GridMetrics::metrics(RangeMode mode, int columns, int weekBreaks, double available,
                                          const std::optional<Bounds>& given) {
    const Bounds b = given.value_or(bounds(mode));
    if (columns < 1) return {b.minimum, b.gap, b.groupGap, b.rowHeader, minimumRowHeight, b.rowHeader};
    double breaks = std::max(weekBreaks, 0);
    double inner = available - b.rowHeader;
    double raw = (inner - b.groupGap * breaks) / columns - b.gap;
    // fmax/fmin rather than max/min: a NaN width gives the minimum cell, not NaN.
    double cell = 2 * std::floor(raw / 2);
    cell = std::fmin(std::fmax(cell, b.minimum), b.maximum);
    double used = b.groupGap * breaks + (b.gap + cell) * columns;
    double spare = inner - used;
    double rowHeader = b.rowHeader + std::fmin(std::fmax(spare, 0.0), maximumHeaderBonus);
    return {cell, b.gap, b.groupGap, rowHeader, std::max(cell, minimumRowHeight), used + rowHeader};
}

GridMetrics::Metrics GridMetrics::placesMetrics(RangeMode mode, int columns, int weekBreaks, double available) {
    return metrics(mode, columns, weekBreaks, available, placesBounds(mode));
}

bool GridMetrics::showsGlanceBeside(double width) { return width >= sideBySideMinimumWidth; }

}  // namespace morrowlake
