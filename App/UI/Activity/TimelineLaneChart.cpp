#include "App/UI/Activity/TimelineLaneChart.hpp"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QImage>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <array>
#include <map>
#include <utility>
#include <cmath>
#include <mutex>

#include "App/UI/Design/Theme.hpp"
#include "App/UI/Glance/GlanceFill.hpp"
#include "App/UI/Kit/Appearance.hpp"
#include "Core/Calendar/IntensityRamp.hpp"
#include "App/UI/Kit/TextStyle.hpp"

namespace morrowlake {

// Geometry.

qreal TimelineLaneGeometry::unclampedCellWidth() const {
    const qreal n = static_cast<qreal>(count);
    return (width - gap * std::max<qreal>(n - 1, 0)) / std::max<qreal>(n, 1);
}

qreal TimelineLaneGeometry::cellWidth() const { return std::max<qreal>(unclampedCellWidth(), 0); }

QRectF TimelineLaneGeometry::cell(std::size_t index, qreal chartHeight) const {
    return QRectF(layout().origin(static_cast<int64_t>(index)), 0, cellWidth(), chartHeight);
}

std::optional<std::size_t> TimelineLaneGeometry::index(qreal x) const {
    const std::optional<int64_t> found = layout().index(x);
    if (!found) return std::nullopt;
    return static_cast<std::size_t>(*found);
}

std::optional<QRectF> TimelineLaneGeometry::bar(std::size_t index, const TimelineScale::Bin& bin,
                                                const ActivityTimeline::Interval& interval, qreal chartHeight) const {
    // An empty bin has no scale to place a bar on.
    const double span = static_cast<double>(bin.end - bin.start);
    if (!(span > 0)) return std::nullopt;
    const qreal w = cellWidth();
    const qreal raw = unclampedCellWidth();
    const qreal offset = w * static_cast<double>(interval.start - bin.start) / span;
    const qreal length =
        raw < 0 ? minimumBar : std::max<qreal>(raw * static_cast<double>(interval.end - interval.start) / span, minimumBar);
    const qreal x = cell(index, chartHeight).left() + std::min(offset, std::max<qreal>(w - minimumBar, 0));
    const qreal barWidth = std::min(std::max<qreal>(w - offset, 0), length);
    if (!(barWidth > 0)) return std::nullopt;
    return QRectF(x, barInset, barWidth, chartHeight - 2 * barInset);
}

QLineF TimelineLaneGeometry::slash(std::size_t index, qreal chartHeight) const {
    const QRectF rect = cell(index, chartHeight);
    return QLineF(rect.left() + slashInset, chartHeight - slashInset, rect.left() + rect.width() - slashInset, slashInset);
}

// The synthetic buttons of the cells.

namespace {

class LaneCellAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    LaneCellAccessible(const TimelineLaneChart* chart, std::size_t index)
        : chart_(const_cast<TimelineLaneChart*>(chart)), index_(index) {}

    std::size_t index() const { return index_; }
    const TimelineLaneChart* chart() const { return chart_; }

