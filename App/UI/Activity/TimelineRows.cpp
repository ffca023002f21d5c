#include "App/UI/Activity/TimelineRows.hpp"

#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>

#include "App/Features/Activity/ActivityModel.hpp"
#include "App/Features/MainWindow/Navigator.hpp"
#include "App/UI/Activity/LaneDetailsCard.hpp"
#include "App/UI/Design/AccessibilityHidden.hpp"
#include "App/UI/Design/Theme.hpp"
#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Kit/SymbolIcon.hpp"
#include "App/UI/Kit/TextStyle.hpp"
#include "App/UI/MenuBar/PeriodHeader.hpp"
#include "App/UI/Support/HoverDetails.hpp"
#include "Core/Calendar/HistoryRangePreset.hpp"
#include "Core/Calendar/IntensityRamp.hpp"

namespace morrowlake {

namespace {


// A plain button whose title is drawn in the theme's accent; its accessibility value, when it
// has one, is read by assistive technologies beside its label.
class AccentTextButton final : public FlatButton {
public:
    AccentTextButton(QWidget* parent) : FlatButton(parent) {
        setFont(TextStyle::font(TextStyle::callout));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QString value;

    QSize sizeHint() const override {
        const QFontMetricsF metrics(font());
        return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))) + 2,
                     static_cast<int>(std::ceil(metrics.height())));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QColor colour = Theme::of(this).accent.sRGB();
        if (isDown()) colour.setAlphaF(0.6f);
        painter.setPen(colour);
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
};

class AccentTextButtonAccessible final : public QAccessibleWidget {
public:
    explicit AccentTextButtonAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Button) {}
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) return static_cast<const AccentTextButton*>(widget())->value;
        if (kind == QAccessible::Name && !widget()->accessibleName().isEmpty()) return widget()->accessibleName();
        if (kind == QAccessible::Name) return static_cast<const AccentTextButton*>(widget())->text();
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface* accentTextButtonInterface(const QString&, QObject* object) {
    auto* button = dynamic_cast<AccentTextButton*>(object);
    return button ? new AccentTextButtonAccessible(button) : nullptr;
}

AccentTextButton* accentTextButton(QWidget* parent) {
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(accentTextButtonInterface); });
    return new AccentTextButton(parent);
}

// "Less", a swatch per intensity step, "More".
QWidget* inlineLegend(QWidget* parent) {
    class Swatch final : public QWidget {
    public:
        Swatch(double opacity, QWidget* parent) : QWidget(parent), opacity_(opacity) {
            const int side = static_cast<int>(TimelineGroupHeader::swatchSide);
            setFixedSize(side, side);
            hideFromAccessibility(this);
        }

    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            QColor fill = Theme::of(this).accent.sRGB();
            fill.setAlphaF(static_cast<float>(opacity_));
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            painter.drawRoundedRect(QRectF(rect()), TimelineGroupHeader::swatchRadius, TimelineGroupHeader::swatchRadius);
        }

    private:
        double opacity_;
    };
    auto* legend = new QWidget(parent);
    legend->setObjectName(QStringLiteral("timeline-legend"));
    auto* layout = new QHBoxLayout(legend);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    const QFont font = TextStyle::font(TextStyle::caption2);
    layout->addWidget(plainLabel(QStringLiteral("Less"), font, Appearance::Label::secondary, legend));
    for (double opacity : IntensityRamp::opacities) layout->addWidget(new Swatch(opacity, legend));
    layout->addWidget(plainLabel(QStringLiteral("More"), font, Appearance::Label::secondary, legend));
    return legend;
}

// The lane's label button: its icon and its label, elided in the middle.
class LaneLabelButton final : public FlatButton {
public:
    LaneLabelButton(const ActivityTimeline::Lane& lane, QWidget* parent)
        : FlatButton(parent),
          label_(qtText(lane.label)),
          symbol_(TimelineLaneLine::symbol(lane)),
          isTracker_(!lane.kind) {
        setFont(TextStyle::font(TextStyle::callout));
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(QStringLiteral("Details for ") + label_);
    }

