#include "App/UI/MenuBar/DayRibbon.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QStringList>

#include <algorithm>
#include <cmath>

#include "App/UI/Kit/TextStyle.hpp"
#include "App/UI/MenuBar/WeekHeatmap.hpp"
#include "App/UI/Support/HoverDetails.hpp"
#include "Core/Calendar/ActiveTimeFormatting.hpp"
#include "Core/Calendar/IntensityRamp.hpp"
#include "Core/Presentation/TimelineAxis.hpp"

namespace morrowlake {

namespace {

// The strip's columns only: a mark at the right edge, or the now line at the end, stays inside.
QRectF clippedToWidth(const QRectF& rect, qreal width) {
    const qreal left = std::clamp(rect.left(), 0.0, width);
    const qreal right = std::clamp(rect.right(), 0.0, width);
    return QRectF(left, rect.top(), right - left, rect.height());
}

QRectF markRect(double from, double to, const DayAxis& axis, qreal width, qreal height, qreal narrower) {
    const qreal markWidth = std::max(DayRibbon::minimumMarkWidth, width * axis.width(from, to) - narrower);
    return clippedToWidth(QRectF(width * DayRibbon::position(axis, from), 0, markWidth, height), width);
}

}  // namespace

DayRibbon::DayRibbon(PopoverGlance::Day day, qreal height, QWidget* parent)
    : GlanceCells(parent), day_(std::move(day)), height_(height), strip_(new QWidget(this)) {
    addCell(strip_);
    strip_->setAccessibleName(spoken(day_));
    const PopoverGlance::Day copy = day_;
    hoverDetails(strip_, QString::fromStdString(day_.title), [copy](QPointF location, QSizeF size) {
        return pointerText(copy, location.x(), size.width());
    });
}

double DayRibbon::position(const DayAxis& axis, double instant) {
    const double difference = static_cast<double>(axis.end - axis.start);
    const double span = difference < 2 ? 1 : difference;
    const double value = (instant - static_cast<double>(axis.start)) / span;
    return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0;
}

DayRibbon::Mark DayRibbon::shape(const PopoverGlance::Segment& segment, const DayAxis& axis, qreal width, qreal height) {
    const QRectF rect = markRect(static_cast<double>(segment.start), static_cast<double>(segment.end), axis, width, height, 0);
    if (segment.isAway) return {rect, awayBorder, true};
    return {rect, {GlanceFill::Colour::accent, IntensityRamp::opacity(3)}, false};
}

DayRibbon::Mark DayRibbon::shape(const PopoverGlance::HourBlock& block, const DayAxis& axis, qreal width, qreal height) {
    const QRectF rect = markRect(static_cast<double>(block.start), static_cast<double>(block.end), axis, width, height, 1);
    return {rect, {GlanceFill::Colour::accent, IntensityRamp::opacity(block.step)}, false};
}

QRectF DayRibbon::nowLine(int64_t now, const DayAxis& axis, qreal width, qreal height) {
    const QRectF line(width * position(axis, static_cast<double>(now)), -nowOverhang, nowWidth, height + 2 * nowOverhang);
    return clippedToWidth(line, width);
}

std::vector<int> DayRibbon::labelHours(const DayAxis& axis) {
    const std::vector<int> hours = axis.hours();
    std::vector<int> result;
    for (int hour : hours)
        if ((hour - hours.front()) % 2 == 0) result.push_back(hour);
    return result;
}

qreal DayRibbon::labelCentre(const DayAxis& axis, int hour, qreal width) {
    return width * position(axis, static_cast<double>(axis.dayStart) + hour * 3600.0);
}

qreal DayRibbon::labelLeft(const DayAxis& axis, int hour, qreal width, qreal labelWidth) {
    const qreal left = labelCentre(axis, hour, width) - labelWidth / 2;
    return std::max<qreal>(0, std::min(left, width - labelWidth));
}

QString DayRibbon::pointerText(const PopoverGlance::Day& day, double x, double width) {
    const double fraction = x / std::max(width, 1.0);
    const Calendar calendar = Calendar::current();
    if (const auto segment = day.segment(fraction)) return QString::fromStdString(PopoverGlance::detail(*segment, calendar));
    if (const auto block = day.block(fraction)) return QString::fromStdString(PopoverGlance::detail(*block, calendar));
    return QString::fromStdString(
        TimelinePointer::label(TimelinePointer::timestamp(fraction, day.axis.start, day.axis.end), calendar));
}

QString DayRibbon::spoken(const PopoverGlance::Day& day) {
    const Calendar calendar = Calendar::current();
    QStringList texts;
    for (const PopoverGlance::Segment& segment : day.segments)
        if (!segment.isAway) texts.append(QString::fromStdString(PopoverGlance::detail(segment, calendar)));
    for (const PopoverGlance::HourBlock& block : day.blocks)
        texts.append(QString::fromStdString(PopoverGlance::detail(block, calendar)));
    const QString title = QString::fromStdString(day.title);
    if (texts.isEmpty()) return title + qtText(": no time at the computer");
    return title + QStringLiteral(": ") + texts.join(QStringLiteral("; "));
}

QFont DayRibbon::labelFont() { return TextStyle::system(9, QFont::Normal, TextStyle::Variant::monospacedDigits); }

QSize DayRibbon::sizeHint() const {
    return QSize(240, static_cast<int>(std::ceil(nowOverhang + height_ + spacing + labelRowHeight)));
}

std::vector<QRect> DayRibbon::cellGeometries() const {
    return {QRect(0, static_cast<int>(nowOverhang), width(), static_cast<int>(std::ceil(height_)))};
}

void DayRibbon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme theme = Theme::of(this);
    const qreal width = this->width();
    painter.translate(0, nowOverhang);
    painter.setPen(Qt::NoPen);
    painter.setBrush(track.resolved(theme));
    painter.drawRoundedRect(QRectF(0, 0, width, height_), trackRadius, trackRadius);
    auto draw = [&](const Mark& mark) {
        if (mark.rect.width() <= 0) return;
        if (mark.isOutline) {
            paintInnerBorder(painter, mark.rect, markRadius, 1, mark.fill.resolved(theme));
            painter.setPen(Qt::NoPen);
            return;
        }
        painter.setBrush(mark.fill.resolved(theme));
        painter.drawRoundedRect(mark.rect, markRadius, markRadius);
    };
    for (const PopoverGlance::Segment& segment : day_.segments) draw(shape(segment, day_.axis, width, height_));
    for (const PopoverGlance::HourBlock& block : day_.blocks) draw(shape(block, day_.axis, width, height_));
    if (day_.now) {
        painter.setBrush(nowFill.resolved(theme));
        painter.drawRect(nowLine(*day_.now, day_.axis, width, height_));
    }
    const QFont font = labelFont();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(Appearance::label(Appearance::Label::tertiary));
    const qreal top = height_ + spacing;
    const qreal baseline = top + (labelRowHeight - metrics.ascent() - metrics.descent()) / 2 + metrics.ascent();
    for (int hour : labelHours(day_.axis)) {
        const QString text = QString::fromStdString(ActiveTimeFormatting::hourLabel(hour));
        painter.drawText(QPointF(labelLeft(day_.axis, hour, width, metrics.horizontalAdvance(text)), baseline), text);
    }
}

}  // namespace morrowlake