    bool isValid() const override { return chart_ && index_ < chart_->inputs().lane.cells.size(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return chart_ ? chart_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return chart_ ? QAccessible::queryAccessibleInterface(chart_) : nullptr; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text kind) const override {
        if (!isValid()) return {};
        switch (kind) {
            case QAccessible::Name: return TimelineLaneChart::cellLabel(chart_->inputs(), index_);
            case QAccessible::Description: return TimelineLaneChart::cellHint(chart_->inputs(), index_);
            default: return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid()) return {};
        const QRectF cell = chart_->geometry().cell(index_, chart_->height());
        return QRect(chart_->mapToGlobal(cell.topLeft().toPoint()), cell.size().toSize());
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        // A cell shows only while its chart does: a page behind another is not read out.
        state.invisible = !chart_->isVisible();
        state.selectable = true;
        const std::optional<int64_t>& selected = chart_->inputs().selectedBin;
        state.selected = selected && *selected == chart_->inputs().lane.cells[index_].bin.start;
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override {
        if (action != pressAction() || !isValid()) return;
        const TimelineLaneChart::Inputs& inputs = chart_->inputs();
        if (inputs.select) inputs.select(inputs.lane.cells[index_].bin.start);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<TimelineLaneChart> chart_;
    std::size_t index_;
};

class LaneChartAccessible final : public QAccessibleWidget {
public:
    explicit LaneChartAccessible(TimelineLaneChart* chart) : QAccessibleWidget(chart, QAccessible::Grouping) {}

    TimelineLaneChart* chart() const { return static_cast<TimelineLaneChart*>(widget()); }

    int childCount() const override { return static_cast<int>(chart()->inputs().lane.cells.size()); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) return nullptr;
        return chart()->accessibleCell(static_cast<std::size_t>(index));
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (int index = 0; index < childCount(); ++index)
            if (chart()->accessibleCell(static_cast<std::size_t>(index)) == child) return index;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint local = chart()->mapFromGlobal(QPoint(x, y));
        const std::optional<std::size_t> index = chart()->geometry().index(local.x());
        return index ? chart()->accessibleCell(*index) : nullptr;
    }
    QString text(QAccessible::Text kind) const override {
        switch (kind) {
            case QAccessible::Name: return TimelineLaneChart::accessibilityLabel(chart()->inputs());
            case QAccessible::Value: return TimelineLaneChart::accessibilityValue(chart()->inputs());
            case QAccessible::Description: return QString::fromUtf8(TimelineLaneChart::hint);
            default: return QAccessibleWidget::text(kind);
        }
    }
};

QAccessibleInterface* laneChartInterface(const QString&, QObject* object) {
    auto* chart = qobject_cast<TimelineLaneChart*>(object);
    return chart ? new LaneChartAccessible(chart) : nullptr;
}


const ActivityTimelinePresentation::Cell* formattedCell(const TimelineLaneChart::Inputs& inputs, std::size_t index) {
    if (!inputs.formatted || index >= inputs.lane.cells.size()) return nullptr;
    auto found = inputs.formatted->cells.find(inputs.lane.cells[index].bin.start);
    return found == inputs.formatted->cells.end() ? nullptr : &found->second;
}

}  // namespace

// The chart.

TimelineLaneChart::TimelineLaneChart(Inputs inputs, QWidget* parent) : QWidget(parent), inputs_(std::move(inputs)) {
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(laneChartInterface); });
    // Taken by the chart itself on a click that hits a cell, so a click in a gap takes nothing.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(static_cast<int>(TimelineLaneGeometry::height));
    hoverDetails(this, laneText(inputs_), [this](QPointF location, QSizeF size) { return hoverHit(inputs_, location, size); });
    followSelection();
    applyAccessibility();
}

TimelineLaneChart::~TimelineLaneChart() { dropAccessibleCells(); }

void TimelineLaneChart::setInputs(Inputs inputs) {
    dropAccessibleCells();
    const bool moved = inputs.selectedBin != inputs_.selectedBin;
    inputs_ = std::move(inputs);
    if (HoverDetailsTarget* target = HoverDetailsTarget::of(this)) target->setText(laneText(inputs_));
    // Only a new selection moves the keyboard: new cells under the same one keep its index,
    // which the keys clamp.
    if (moved) followSelection();
    applyAccessibility();
    update();
}

void TimelineLaneChart::setSelectedBin(std::optional<int64_t> bin) {
    if (inputs_.selectedBin == bin) return;
    inputs_.selectedBin = bin;
    followSelection();
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, accessibilityValue(inputs_));
        QAccessible::updateAccessibility(&event);
    }
    update();
}

void TimelineLaneChart::followSelection() { keyboardIndex_ = followingIndex(inputs_.lane, inputs_.selectedBin); }

void TimelineLaneChart::applyAccessibility() {
    setObjectName(QStringLiteral("timeline-") + qtText(inputs_.lane.id));
}

void TimelineLaneChart::dropAccessibleCells() {
    for (QAccessible::Id id : cellInterfaces_) QAccessible::deleteAccessibleInterface(id);
    cellInterfaces_.clear();
}

QAccessibleInterface* TimelineLaneChart::accessibleCell(std::size_t index) const {
    const std::size_t count = inputs_.lane.cells.size();
    if (index >= count) return nullptr;
    if (cellInterfaces_.size() != count) {
        for (QAccessible::Id id : cellInterfaces_) QAccessible::deleteAccessibleInterface(id);
        cellInterfaces_.clear();
        cellInterfaces_.reserve(count);
        for (std::size_t cell = 0; cell < count; ++cell)
            cellInterfaces_.push_back(QAccessible::registerAccessibleInterface(new LaneCellAccessible(this, cell)));
    }
    return QAccessible::accessibleInterface(cellInterfaces_[index]);
}

