#pragma once

#include <QRect>
#include <QRectF>

#include <cmath>
#include <vector>

#include "Core/Presentation/TimelineAxis.hpp"

namespace morrowlake {

// `count` equal columns across `width`, `spacing` apart, from `top` and `height` high.
inline std::vector<QRectF> glanceColumns(size_t count, qreal width, qreal spacing, qreal top, qreal height) {
    const TimelineRowLayout row{static_cast<int64_t>(count), width, spacing};
    std::vector<QRectF> result;
    result.reserve(count);
    for (size_t index = 0; index < count; ++index)
        result.emplace_back(row.origin(static_cast<int64_t>(index)), top, row.cellWidth(), height);
    return result;
}

// The whole pixels of a column's own view: neighbours never overlap, so each pixel belongs to
// one target.
inline QRect glanceCell(const QRectF& column) {
    const int left = static_cast<int>(std::lround(column.left()));
    const int right = static_cast<int>(std::lround(column.right()));
    const int top = static_cast<int>(std::lround(column.top()));
    const int bottom = static_cast<int>(std::lround(column.bottom()));
    return QRect(left, top, std::max(right - left, 1), std::max(bottom - top, 1));
}

}  // namespace morrowlake