    QSize sizeHint() const override { return QSize(174, static_cast<int>(std::ceil(QFontMetricsF(font()).height()))); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal iconWidth = TimelineLaneLine::iconWidth;
        const QColor tint = isTracker_ ? Theme::of(this).accent.sRGB() : Appearance::label(Appearance::Label::secondary);
        const qreal side = std::min<qreal>(14, height());
        SymbolIcon::paint(painter, QRectF((iconWidth - side) / 2, (height() - side) / 2, side, side), symbol_, tint);
        const qreal left = iconWidth + 8;
        const QFontMetricsF metrics(font());
        const QString shown = metrics.elidedText(label_, Qt::ElideMiddle, std::max<qreal>(0, width() - left));
        painter.setFont(font());
        painter.setPen(Appearance::label(Appearance::Label::primary));
        painter.drawText(QRectF(left, 0, width() - left, height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
    }

private:
    QString label_;
    std::string symbol_;
    bool isTracker_;
};

}  // namespace

// Axis.

qreal TimelineAxisStrip::columnWidth(const TimelineAxis& axis, qreal width) {
    return axis.marks.size() < 2 ? width : width / static_cast<qreal>(axis.marks.size());
}

std::vector<TimelineAxisStrip::Label> TimelineAxisStrip::labels(const TimelineAxis& axis, qreal width) {
    const qreal column = columnWidth(axis, width);
    std::vector<Label> result;
    for (const TimelineAxis::Tick& tick : axis.ticks(width)) {
        const qreal x = column * static_cast<qreal>(tick.index);
        result.push_back({QRectF(x, 0, std::max<qreal>(0, width - x), stripHeight), qtText(tick.label), tick.isMajor});
    }
    return result;
}

QFont TimelineAxisStrip::font(bool isMajor) { return TextStyle::system(10, isMajor ? QFont::DemiBold : QFont::Normal); }

TimelineAxisStrip::TimelineAxisStrip(TimelineAxis axis, QWidget* parent) : QWidget(parent), axis_(std::move(axis)) {
    setFixedHeight(static_cast<int>(stripHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TimelineAxisStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (const Label& label : labels(axis_, width())) {
        painter.setFont(font(label.isMajor));
        painter.setPen(Appearance::label(label.isMajor ? Appearance::Label::primary : Appearance::Label::secondary));
        painter.drawText(label.frame, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label.text);
    }
}

// Group header.

TimelineGroupHeader::TimelineGroupHeader(const ActivityTimelinePresentation::Group& group, const ActivityTimeline& timeline,
                                         const ActivityTimelinePresentation& presentation, const ActivityPageModel& page,
                                         QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("header|") + qtText(group.key));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, topSpace, 0, 0);
    layout->setSpacing(8);
    auto* line = new QHBoxLayout();
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(plainLabel(qtText(group.title), TextStyle::font(TextStyle::headline), std::nullopt, this));
    count_ = plainLabel(QString::number(group.lanes.size()), TextStyle::font(TextStyle::caption),
                        Appearance::Label::secondary, this);
    line->addWidget(count_);
    line->addStretch(1);
    if (group.caption)
        line->addWidget(plainLabel(qtText(*group.caption), TextStyle::font(TextStyle::caption),
                                   Appearance::Label::secondary, this));
    if (!timeline.scale.usesSwimlanes) {
        legend_ = inlineLegend(this);
        line->addWidget(legend_);
    }
    layout->addLayout(line);
    layout->addWidget(ActivityTimelineRows::axis(presentation.axis(), page, this));
}

// Lane row.

std::string TimelineLaneLine::symbol(const ActivityTimeline::Lane& lane) {
    if (lane.isChanges) return "doc.badge.gearshape";
    if (!lane.kind) return "square.stack";
    if (lane.entries.size() == 1) return std::string(lane.entries.front().symbol());
    return std::string(TrackerEntry::symbol(*lane.kind));
}

TimelineLaneChart::Inputs TimelineLaneLine::chartInputs(const ActivityTimeline::Lane& lane, const TimelineScale& scale,
                                                        int64_t peak,
                                                        const std::optional<ActivityTimelinePresentation::Lane>& formatted,
                                                        const ActivityTimelinePresentation* presentation,
                                                        ActivityPageModel& page) {
    TimelineLaneChart::Inputs inputs;
    inputs.lane = lane;
    inputs.swimlane = scale.usesSwimlanes && !lane.isChanges;
    inputs.peak = peak;
    inputs.selectedBin = page.selectedBin(lane);
    if (formatted) {
        inputs.formatted = TimelineLaneChart::Formatted{*formatted, {}};
        if (presentation) inputs.formatted->cells = presentation->cells(lane.id);
    }
    inputs.select = [&page, &lane](int64_t bin) { page.select(lane, bin); };
    return inputs;
}

TimelineLaneLine::TimelineLaneLine(const ActivityTimeline::Lane& lane, const TimelineScale& scale, int64_t peak,
                                   const std::optional<ActivityTimelinePresentation::Lane>& formatted,
                                   const ActivityTimelinePresentation* presentation, ActivityPageModel& page,
                                   QWidget* parent)
    : QWidget(parent), lane_(lane), page_(page) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const QString details = formatted ? qtText(formatted->details) : QString();
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, lineMargin, 0, lineMargin);
    line->setSpacing(static_cast<int>(ActivityPageModel::columnSpacing));

    auto* label = new LaneLabelButton(lane, this);
    label->setFixedWidth(static_cast<int>(page.labelWidth));
    hoverDetails(label, details);
    connect(label, &QAbstractButton::clicked, this, [this] { page_.select(lane_, std::nullopt); });
    labelButton_ = label;
    line->addWidget(label);

    chart_ = new TimelineLaneChart(chartInputs(lane, scale, peak, formatted, presentation, page), this);
    line->addWidget(chart_, 1);

    total_ = plainLabel(formatted ? qtText(formatted->total) : QString(),
                        TextStyle::font(TextStyle::callout, TextStyle::Variant::monospacedDigits), std::nullopt, this);
    total_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    total_->setFixedWidth(static_cast<int>(page.totalWidth));
    hoverDetails(total_, details);
    line->addWidget(total_);

    connect(&page_, &ActivityPageModel::changed, this, [this](ActivityPageModel::Field field) {
        if (field != ActivityPageModel::Field::selection) return;
        chart_->setSelectedBin(page_.selectedBin(lane_));
        update();
    });
}