std::size_t TimelineLaneChart::followingIndex(const ActivityTimeline::Lane& lane, std::optional<int64_t> bin) {
    if (!bin) return 0;
    for (std::size_t index = 0; index < lane.cells.size(); ++index)
        if (lane.cells[index].bin.start == *bin) return index;
    return 0;
}

void TimelineLaneChart::setKeyboardIndex(std::size_t index) {
    const std::size_t count = inputs_.lane.cells.size();
    keyboardIndex_ = count == 0 ? 0 : std::min(index, count - 1);
    update();
}

TimelineLaneChart::KeyResult TimelineLaneChart::moveKeyboardBin(int delta) {
    const std::size_t count = inputs_.lane.cells.size();
    if (count == 0) return KeyResult::ignored;
    const int64_t moved = static_cast<int64_t>(keyboardIndex_) + delta;
    keyboardIndex_ = static_cast<std::size_t>(std::clamp<int64_t>(moved, 0, static_cast<int64_t>(count) - 1));
    if (inputs_.select) inputs_.select(inputs_.lane.cells[keyboardIndex_].bin.start);
    return KeyResult::handled;
}

TimelineLaneChart::KeyResult TimelineLaneChart::activateKeyboardBin() {
    const std::size_t count = inputs_.lane.cells.size();
    if (count == 0) return KeyResult::ignored;
    const std::size_t index = std::min(keyboardIndex_, count - 1);
    if (inputs_.select) inputs_.select(inputs_.lane.cells[index].bin.start);
    return KeyResult::handled;
}

void TimelineLaneChart::click(qreal x) {
    const std::optional<std::size_t> index = geometry().index(x);
    if (!index) return;
    setFocus(Qt::MouseFocusReason);
    keyboardIndex_ = *index;
    if (inputs_.select) inputs_.select(inputs_.lane.cells[*index].bin.start);
}

void TimelineLaneChart::keyPressEvent(QKeyEvent* event) {
    KeyResult result = KeyResult::ignored;
    switch (event->key()) {
        case Qt::Key_Left: result = moveKeyboardBin(-1); break;
        case Qt::Key_Right: result = moveKeyboardBin(+1); break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space: result = activateKeyboardBin(); break;
        default: break;
    }
    if (result == KeyResult::handled) {
        event->accept();
    } else {
        // On to the parent: the page takes Escape.
        event->ignore();
    }
}

void TimelineLaneChart::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    click(event->position().x());
    event->accept();
}

std::optional<HoverDetailsHit> TimelineLaneChart::hoverHit(const Inputs& inputs, QPointF location, QSizeF size,
                                                           const Calendar& calendar) {
    const TimelineLaneGeometry geometry{inputs.lane.cells.size(), size.width()};
    const std::optional<std::size_t> index = geometry.index(location.x());
    if (!index) return std::nullopt;
    const ActivityTimeline::Cell& cell = inputs.lane.cells[*index];
    const ActivityTimelinePresentation::Cell* texts = formattedCell(inputs, *index);
    QString text = texts ? qtText(texts->details) : qtText(inputs.lane.label);
    const QRectF source = geometry.cell(*index, size.height());
    if (inputs.swimlane) {
        const qreal localX = location.x() - source.left();
        const double fraction = localX / std::max<qreal>(geometry.unclampedCellWidth(), 1);
        const int64_t instant = TimelinePointer::timestamp(fraction, cell.bin.start, cell.bin.end);
        text = qtText(TimelinePointer::label(instant, calendar)) + QLatin1Char('\n') + text;
    }
    return HoverDetailsHit{text, source};
}

QString TimelineLaneChart::laneText(const Inputs& inputs) {
    return inputs.formatted ? qtText(inputs.formatted->lane.details) : qtText(inputs.lane.label);
}

QString TimelineLaneChart::accessibilityLabel(const Inputs& inputs) {
    return qtText(inputs.lane.label) + QStringLiteral(" timeline");
}

