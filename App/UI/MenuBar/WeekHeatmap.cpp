#include "App/UI/MenuBar/WeekHeatmap.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "App/UI/Design/AccessibilityHidden.hpp"
#include "App/UI/Glance/GlanceGeometry.hpp"
#include "App/UI/Kit/TextStyle.hpp"
#include "App/UI/Support/HoverDetails.hpp"
#include "Core/Calendar/ActiveTimeFormatting.hpp"
#include "Core/Calendar/IntensityRamp.hpp"
#include "Core/Presentation/ActivityDetails.hpp"

namespace morrowlake {

using Cell = PopoverGlance::Cell;

HeatCell::Style HeatCell::style(const Cell& cell) {
    switch (cell.kind) {
        case Cell::Kind::future: return {{GlanceFill::Colour::primary, 0.08}, true};
        case Cell::Kind::unknown: return {{GlanceFill::Colour::primary, 0.03}, false};
        case Cell::Kind::quiet: return {{GlanceFill::Colour::primary, 0.06}, false};
        case Cell::Kind::step: break;
    }
    return {{GlanceFill::Colour::accent, IntensityRamp::opacity(cell.level)}, false};
}

void paintInnerBorder(QPainter& painter, const QRectF& rect, qreal radius, qreal width, const QColor& colour) {
    const qreal inset = width / 2;
    const QRectF inner = rect.adjusted(inset, inset, -inset, -inset);
    const qreal r = std::max<qreal>(0, radius - inset);
    painter.setPen(QPen(colour, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(inner, r, r);
}

void HeatCell::paint(QPainter& painter, const QRectF& rect, const Theme& theme) const {
    const Style drawn = style(cell);
    if (drawn.isOutline) {
        paintInnerBorder(painter, rect, radius, borderWidth, drawn.fill.resolved(theme));
        return;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(drawn.fill.resolved(theme));
    painter.drawRoundedRect(rect, radius, radius);
}

namespace {

// A row's cells, painted; the hover target of the row.
class WeekCellStack : public QWidget {
public:
    WeekCellStack(std::vector<Cell> cells, QWidget* parent) : QWidget(parent), cells_(std::move(cells)) {
        setAttribute(Qt::WA_TransparentForMouseEvents, false);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Theme theme = Theme::of(this);
        const std::vector<QRectF> rects = WeekHeatmap::cells(cells_.size(), width());
        const qreal top = (height() - WeekHeatmap::cellHeight) / 2;
        for (size_t index = 0; index < cells_.size(); ++index)
            HeatCell{cells_[index], WeekHeatmap::cellRadius}.paint(painter, rects[index].translated(0, top), theme);
    }

private:
    std::vector<Cell> cells_;
};

class WeekRowButton : public FlatButton {
public:
    WeekRowButton(const PopoverGlance::WeekRow& row, QWidget* parent)
        : FlatButton(parent),
          label_(QString::fromStdString(row.label)),
          total_(WeekHeatmap::total(row)),
          isToday_(row.isToday),
          stack_(new WeekCellStack(row.cells, this)) {
        setFocusPolicy(Qt::NoFocus);
        setEnabled(!row.isFuture);
        // The row is the one element; its cells speak only through the hover card.
        hideFromAccessibility(stack_);
        setAccessibleName(WeekHeatmap::accessibilityLabel(row));
        setAccessibleDescription(QString::fromLatin1(WeekHeatmap::rowHint));
        setFixedHeight(static_cast<int>(WeekHeatmap::rowHeight()));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QWidget* stack() const { return stack_; }
    QSize sizeHint() const override { return QSize(240, static_cast<int>(WeekHeatmap::rowHeight())); }

protected:
    void resizeEvent(QResizeEvent*) override { stack_->setGeometry(glanceCell(WeekHeatmap::cellStack(width(), height()))); }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QFont label = WeekHeatmap::labelFont(isToday_);
        painter.setFont(label);
        painter.setPen(Appearance::label(WeekHeatmap::labelColour(isToday_)));
        const QFontMetricsF labelMetrics(label);
        const qreal baseline = (height() - labelMetrics.ascent() - labelMetrics.descent()) / 2 + labelMetrics.ascent();
        painter.drawText(QPointF(0, baseline), label_);
        const QFont total = WeekHeatmap::totalFont();
        const QFontMetricsF totalMetrics(total);
        painter.setFont(total);
        painter.setPen(Appearance::label(Appearance::Label::secondary));
        painter.drawText(QPointF(width() - totalMetrics.horizontalAdvance(total_), baseline), total_);
    }

private:
    QString label_;
    QString total_;
    bool isToday_;
    QWidget* stack_;
};

class WeekAxis : public QWidget {
public:
    WeekAxis(std::vector<QString> labels, QWidget* parent) : QWidget(parent), labels_(std::move(labels)) {
        setFixedHeight(static_cast<int>(std::ceil(QFontMetricsF(WeekHeatmap::axisFont()).height())));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QFont font = WeekHeatmap::axisFont();
        const QFontMetricsF metrics(font);
        painter.setFont(font);
        painter.setPen(Appearance::label(Appearance::Label::tertiary));
        const QRectF stack = WeekHeatmap::cellStack(width(), height());
        const std::vector<QRectF> columns = WeekHeatmap::cells(labels_.size(), stack.width());
        const qreal baseline = (height() - metrics.ascent() - metrics.descent()) / 2 + metrics.ascent();
        for (size_t index = 0; index < labels_.size(); ++index)
            painter.drawText(QPointF(stack.left() + columns[index].left(), baseline), labels_[index]);
    }

private:
    std::vector<QString> labels_;
};

}  // namespace

WeekHeatmap::WeekHeatmap(PopoverGlance::Week week, std::function<void(const std::string&)> onOpenDay, QWidget* parent)
    : QWidget(parent), week_(std::move(week)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(static_cast<int>(rowSpacing));
    const std::vector<int> hours = week_.hours;
    for (const PopoverGlance::WeekRow& row : week_.rows) {
        auto* button = new WeekRowButton(row, this);
        connect(button, &QAbstractButton::clicked, this, [onOpenDay, key = row.dayKey] {
            if (onOpenDay) onOpenDay(key);
        });
        hoverDetails(button->stack(), QString::fromStdString(ActivityDetails::day(row.dayKey)),
                     [row, hours](QPointF location, QSizeF size) {
                         return pointerText(row, hours, location.x(), size.width());
                     });
        layout->addWidget(button);
        rows_.push_back(button);
        stacks_.push_back(button->stack());
    }
    auto* axis = new WeekAxis(axisLabels(week_.hours), this);
    hideFromAccessibility(axis);
    layout->addWidget(axis);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

int WeekHeatmap::pointerIndex(double x, double width, size_t count) {
    const double n = static_cast<double>(std::max<size_t>(count, 1));
    const double raw = std::isfinite(x) ? std::floor(x * n / std::max(width, 1.0)) : 0;
    return static_cast<int>(std::clamp(raw, 0.0, n - 1));
}

QString WeekHeatmap::pointerText(const PopoverGlance::WeekRow& row, const std::vector<int>& hours, double x,
                                 double width) {
    return QString::fromStdString(PopoverGlance::detail(row, pointerIndex(x, width, row.cells.size()), hours));
}

std::vector<QString> WeekHeatmap::axisLabels(const std::vector<int>& hours) {
    std::vector<QString> labels;
    labels.reserve(hours.size());
    for (int hour : hours)
        labels.push_back(hour % 3 == 1 ? QString::fromStdString(ActiveTimeFormatting::hourLabel(hour)) : QString());
    return labels;
}

QRectF WeekHeatmap::cellStack(qreal width, qreal rowHeight) {
    const qreal left = labelWidth + columnSpacing;
    return QRectF(left, 0, std::max<qreal>(0, width - left - columnSpacing - totalWidth), rowHeight);
}

std::vector<QRectF> WeekHeatmap::cells(size_t count, qreal stackWidth) {
    return glanceColumns(count, stackWidth, cellSpacing, 0, cellHeight);
}

QString WeekHeatmap::total(const PopoverGlance::WeekRow& row) {
    return row.isFuture ? QString() : QString::fromStdString(ActiveTimeFormatting::compact(row.minutes));
}

QString WeekHeatmap::accessibilityLabel(const PopoverGlance::WeekRow& row) {
    return QString::fromStdString(ActivityDetails::day(row.dayKey) + ", " + ActiveTimeFormatting::spoken(row.minutes));
}

QFont WeekHeatmap::labelFont(bool isToday) { return TextStyle::system(10, isToday ? QFont::Bold : QFont::Normal); }

Appearance::Label WeekHeatmap::labelColour(bool isToday) {
    return isToday ? Appearance::Label::primary : Appearance::Label::secondary;
}

QFont WeekHeatmap::totalFont() { return TextStyle::system(10, QFont::Normal, TextStyle::Variant::monospacedDigits); }

QFont WeekHeatmap::axisFont() { return TextStyle::system(9, QFont::Normal, TextStyle::Variant::monospacedDigits); }

qreal WeekHeatmap::rowHeight() {
    return std::max(cellHeight, std::ceil(QFontMetricsF(labelFont(true)).height()));
}

}  // namespace morrowlake
