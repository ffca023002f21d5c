#include "App/UI/Glance/GlanceBars.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "App/UI/Glance/GlanceGeometry.hpp"
#include "App/UI/Kit/TextStyle.hpp"
#include "App/UI/Support/HoverDetails.hpp"
#include "Core/Calendar/Calendar.hpp"
#include "Core/Presentation/ActivityDetails.hpp"
#include "Core/Presentation/TimelineAxis.hpp"

namespace morrowlake {

GlanceBars::GlanceBars(std::vector<RangeGlance::Bar> bars, qreal height, Detail detail, QWidget* parent)
    : GlanceCells(parent), bars_(std::move(bars)), height_(height), detail_(std::move(detail)) {
    for (const RangeGlance::Bar& bar : bars_) {
        auto* view = new QWidget(this);
        const QString spoken = text(bar);
        view->setAccessibleName(spoken);
        hoverDetails(view, spoken);
        addCell(view);
    }
}

bool GlanceBars::setBars(std::vector<RangeGlance::Bar> bars) {
    if (bars.size() != bars_.size()) return false;
    bars_ = std::move(bars);
    for (size_t index = 0; index < bars_.size(); ++index) {
        const QString spoken = text(bars_[index]);
        cellViews()[index]->setAccessibleName(spoken);
        hoverDetails(cellViews()[index], spoken);
    }
    update();
    return true;
}

qreal GlanceBars::spacing(size_t count) { return count < 15 ? 3 : 1.5; }

std::vector<QRectF> GlanceBars::columns(size_t count, qreal width, qreal height) {
    return glanceColumns(count, width, spacing(count), 0, height);
}

QRectF GlanceBars::bar(const QRectF& column, double fraction) {
    const double share = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    const qreal height = std::max(minimumBarHeight, column.height() * share);
    return QRectF(column.left(), column.bottom() - height, column.width(), height);
}

GlanceFill GlanceBars::fill(const RangeGlance::Bar& bar) {
    if (bar.minutes < 1) return {GlanceFill::Colour::primary, 0.08};
    if (bar.isCurrent) return {GlanceFill::Colour::accent, 1.0};
    if (!(bar.fraction > 0)) return {GlanceFill::Colour::accent, 0.45};
    return {GlanceFill::Colour::accent, 0.45 + 0.4 * std::min(bar.fraction, 1.0)};
}

std::vector<GlanceBars::Label> GlanceBars::labels(const std::vector<RangeGlance::Bar>& bars, qreal width, qreal height) {
    const bool everyMajor = std::all_of(bars.begin(), bars.end(), [](const RangeGlance::Bar& bar) { return bar.isMajor; });
    const std::vector<QRectF> row = glanceColumns(bars.size(), width, spacing(bars.size()), height + rowSpacing, labelRowHeight);
    std::vector<Label> result;
    for (size_t index = 0; index < bars.size(); ++index) {
        if (!bars[index].isMajor) continue;
        result.push_back(Label{index, row[index], everyMajor, bars[index].isCurrent});
    }
    return result;
}

QRectF GlanceBars::labelRect(const Label& label, qreal textWidth) {
    const qreal left = label.centred ? label.column.center().x() - textWidth / 2 : label.column.left();
    return QRectF(left, label.column.top(), textWidth, label.column.height());
}

QFont GlanceBars::labelFont(bool bold) { return TextStyle::system(labelPixelSize, bold ? QFont::Bold : QFont::Normal); }

QString GlanceBars::text(const RangeGlance::Bar& bar) const {
    return QString::fromStdString(detail_ ? detail_(bar) : ActivityDetails::activeBar(bar, Calendar::current()));
}

QSize GlanceBars::sizeHint() const {
    return QSize(static_cast<int>(bars_.size()) * 12, static_cast<int>(std::ceil(height_ + rowSpacing + labelRowHeight)));
}

std::vector<QRect> GlanceBars::cellGeometries() const {
    std::vector<QRect> made;
    for (const QRectF& column : columns(bars_.size(), width(), height_)) made.push_back(glanceCell(column));
    return made;
}

void GlanceBars::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme theme = Theme::of(this);
    const std::vector<QRectF> columns = GlanceBars::columns(bars_.size(), width(), height_);
    painter.setPen(Qt::NoPen);
    for (size_t index = 0; index < bars_.size(); ++index) {
        painter.setBrush(fill(bars_[index]).resolved(theme));
        painter.drawRoundedRect(bar(columns[index], bars_[index].fraction), cornerRadius, cornerRadius);
    }
    painter.setPen(Appearance::label(Appearance::Label::secondary));
    for (const Label& label : labels(bars_, width(), height_)) {
        const QFont font = labelFont(label.bold);
        const QFontMetricsF metrics(font);
        const QString text = QString::fromStdString(bars_[label.index].label);
        const QRectF place = labelRect(label, metrics.horizontalAdvance(text));
        painter.setFont(font);
        painter.drawText(QPointF(place.left(), place.top() + metrics.ascent()), text);
    }
}

}  // namespace morrowlake