QString TimelineLaneChart::accessibilityValue(const Inputs& inputs) {
    if (inputs.selectedBin && inputs.formatted) {
        auto found = inputs.formatted->cells.find(*inputs.selectedBin);
        if (found != inputs.formatted->cells.end()) return qtText(found->second.accessibility);
    }
    return QString::fromUtf8(noSelectionValue);
}

QString TimelineLaneChart::cellLabel(const Inputs& inputs, std::size_t index) {
    const ActivityTimelinePresentation::Cell* texts = formattedCell(inputs, index);
    return texts ? qtText(texts->accessibility) : qtText(inputs.lane.label);
}

QString TimelineLaneChart::cellHint(const Inputs& inputs, std::size_t index) {
    const ActivityTimelinePresentation::Cell* texts = formattedCell(inputs, index);
    return texts ? qtText(texts->details) : QString();
}

QString TimelineLaneChart::cellIdentifier(const ActivityTimeline::Lane& lane, std::size_t index) {
    return QStringLiteral("timeline-bin-") + qtText(lane.id) + QLatin1Char('-') +
           QString::number(lane.cells[index].bin.start);
}

QString TimelineLaneChart::accessibilityIdentifier(const QAccessibleInterface* interface) {
    if (!interface) return {};
    if (const auto* cell = dynamic_cast<const LaneCellAccessible*>(interface)) {
        if (!cell->isValid()) return {};
        return cellIdentifier(cell->chart()->inputs().lane, cell->index());
    }
    return interface->object() ? interface->object()->objectName() : QString();
}