void TimelineLaneLine::paintEvent(QPaintEvent*) {
    if (!isTinted()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = Theme::of(this).accent.sRGB();
    fill.setAlphaF(static_cast<float>(tintOpacity));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), tintRadius, tintRadius);
}

TimelineLaneRow::TimelineLaneRow(const ActivityTimeline::Lane& lane, const ActivityTimeline& timeline,
                                 const ActivityTimelinePresentation& presentation, int64_t peak, ActivityPageModel& page,
                                 QWidget* parent)
    : QWidget(parent), lane_(lane), timeline_(timeline), page_(page) {
    setObjectName(qtText(lane.id));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(8);
    std::optional<ActivityTimelinePresentation::Lane> formatted;
    if (auto found = presentation.lanes().find(lane.id); found != presentation.lanes().end()) formatted = found->second;
    line_ = ActivityTimelineRows::laneRow(lane, timeline.scale, peak, formatted, &presentation, page, this);
    layout_->addWidget(line_);
    connect(&page_, &ActivityPageModel::changed, this, [this](ActivityPageModel::Field field) {
        if (field == ActivityPageModel::Field::selection) selectionChanged();
    });
    selectionChanged();
}

void TimelineLaneRow::selectionChanged() {
    if (!page_.isSelected(lane_)) {
        if (card_) card_->deleteLater();
        card_ = nullptr;
        layout_->setContentsMargins(0, 0, 0, 0);
        return;
    }
    LaneDetailsContent content = LaneDetailsContent::make(lane_, timeline_, page_);
    if (card_ && card_->content() == content) return;
    if (card_) card_->deleteLater();
    card_ = new LaneDetailsCard(std::move(content), page_, this);
    layout_->addWidget(card_);
    layout_->setContentsMargins(0, 0, 0, cardSpace);
}

// Toggle row.

