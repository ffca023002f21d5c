#include "App/UI/Onboarding/MarkPart.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace morrowlake {

namespace {

// Qt's arcs take degrees counter-clockwise on screen; the grid's angles run from +x towards +y
// with y pointing down, so each one changes sign.
qreal qtDegrees(qreal radians) { return -radians * 180 / std::numbers::pi; }

QRectF circleRect(QPointF centre, qreal radius) {
    return {centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius};
}

QPointF onCircle(QPointF centre, qreal radius, qreal angle) {
    return centre + QPointF(radius * std::cos(angle), radius * std::sin(angle));
}

QPainterPath ceiling(const auto& at) {
    struct Curve {
        QPointF end, control;
    };
    static constexpr std::array<Curve, 8> curves = {{
        {{14.9, 1.3}, {14.9, 0.5}},
        {{11.9, 6.7}, {12.6, 3.4}},
        {{11.3, 6.6}, {11.6, 7.0}},
        {{9.1, 3.2}, {10.4, 3.3}},
        {{6.9, 10.3}, {7.4, 5.6}},
        {{6.3, 10.3}, {6.6, 10.8}},
        {{1.1, 1.3}, {3.2, 3.6}},
        {{1.6, 0.5}, {1.1, 0.5}},
    }};
    QPainterPath path;
    path.moveTo(at(QPointF(1.6, 0.5)));
    path.lineTo(at(QPointF(14.4, 0.5)));
    for (const Curve& curve : curves) path.quadTo(at(curve.control), at(curve.end));
    path.closeSubpath();
    return path;
}

// The bottom arc from the upper right tangent point under the circle to the upper left one,
// then the left flank into a fillet at the tip whose second tangent runs back to the arc's
// start; closing draws the right flank. Qt has no tangent arc, so the fillet comes from the
// two tangents: its centre lies on the tip's bisector.
QPainterPath drop(const auto& at, qreal unit) {
    const QPointF centre = MarkPart::dropCentre;
    const QPointF tip = MarkPart::dropTip;
    const qreal radius = MarkPart::dropRadius;
    const qreal theta = std::acos(radius / (centre.y() - tip.y()));
    const qreal start = theta - std::numbers::pi / 2;
    const qreal sweep = 2 * std::numbers::pi - 2 * theta;
    const QPointF arcStart = onCircle(centre, radius, start);
    const QPointF arcEnd = onCircle(centre, radius, start + sweep);

    QPainterPath path;
    const QRectF bottom(at(circleRect(centre, radius).topLeft()), QSizeF(2 * radius * unit, 2 * radius * unit));
    path.arcMoveTo(bottom, qtDegrees(start));
    path.arcTo(bottom, qtDegrees(start), qtDegrees(sweep));

    // The fillet between the line arcEnd→tip and the line tip→arcStart.
    auto unitVector = [](QPointF v) { return v / std::hypot(v.x(), v.y()); };
    const QPointF toIncoming = unitVector(arcEnd - tip);
    const QPointF toOutgoing = unitVector(arcStart - tip);
    const qreal cosine = std::clamp(QPointF::dotProduct(toIncoming, toOutgoing), -1.0, 1.0);
    const qreal half = std::acos(cosine) / 2;
    const qreal fillet = MarkPart::tipRadius;
    const qreal along = fillet / std::tan(half);
    const QPointF first = tip + toIncoming * along;
    const QPointF second = tip + toOutgoing * along;
    const QPointF filletCentre = tip + unitVector(toIncoming + toOutgoing) * (fillet / std::sin(half));
    const qreal from = std::atan2(first.y() - filletCentre.y(), first.x() - filletCentre.x());
    qreal to = std::atan2(second.y() - filletCentre.y(), second.x() - filletCentre.x());
    // The short way round, over the tip.
    qreal turn = to - from;
    if (turn > std::numbers::pi) turn -= 2 * std::numbers::pi;
    if (turn < -std::numbers::pi) turn += 2 * std::numbers::pi;
    path.lineTo(at(first));
    const QRectF round(at(circleRect(filletCentre, fillet).topLeft()), QSizeF(2 * fillet * unit, 2 * fillet * unit));
    path.arcTo(round, qtDegrees(from), qtDegrees(turn));
    path.closeSubpath();
    return path;
}

}  // namespace

QPainterPath MarkPart::path(const QRectF& rect) const {
    const qreal unit = std::min(rect.width(), rect.height()) / gridUnits;
    auto at = [&rect, unit](QPointF grid) { return QPointF(rect.x() + grid.x() * unit, rect.y() + grid.y() * unit); };
    QPainterPath made = part == Part::ceiling ? ceiling(at) : drop(at, unit);
    made.setFillRule(Qt::WindingFill);
    return made;
}

}  // namespace morrowlake