namespace {

// Source-over of two colours, as if `top` were drawn over `bottom`.
QColor over(const QColor& top, const QColor& bottom) {
    const float a1 = top.alphaF(), a0 = bottom.alphaF();
    const float alpha = a1 + a0 * (1 - a1);
    if (alpha <= 0) return QColor(0, 0, 0, 0);
    const auto mix = [&](float c1, float c0) { return (c1 * a1 + c0 * a0 * (1 - a1)) / alpha; };
    return QColor::fromRgbF(mix(top.redF(), bottom.redF()), mix(top.greenF(), bottom.greenF()),
                            mix(top.blueF(), bottom.blueF()), alpha);
}

// One rounded rectangle at whole device pixels, rasterized once and recoloured per colour, so a
// lane's many equal shapes cost a blit each instead of an antialiased fill each. Lives for one
// paint.
class RoundedStamp {
public:
    RoundedStamp(QSize pixels, qreal radiusPixels, qreal ratio) : ratio_(ratio) {
        mask_ = QImage(pixels.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        mask_.fill(Qt::transparent);
        QPainter painter(&mask_);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(QRectF(QPointF(), QSizeF(pixels)), radiusPixels, radiusPixels);
    }

    const QImage& in(const QColor& colour) {
        const QRgba64 key = colour.rgba64();
        for (const auto& [made, image] : coloured_)
            if (made == key) return image;
        QImage image = mask_.copy();
        {
            QPainter painter(&image);
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            painter.fillRect(image.rect(), colour);
        }
        image.setDevicePixelRatio(ratio_);
        coloured_.emplace_back(key, std::move(image));
        return coloured_.back().second;
    }
    int width() const { return mask_.width(); }
    int height() const { return mask_.height(); }

private:
    qreal ratio_;
    QImage mask_;
    std::vector<std::pair<QRgba64, QImage>> coloured_;
};

qreal devicePixels(const QPainter& painter) {
    const QPaintDevice* device = painter.device();
    const qreal ratio = device ? device->devicePixelRatioF() : 1;
    return ratio > 0 ? ratio : 1;
}

}  // namespace

void TimelineLaneChart::paint(QPainter& painter, const Inputs& inputs, const Theme& theme, qreal width, qreal height) {
    const TimelineLaneGeometry geometry{inputs.lane.cells.size(), width};
    const QColor background = GlanceFill{GlanceFill::Colour::primary, 0.05}.resolved(theme);
    const QColor accent = theme.accent.sRGB();
    QColor slash = Appearance::label(Appearance::Label::secondary);
    slash.setAlphaF(slash.alphaF() * 0.3f);
    const QPen slashPen(slash, 1);
    const QPen selectionPen(Appearance::label(Appearance::Label::primary), 2);
    const qreal radius = TimelineLaneGeometry::cornerRadius;
    const qreal ratio = devicePixels(painter);
    const auto snap = [ratio](qreal x) { return std::round(x * ratio) / ratio; };

    // A cell's background and its intensity step are one shape in their composed colour.
    RoundedStamp cells(QSize(static_cast<int>(std::lround(geometry.cellWidth() * ratio)),
                             static_cast<int>(std::lround(height * ratio))),
                       radius * ratio, ratio);
    std::array<QColor, IntensityRamp::opacities.size()> stepColours;
    for (std::size_t step = 0; step < stepColours.size(); ++step) {
        QColor fill = accent;
        fill.setAlphaF(static_cast<float>(IntensityRamp::opacities[step]));
        stepColours[step] = over(fill, background);
    }
    // Bars: two rounded caps around a straight middle, or a whole narrow bar.
    const qreal barTop = TimelineLaneGeometry::barInset;
    const qreal barHeight = height - 2 * TimelineLaneGeometry::barInset;
    const int capPixels = std::max(1, static_cast<int>(std::lround(TimelineLaneGeometry::barRadius * ratio)));
    const int barPixels = std::max(1, static_cast<int>(std::lround(barHeight * ratio)));
    std::optional<RoundedStamp> caps;
    std::map<int, RoundedStamp> narrow;
    const auto drawBar = [&](const QRectF& bar) {
        const int left = static_cast<int>(std::lround(bar.left() * ratio));
        const int pixels = std::max(1, static_cast<int>(std::lround(bar.right() * ratio)) - left);
        const qreal x = left / ratio;
        if (pixels < 2 * capPixels) {
            auto found = narrow.find(pixels);
            if (found == narrow.end())
                found = narrow.try_emplace(pixels, QSize(pixels, barPixels), capPixels, ratio).first;
            painter.drawImage(QPointF(x, barTop), found->second.in(accent));
            return;
        }
        if (!caps) caps.emplace(QSize(2 * capPixels, barPixels), capPixels, ratio);
        const QImage& cap = caps->in(accent);
        const qreal capWidth = capPixels / ratio;
        painter.drawImage(QRectF(x, barTop, capWidth, barPixels / ratio), cap, QRectF(0, 0, capPixels, barPixels));
        painter.fillRect(QRectF(x + capWidth, barTop, (pixels - 2 * capPixels) / ratio, barPixels / ratio), accent);
        painter.drawImage(QRectF(x + (pixels - capPixels) / ratio, barTop, capWidth, barPixels / ratio), cap,
                          QRectF(capPixels, 0, capPixels, barPixels));
    };

    painter.setRenderHint(QPainter::Antialiasing);
    for (std::size_t index = 0; index < inputs.lane.cells.size(); ++index) {
        const ActivityTimeline::Cell& cell = inputs.lane.cells[index];
        const QRectF rect = geometry.cell(index, height);
        QColor fill = background;
        if (!inputs.swimlane) {
            const int64_t value = inputs.lane.isChanges ? cell.totals.changes : cell.totals.seconds;
            if (const std::optional<int> step =
                    IntensityRamp::step(static_cast<double>(value), static_cast<double>(inputs.peak)))
                fill = stepColours[static_cast<std::size_t>(std::clamp(*step, 0, static_cast<int>(stepColours.size()) - 1))];
        }
        if (cells.width() > 0 && rect.width() > 0) painter.drawImage(QPointF(snap(rect.left()), rect.top()), cells.in(fill));
        if (inputs.swimlane)
            for (const ActivityTimeline::Interval& interval : cell.intervals)
                if (const std::optional<QRectF> bar = geometry.bar(index, cell.bin, interval, height)) drawBar(*bar);
        if (!cell.hasHistory) {
            painter.setPen(slashPen);
            painter.drawLine(geometry.slash(index, height));
        }
        if (inputs.selectedBin && *inputs.selectedBin == cell.bin.start) {
            painter.setPen(selectionPen);
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(rect.adjusted(1, 1, -1, -1), radius, radius);
        }
    }
}

void TimelineLaneChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, inputs_, Theme::of(this), width(), height());
}

QSize TimelineLaneChart::sizeHint() const {
    return QSize(static_cast<int>(inputs_.lane.cells.size()) * 12, static_cast<int>(TimelineLaneGeometry::height));
}

QSize TimelineLaneChart::minimumSizeHint() const { return QSize(0, static_cast<int>(TimelineLaneGeometry::height)); }

}  // namespace morrowlake