TimelineToggleRow::Texts TimelineToggleRow::texts(const ActivityTimelinePresentation::Group& group, bool isExpanded) {
    const QString lower = qtText(group.title).toLower();
    if (isExpanded) return {QStringLiteral("Show fewer"), QStringLiteral("Show fewer ") + lower + QStringLiteral(" lanes"),
                            QStringLiteral("Expanded")};
    const QString count = QString::number(group.lanes.size());
    return {QStringLiteral("Show all ") + count + QStringLiteral(" lanes"),
            QStringLiteral("Show all ") + count + QLatin1Char(' ') + lower + QStringLiteral(" lanes"),
            QStringLiteral("Collapsed")};
}

TimelineToggleRow::TimelineToggleRow(const ActivityTimelinePresentation::Group& group, ActivityPageModel& page,
                                     QWidget* parent)
    : QWidget(parent), key_(group.key), collapsed_(texts(group, false)), expanded_(texts(group, true)), page_(page) {
    setObjectName(QStringLiteral("toggle|") + qtText(group.key));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, topSpace, 0, 0);
    button_ = accentTextButton(this);
    layout->addWidget(button_);
    layout->addStretch(1);
    connect(button_, &QAbstractButton::clicked, this, [this] { page_.toggle(key_); });
    connect(&page_, &ActivityPageModel::changed, this, [this](ActivityPageModel::Field field) {
        if (field == ActivityPageModel::Field::expanded) refresh();
    });
    refresh();
}

void TimelineToggleRow::refresh() {
    const Texts& shown = page_.isExpanded(key_) ? expanded_ : collapsed_;
    button_->setText(shown.title);
    button_->setAccessibleName(shown.accessibilityLabel);
    static_cast<AccentTextButton*>(button_)->value = shown.accessibilityValue;
    button_->updateGeometry();
}

// Page header.

ActivityPageHeader::Texts ActivityPageHeader::texts(const Navigator& navigator, const ActivityModel& model, Instant now,
                                                    const Calendar& calendar) {
    Texts result;
    const HistoryRange& period = navigator.period.get();
    result.title = period.preset == HistoryRangePreset::custom ? QString::fromUtf8(customTitle)
                                                                 : qtText(std::string(title(period.preset)));
    const auto& timeline = model.timeline.get();
    if (timeline) {
        const auto& presentation = model.presentation.get();
        result.date = presentation ? qtText(presentation->period()) : QString();
        result.mode = timeline->scale.usesSwimlanes ? QStringLiteral("Timeline") : QStringLiteral("Heatmap");
        result.modeSymbol = timeline->scale.usesSwimlanes ? "chart.bar.xaxis" : "square.grid.3x3";
    } else {
        result.date = qtText(period.resolve(now, std::nullopt, calendar).dateRangeTitle(calendar));
    }
    result.isLoading = model.isLoading.get();
    return result;
}

ActivityPageHeader::ActivityPageHeader(const Navigator& navigator, const ActivityModel& model, QWidget* parent)
    : QWidget(parent), navigator_(navigator), model_(model) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* leading = new QVBoxLayout();
    leading->setSpacing(6);
    QFont titleFont = TextStyle::font(TextStyle::largeTitle);
    titleFont.setWeight(QFont::DemiBold);
    title_ = plainLabel({}, titleFont, std::nullopt, this);
    date_ = plainLabel({}, TextStyle::font(TextStyle::callout), Appearance::Label::secondary, this);
    leading->addWidget(title_);
    leading->addWidget(date_);
    layout->addLayout(leading);
    layout->addStretch(1);
    auto* trailing = new QVBoxLayout();
    trailing->setSpacing(8);
    auto* progress = new QProgressBar(this);
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedSize(48, 6);
    progress->setAccessibleName(QStringLiteral("Loading"));
    progress_ = progress;
    trailing->addWidget(progress_, 0, Qt::AlignRight);
    mode_ = new QWidget(this);
    auto* modeLayout = new QHBoxLayout(mode_);
    modeLayout->setContentsMargins(0, 0, 0, 0);
    modeLayout->setSpacing(6);
    const int side = QFontMetrics(TextStyle::font(TextStyle::callout)).height();
    modeIcon_ = new LaneSymbolView("chart.bar.xaxis", side, Appearance::Label::secondary, mode_);
    modeText_ = plainLabel({}, TextStyle::font(TextStyle::callout), Appearance::Label::secondary, mode_);
    modeLayout->addWidget(modeIcon_);
    modeLayout->addWidget(modeText_);
    trailing->addWidget(mode_, 0, Qt::AlignRight);
    trailing->addStretch(1);
    layout->addLayout(trailing);
    connect(&navigator_, &Navigator::changed, this, [this](Navigator::Field field) {
        if (field == Navigator::Field::period) refresh();
    });
    connect(&model_, &ActivityModel::changed, this, [this](ActivityModel::Field field) {
        using F = ActivityModel::Field;
        if (field == F::timeline || field == F::presentation || field == F::isLoading) refresh();
    });
    refresh();
}

