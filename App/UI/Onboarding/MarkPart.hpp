#pragma once

#include <QPainterPath>
#include <QRectF>

namespace morrowlake {

// One of the two shapes of the application's mark, drawn on a grid of 16 units whose unit is
// the shorter side of the rectangle over 16: a rectangle that is not square gets an undistorted
// drawing in its top-left corner.
struct MarkPart {
    enum class Part { ceiling, drop };

    // The grid's drop: a circular bottom around `dropCentre`, a blunted tip at `dropTip`.
    static constexpr qreal gridUnits = 16;
    static constexpr QPointF dropCentre{6.6, 13.7};
    static constexpr QPointF dropTip{6.6, 11.5};
    static constexpr qreal dropRadius = 1.8;
    static constexpr qreal tipRadius = 0.3;

    Part part;

    // The closed outline of the part inside `rect`, for the non-zero fill rule.
    QPainterPath path(const QRectF& rect) const;
};

}  // namespace morrowlake
