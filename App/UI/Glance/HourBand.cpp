#include "App/UI/Glance/HourBand.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "App/UI/Glance/GlanceGeometry.hpp"
#include "App/UI/Kit/TextStyle.hpp"
#include "App/UI/Support/HoverDetails.hpp"
#include "Core/Calendar/ActiveTimeFormatting.hpp"
#include "Core/Calendar/IntensityRamp.hpp"
#include "Core/Presentation/ActivityDetails.hpp"
#include "Core/Presentation/TimelineAxis.hpp"

namespace morrowlake {

HourBand::HourBand(std::vector<int64_t> minutesByHour, qreal height, const QString& period, QWidget* parent)
    : GlanceCells(parent), minutesByHour_(std::move(minutesByHour)), height_(height) {
    for (int hour = 0; hour < hours; ++hour) addCell(new QWidget(this));
    describeCells(period);
}

void HourBand::setMinutes(std::vector<int64_t> minutesByHour, const QString& period) {
    minutesByHour_ = std::move(minutesByHour);
    describeCells(period);
    update();
}

void HourBand::describeCells(const QString& period) {
    const std::string periodText = period.toStdString();
    for (int hour = 0; hour < hours; ++hour) {
        QWidget* view = cellViews()[static_cast<size_t>(hour)];
        const int64_t count = minutes(minutesByHour_, hour);
        view->setAccessibleName(accessibilityLabel(hour, count));
        hoverDetails(view, QString::fromStdString(ActivityDetails::hour(hour, count, periodText)),
                     [hour](QPointF location, QSizeF size) {
                         const double fraction = location.x() / std::max<qreal>(size.width(), 1);
                         return QString::fromStdString(TimelinePointer::hourLabel(hour, fraction));
                     });
    }
}

int64_t HourBand::minutes(const std::vector<int64_t>& minutesByHour, int hour) {
    if (hour < 0 || static_cast<size_t>(hour) >= minutesByHour.size()) return 0;
    return minutesByHour[static_cast<size_t>(hour)];
}

std::optional<int> HourBand::step(const std::vector<int64_t>& minutesByHour, int hour) {
    const int64_t peak = minutesByHour.empty() ? 0 : *std::max_element(minutesByHour.begin(), minutesByHour.end());
    return IntensityRamp::step(static_cast<double>(minutes(minutesByHour, hour)), peak < 2 ? 1.0 : static_cast<double>(peak));
}

GlanceFill HourBand::fill(const std::vector<int64_t>& minutesByHour, int hour) {
    const std::optional<int> found = step(minutesByHour, hour);
    if (!found) return empty;
    return {GlanceFill::Colour::accent, IntensityRamp::opacity(*found)};
}

std::vector<QRectF> HourBand::cells(qreal width, qreal height) { return glanceColumns(hours, width, spacing, 0, height); }

std::vector<QRectF> HourBand::labelColumns(qreal width, qreal height) {
    return glanceColumns(labelHours.size(), width, spacing, height + rowSpacing, labelRowHeight());
}

QFont HourBand::labelFont() { return TextStyle::system(labelPixelSize); }

qreal HourBand::labelRowHeight() { return std::ceil(QFontMetricsF(labelFont()).height()); }

QString HourBand::accessibilityLabel(int hour, int64_t minutes) {
    return QString::fromStdString(ActiveTimeFormatting::hourRangeLabel(hour) + ", " + ActiveTimeFormatting::spoken(minutes));
}

QSize HourBand::sizeHint() const {
    return QSize(hours * 8, static_cast<int>(std::ceil(height_ + rowSpacing + labelRowHeight())));
}

std::vector<QRect> HourBand::cellGeometries() const {
    std::vector<QRect> made;
    for (const QRectF& cell : cells(width(), height_)) made.push_back(glanceCell(cell));
    return made;
}

void HourBand::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme theme = Theme::of(this);
    const std::vector<QRectF> cells = HourBand::cells(width(), height_);
    painter.setPen(Qt::NoPen);
    for (int hour = 0; hour < hours; ++hour) {
        painter.setBrush(fill(minutesByHour_, hour).resolved(theme));
        painter.drawRoundedRect(cells[static_cast<size_t>(hour)], cornerRadius, cornerRadius);
    }
    const QFont font = labelFont();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(Appearance::label(Appearance::Label::secondary));
    const std::vector<QRectF> columns = labelColumns(width(), height_);
    for (size_t index = 0; index < labelHours.size(); ++index) {
        const QRectF& column = columns[index];
        painter.drawText(QPointF(column.left(), column.top() + metrics.ascent()),
                         QString::fromStdString(ActiveTimeFormatting::hourLabel(labelHours[index])));
    }
}

}  // namespace morrowlake