void ActivityPageHeader::refresh() {
    shown_ = texts(navigator_, model_, std::chrono::system_clock::now());
    title_->setText(shown_.title);
    date_->setText(shown_.date);
    progress_->setVisible(shown_.isLoading);
    mode_->setVisible(shown_.mode.has_value());
    if (shown_.mode) {
        modeText_->setText(*shown_.mode);
        modeIcon_->setSymbol(shown_.modeSymbol);
    }
}

// Rows.

QWidget* ActivityTimelineRows::timelineRow(const ActivityPageModel::PageRow& row, const ActivityTimeline& timeline,
                                           const ActivityTimelinePresentation& presentation, ActivityPageModel& page,
                                           QWidget* parent) {
    using Kind = ActivityPageModel::PageRow::Kind;
    switch (row.kind) {
        case Kind::header:
            if (row.group) return new TimelineGroupHeader(*row.group, timeline, presentation, page, parent);
            break;
        case Kind::lane:
            if (row.lane) return new TimelineLaneRow(*row.lane, timeline, presentation, row.peak, page, parent);
            break;
        case Kind::toggle:
            if (row.group) return new TimelineToggleRow(*row.group, page, parent);
            break;
        default: break;
    }
    return new QWidget(parent);
}

QAbstractButton* ActivityTimelineRows::accentButton(const QString& title, QWidget* parent) {
    AccentTextButton* button = accentTextButton(parent);
    button->setText(title);
    return button;
}

QWidget* ActivityTimelineRows::axis(const TimelineAxis& axis, const ActivityPageModel& page, QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setObjectName(QStringLiteral("timeline-axis"));
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(static_cast<int>(ActivityPageModel::columnSpacing));
    const QFont font = TextStyle::system(10, QFont::Medium);
    QLabel* lane = plainLabel(QStringLiteral("LANE"), font, Appearance::Label::secondary, line);
    lane->setFixedWidth(static_cast<int>(page.labelWidth));
    layout->addWidget(lane);
    layout->addWidget(new TimelineAxisStrip(axis, line), 1);
    QLabel* total = plainLabel(QStringLiteral("TOTAL"), font, Appearance::Label::secondary, line);
    total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    total->setFixedWidth(static_cast<int>(page.totalWidth));
    layout->addWidget(total);
    return line;
}

TimelineLaneLine* ActivityTimelineRows::laneRow(const ActivityTimeline::Lane& lane, const TimelineScale& scale,
                                                int64_t peak,
                                                const std::optional<ActivityTimelinePresentation::Lane>& formatted,
                                                const ActivityTimelinePresentation* presentation, ActivityPageModel& page,
                                                QWidget* parent) {
    return new TimelineLaneLine(lane, scale, peak, formatted, presentation, page, parent);
}

QWidget* ActivityTimelineRows::header(const Navigator& navigator, const ActivityModel& model, QWidget* parent) {
    return new ActivityPageHeader(navigator, model, parent);
}

LaneDetailsCard* ActivityTimelineRows::details(const ActivityTimeline::Lane& lane, const ActivityTimeline& timeline,
                                               ActivityPageModel& page, QWidget* parent) {
    return new LaneDetailsCard(LaneDetailsContent::make(lane, timeline, page), page, parent);
}

}  // namespace morrowlake
