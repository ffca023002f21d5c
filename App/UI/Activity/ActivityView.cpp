#include "App/UI/Activity/ActivityView.hpp"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "App/Features/MainWindow/Navigator.hpp"
#include "App/UI/Activity/ActivityMetricsView.hpp"
#include "App/UI/Activity/ActivityPeriodControls.hpp"
#include "App/UI/Activity/ActivityStatisticsView.hpp"
#include "App/UI/Activity/DayRhythmView.hpp"
#include "App/UI/Activity/FilledPanel.hpp"
#include "App/UI/Activity/LaneDetailsCard.hpp"
#include "App/UI/Activity/RetainedSummaryView.hpp"
#include "App/UI/Activity/SetupChecklist.hpp"
#include "App/UI/Activity/TimelineRows.hpp"
#include "App/UI/Kit/Accessibility.hpp"
#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Kit/SymbolIcon.hpp"
#include "App/UI/Kit/TextStyle.hpp"
#include "App/UI/Kit/ViewEnvironment.hpp"
#include "App/UI/Settings/Capture/IgnoreDisclosure.hpp"
#include "App/UI/Snapshot/SnapshotDriver.hpp"

namespace morrowlake {

namespace {

using Rules = ActivityPageRules;
using Kind = ActivityPageModel::PageRow::Kind;


Navigator& environmentNavigator(QWidget* parent, Navigator& fallback) {
    if (!parent) return fallback;
    return *ViewEnvironment::value<Navigator*>(parent, &fallback);
}

// A system symbol in a label colour that follows the appearance.
QLabel* symbolLabel(const char* symbol, int side, QWidget* parent) {
    auto* label = new QLabel(parent);
    auto paint = [label, symbol, side] {
        label->setPixmap(SymbolIcon::pixmap(symbol, QSize(side, side), Appearance::label(Appearance::Label::secondary),
                                            label->devicePixelRatioF()));
    };
    paint();
    QObject::connect(&Appearance::shared(), &Appearance::changed, label, paint);
    label->setFixedSize(side, side);
    return label;
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    foregroundStyle(line, Appearance::Label::quaternary);
    return line;
}

QVBoxLayout* stack(QWidget* view, int spacing) {
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// The platform's empty state: a symbol, a title and a description, centred.
QWidget* emptyState(const char* symbol, const QString& title, const QString& description, QWidget* parent) {
    auto* view = new QWidget(parent);
    QVBoxLayout* layout = stack(view, 8);
    layout->addWidget(symbolLabel(symbol, 40, view), 0, Qt::AlignHCenter);
    auto* heading = activityText(title, TextStyle::title2, Appearance::Label::primary, false, view);
    heading->setFont(TextStyle::font(TextStyle::title2));
    heading->setAlignment(Qt::AlignHCenter);
    layout->addWidget(heading, 0, Qt::AlignHCenter);
    // Across the page, so it wraps onto every line it needs.
    QLabel* text = activityText(description, TextStyle::callout, Appearance::Label::secondary, true, view);
    text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    layout->addWidget(text);
    return view;
}

// The summary row: the metrics, the history notice and the day's rhythm or the patterns, each
// part kept to show the next snapshot in place.
class SummaryRow final : public QWidget {
public:
    explicit SummaryRow(QWidget* parent) : QWidget(parent) {}

    ActivityMetricsView* metrics = nullptr;  // none without a presentation
    QLabel* notice = nullptr;                // none without a history notice
    Rules::SummaryDetail detail = Rules::SummaryDetail::none;
    DayRhythmView* rhythm = nullptr;
    ActivityStatisticsView* patterns = nullptr;
};

// The statistics row, its view kept to show the next glance in place.
class StatisticsRow final : public QWidget {
public:
    explicit StatisticsRow(QWidget* parent) : QWidget(parent) {}

    ActivityStatisticsView* statistics = nullptr;  // none without a glance
};

// A section title under a divider with 19 points above and below it.
void addDivider(QVBoxLayout* layout, QWidget* parent) {
    layout->addSpacing(ActivityView::sectionSpace);
    layout->addWidget(divider(parent));
    layout->addSpacing(ActivityView::sectionSpace);
}

}  // namespace

ActivityView::ActivityView(Parts parts, ActivityModel& activity, int labelWidth, int totalWidth, QWidget* parent)
    : QWidget(parent),
      activity(activity),
      labelWidth(labelWidth),
      totalWidth(totalWidth),
      parts_(std::move(parts)),
      navigator_(environmentNavigator(parent, parts_.navigator)),
      page_(activity, labelWidth, totalWidth),
      historyRevision_(activity.upkeep.get().historyRevision) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setFocusPolicy(Qt::ClickFocus);
    QVBoxLayout* layout = stack(this, 0);

    auto* bar = new QWidget(this);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(inset, barInset, inset, barInset);
    controls_ = new ActivityPeriodControls(navigator_, activity.clock(), bar);
    barRow->addWidget(controls_, 0, Qt::AlignVCenter);
    barRow->addStretch(1);
    caption_ = activityText(QString(), TextStyle::caption, Appearance::Label::secondary, false, bar);
    caption_->setObjectName(QStringLiteral("activity-scale"));
    barRow->addWidget(caption_, 0, Qt::AlignVCenter);
    layout->addWidget(bar);
    layout->addWidget(divider(this));

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("activity-view"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    content_ = new QWidget;
    content_->setObjectName(QStringLiteral("activity-rows"));
    rows_ = new QVBoxLayout(content_);
    rows_->setContentsMargins(inset, inset, inset, inset);
    rows_->setSpacing(rowSpacing);
    // Held at the top by a stretch after the rows, not by the layout's own alignment: an aligned
    // layout is never taller than its size hint, which word-wrapped rows narrower than their
    // hinted width outgrow, and their last lines were cut.
    rows_->addStretch(1);
    scroll_->setWidget(content_);
    scroll_->viewport()->installEventFilter(this);
    layout->addWidget(scroll_, 1);
    // The anchor follows the content as it grows; a wheel, a key or the bar moved by hand lets it go.
    QScrollBar* vertical = scroll_->verticalScrollBar();
    connect(vertical, &QScrollBar::rangeChanged, this, [this] { followAnchor(); });
    connect(vertical, &QScrollBar::actionTriggered, this, [this] { anchor_.reset(); });

    connect(&navigator_, &Navigator::changed, this, [this](Navigator::Field field) {
        if (field == Navigator::Field::period) periodChanged();
        if (field == Navigator::Field::highlightedRowID) revealRoutedLane();
    });
    connect(&activity, &ActivityModel::changed, this,
            [this](ActivityModel::Field field) { activityChanged(field); });
    connect(&page_, &ActivityPageModel::changed, this, [this](ActivityPageModel::Field field) {
        if (field == ActivityPageModel::Field::expanded) scheduleRefresh();
    });
    SnapshotDriver& driver = SnapshotDriver::shared();
    connect(&driver, &SnapshotDriver::changed, this, [this, &driver](SnapshotDriver::Field field) {
        switch (field) {
            case SnapshotDriver::Field::activityAnchor:
                if (const auto& anchor = driver.activityAnchor.get()) {
                    refreshRows();
                    scrollTo(*anchor);
                }
                break;
            case SnapshotDriver::Field::forcedRange:
                if (const auto& range = driver.forcedRange.get()) navigator_.period = *range;
                break;
            case SnapshotDriver::Field::forcedDayKey:
                if (const auto& day = driver.forcedDayKey.get())
                    navigator_.showDay(*day, std::nullopt, this->activity.clock().now());
                break;
            default: break;
        }
    });
    activity.showPeriod(navigator_.period.get());
    updateCaption();
    refreshRows();
}

ActivityView::~ActivityView() {
    // The scroll area outlives the members while the children go.
    scroll_->verticalScrollBar()->disconnect(this);
    if (onScreen_) activity.setOnScreen(false);
}

std::vector<ActivityView::PageRow> ActivityView::pageRows() const { return Rules::pageRows(activity, page_); }

std::vector<ActivityView::PageRow> ActivityView::timelineRows(const ActivityTimelinePresentation& presentation) const {
    return page_.timelineRows(presentation);
}

// Tasks.

void ActivityView::startFocus() {
    if (!onScreen_) return;
    focusTask_.start(Rules::focusRequest(activity),
                     [self = QPointer<ActivityView>(this)](FocusRequest request, KeyedTask<FocusRequest>::Run run) {
                         return focusTracker(self, std::move(request), std::move(run));
                     });
}

MainTask<void> ActivityView::focusTracker(QPointer<ActivityView> self, FocusRequest request,
                                          KeyedTask<FocusRequest>::Run run) {
    if (!self || self->servedFocus_ == request.revision) co_return;
    const std::optional<std::string> lane = Rules::focusedLane(self->activity);
    if (!lane) co_return;
    self->servedFocus_ = request.revision;
    self->page_.selection = Selection{*lane, std::nullopt};
    // The lane row is in place on the next layout pass.
    MainThread::after(focusPause, [self, run, lane = *lane] {
        if (self && run.isCurrent()) self->scrollTo(lane);
    });
}

// Changes.

void ActivityView::activityChanged(ActivityModel::Field field) {
    using Field = ActivityModel::Field;
    switch (field) {
        case Field::focusRevision: startFocus(); break;
        case Field::upkeep: upkeepChanged(); break;
        case Field::timeline:
            updateCaption();
            startFocus();
            revealRoutedLane();
            scheduleRefresh();
            break;
        case Field::dayDetail:
            revealRoutedLane();
            scheduleRefresh();
            break;
        case Field::presentation:
        case Field::legacy:
        case Field::statistics:
        case Field::error:
        case Field::range: scheduleRefresh(); break;
        default: break;
    }
}

void ActivityView::periodChanged() {
    page_.selection.reset();
    scrollTo("top");
    activity.showPeriod(navigator_.period.get());
}

void ActivityView::upkeepChanged() {
    const ActivityModel::Upkeep& upkeep = activity.upkeep;
    controls_->refresh();
    if (std::exchange(historyRevision_, upkeep.historyRevision) != upkeep.historyRevision) page_.selection.reset();
}

void ActivityView::revealRoutedLane() {
    const std::optional<std::string> lane = Rules::routedLane(navigator_, activity, Calendar::current());
    if (!lane) return;
    page_.selection = Selection{*lane, std::nullopt};
    navigator_.highlightedRowID.reset();
}

void ActivityView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    onScreen_ = true;
    measureWidth();
    // Whatever hiding cancelled starts again from the current keys.
    activity.setOnScreen(true);
    startFocus();
}

void ActivityView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!onScreen_) return;
    onScreen_ = false;
    activity.setOnScreen(false);
    focusTask_.cancel();
}

void ActivityView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && page_.handleEscape()) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool ActivityView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize) measureWidth();
    // Rows above the anchor that settle later move it down.
    if (event->type() == QEvent::Move && anchor_ && watched == row(*anchor_)) followAnchor();
    return QWidget::eventFilter(watched, event);
}

void ActivityView::measureWidth() {
    // The width the rows have beside the scroll bar, shown or not: the placeholder that hides it
    // and the rows that bring it back then render a period once, at one scale.
    int available = scroll_->viewport()->width();
    const QScrollBar* bar = scroll_->verticalScrollBar();
    if (!bar->isVisibleTo(scroll_)) available -= bar->sizeHint().width();
    const double width = Rules::chartWidth(available, labelWidth, totalWidth);
    // An equal width changes nothing.
    activity.setWidth(width);
}

void ActivityView::updateCaption() {
    const auto& timeline = activity.timeline.get();
    caption_->setVisible(timeline != nullptr);
    if (timeline) caption_->setText(qtText(Rules::scaleCaption(timeline->scale)));
}

// Rows.

void ActivityView::scheduleRefresh() {
    if (refreshPending_) return;
    refreshPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (refreshPending_) refreshRows();
        },
        Qt::QueuedConnection);
}

ActivityView::Shown ActivityView::shownNow() const {
    const auto& detail = activity.dayDetail.get();
    return {detail ? detail->stats : std::nullopt, activity.statistics.get(), activity.range.get(),
            activity.legacy.get(), activity.error.get()};
}

namespace {

// What a group's header and toggle rows show of it.
bool sameGroup(const ActivityTimelinePresentation::Group& before, const ActivityTimelinePresentation::Group& now) {
    return before.key == now.key && before.title == now.title && before.caption == now.caption &&
           before.lanes.size() == now.lanes.size() && before.peak == now.peak;
}

std::optional<ActivityTimelinePresentation::Lane> formattedLane(const ActivityTimelinePresentation& presentation,
                                                                const std::string& id) {
    auto found = presentation.lanes().find(id);
    if (found == presentation.lanes().end()) return std::nullopt;
    return found->second;
}

}  // namespace

bool ActivityView::unchanged(const Built& built, const PageRow& row) const {
    const auto& now = activity.presentation.get();
    const auto& before = built.presentation;
    const PageRow& was = built.row;
    switch (row.kind) {
        case Kind::header:
            return before && now && was.group && row.group && sameGroup(*was.group, *row.group) &&
                   before->timeline().scale.usesSwimlanes == now->timeline().scale.usesSwimlanes &&
                   before->axis() == now->axis();
        case Kind::toggle: return was.group && row.group && sameGroup(*was.group, *row.group);
        case Kind::lane:
            // The chart, its cell texts, the total and the details card.
            return before && now && was.lane && row.lane && *was.lane == *row.lane && was.peak == row.peak &&
                   before->timeline().scale == now->timeline().scale &&
                   formattedLane(*before, was.lane->id) == formattedLane(*now, row.lane->id) &&
                   before->intervals() == now->intervals() && before->period() == now->period();
        case Kind::summary: {
            if (!before || !now) return !before && !now;
            const ActivityTimeline& a = before->timeline();
            const ActivityTimeline& b = now->timeline();
            if (a.periodTotals != b.periodTotals || a.availableDays != b.availableDays ||
                a.missingDays != b.missingDays || before->period() != now->period())
                return false;
            // What its detail shows, and only that: a day's rhythm reads no glance.
            const auto* summary = dynamic_cast<const SummaryRow*>(built.view);
            const Rules::SummaryDetail detail = Rules::summaryDetail(activity);
            if (!summary || summary->detail != detail) return false;
            const Shown current = shownNow();
            switch (detail) {
                case Rules::SummaryDetail::dayRhythm:
                    return shown_.dayStats == current.dayStats &&
                           shown_.range.firstDayKey() == current.range.firstDayKey();
                case Rules::SummaryDetail::patterns:
                    return before->barDetails() == now->barDetails() && shown_.statistics == current.statistics &&
                           shown_.range == current.range;
                case Rules::SummaryDetail::none: return true;
            }
            return false;
        }
        case Kind::statistics:
            if (!before || !now) return !before && !now;
            return before->period() == now->period() && before->barDetails() == now->barDetails() &&
                   shown_.statistics == activity.statistics.get() && shown_.range == activity.range.get();
        // Which empty state it is follows the retained summary.
        case Kind::empty:
        case Kind::retained: {
            const auto& legacy = activity.legacy.get();
            return shown_.legacy == legacy || (shown_.legacy && legacy && *shown_.legacy == *legacy);
        }
        case Kind::placeholder: return shown_.error == activity.error.get();
        case Kind::intro:
        case Kind::title:
        case Kind::footer: return true;
    }
    return false;
}

bool ActivityView::updatedInPlace(const Built& built, const PageRow& row) {
    const auto& presentation = activity.presentation.get();
    if (built.row.kind != row.kind || !presentation) return false;
    const QString period = qtText(presentation->period());
    if (row.kind == Kind::summary) {
        auto* summary = dynamic_cast<SummaryRow*>(built.view);
        if (!summary || !summary->metrics) return false;
        const ActivityTimeline& timeline = presentation->timeline();
        const std::optional<std::string> notice = Rules::historyNotice(timeline.availableDays, timeline.missingDays);
        const Rules::SummaryDetail detail = Rules::summaryDetail(activity);
        if (notice.has_value() != (summary->notice != nullptr) || detail != summary->detail) return false;
        // The detail first: when it cannot follow, the row is made anew and nothing else moved.
        switch (detail) {
            case Rules::SummaryDetail::dayRhythm:
                if (!summary->rhythm->setStats(*activity.dayDetail.get()->stats, activity.range.get().firstDayKey()))
                    return false;
                break;
            case Rules::SummaryDetail::patterns:
                if (!summary->patterns->setContent(*activity.statistics.get(), activity.range.get(), period,
                                                   presentation->barDetails()))
                    return false;
                break;
            case Rules::SummaryDetail::none: break;
        }
        summary->metrics->setTotals(timeline.periodTotals, period);
        if (notice) summary->notice->setText(qtText(*notice));
        return true;
    }
    if (row.kind == Kind::statistics) {
        auto* statistics = dynamic_cast<StatisticsRow*>(built.view);
        const auto& glance = activity.statistics.get();
        if (!statistics || !glance || !statistics->statistics) return false;
        return statistics->statistics->setContent(*glance, activity.range.get(), period, presentation->barDetails());
    }
    return false;
}

void ActivityView::refreshRows() {
    refreshPending_ = false;
    const std::vector<PageRow> rows = pageRows();
    const ActivityModel::Presentation& presentation = activity.presentation.get();
    std::map<std::string, Built> next;
    std::vector<std::string> order;
    order.reserve(rows.size());
    // Views made anew for an id that had one, to take its old view's place.
    std::vector<std::pair<QWidget*, QWidget*>> replaced;
    TimelineLaneChart* focused = nullptr;
    for (const PageRow& row : rows) {
        std::string id = row.id();
        if (next.contains(id)) continue;
        auto found = built_.find(id);
        if (found != built_.end() && unchanged(found->second, row)) {
            next.emplace(id, std::move(found->second));
            built_.erase(found);
        } else if (found != built_.end() && updatedInPlace(found->second, row)) {
            Built kept{found->second.view, row, presentation};
            built_.erase(found);
            next.emplace(id, std::move(kept));
        } else {
            QWidget* view = pageRow(row);
            view->setObjectName(qtText("row|" + id));
            view->installEventFilter(this);
            ++rowsBuilt_;
            next.emplace(id, Built{view, row, presentation});
            if (found != built_.end()) {
                replaced.emplace_back(found->second.view, view);
                // A lane's new row keeps where the keys stood on its old one.
                auto* before = dynamic_cast<TimelineLaneRow*>(found->second.view);
                if (auto* after = dynamic_cast<TimelineLaneRow*>(view); before && after) {
                    after->chart()->setKeyboardIndex(before->chart()->keyboardIndex());
                    if (before->chart()->hasFocus()) focused = after->chart();
                }
            }
        }
        order.push_back(std::move(id));
    }
    if (order == order_) {
        // The same rows in the same places: a changed one takes its old view's place.
        for (const auto& [before, after] : replaced) delete rows_->replaceWidget(before, after);
    } else {
        order_ = std::move(order);
        while (QLayoutItem* item = rows_->takeAt(0)) delete item;
        for (const std::string& id : order_) rows_->addWidget(next.at(id).view);
        rows_->addStretch(1);
    }
    // Rows no longer shown go now: the rows are never refreshed from inside their own handlers.
    for (auto& [id, old] : built_) delete old.view;
    built_ = std::move(next);
    shown_ = shownNow();
    if (focused) focused->setFocus(Qt::OtherFocusReason);
    // A new row under the anchor's id is followed once the layout places it.
    if (anchor_ && !built_.contains(*anchor_)) anchor_.reset();
}

QWidget* ActivityView::row(const std::string& id) const {
    auto found = built_.find(id);
    return found == built_.end() ? nullptr : found->second.view;
}

std::vector<std::string> ActivityView::rowIDs() const { return order_; }

void ActivityView::scrollTo(const std::string& id) {
    if (refreshPending_) refreshRows();
    anchor_.reset();
    if (!row(id)) return;
    content_->layout()->activate();
    anchor_ = id;
    followAnchor();
}

void ActivityView::followAnchor() {
    QWidget* target = anchor_ ? row(*anchor_) : nullptr;
    if (!target) return;
    // The first row is shown as at rest, with the page's inset above it.
    const bool first = !order_.empty() && order_.front() == *anchor_;
    scroll_->verticalScrollBar()->setValue(first ? 0 : target->y());
}

QWidget* ActivityView::pageRow(const PageRow& row) {
    const auto& presentation = activity.presentation.get();
    switch (row.kind) {
        case Kind::header:
        case Kind::lane:
        case Kind::toggle:
            if (!presentation) return new QWidget(content_);
            return ActivityTimelineRows::timelineRow(row, presentation->timeline(), *presentation, page_, content_);
        case Kind::intro: return intro();
        case Kind::summary: return summary();
        case Kind::title: return title();
        case Kind::empty: return empty();
        case Kind::statistics: return statistics();
        case Kind::retained: return retained();
        case Kind::footer: return footer();
        case Kind::placeholder: return placeholder();
    }
    return new QWidget(content_);
}

QWidget* ActivityView::intro() {
    auto* view = new QWidget(content_);
    QVBoxLayout* layout = stack(view, 24);
    layout->setContentsMargins(0, 0, 0, sectionSpace);
    layout->addWidget(ActivityTimelineRows::header(navigator_, activity, view), 0, Qt::AlignTop);
    auto* links = new QHBoxLayout;
    links->setSpacing(16);
    for (const auto& [title, target] :
         {std::pair{Rules::timelineTitle, "timeline"}, std::pair{Rules::statisticsTitle, "statistics"}}) {
        QAbstractButton* link = ActivityTimelineRows::accentButton(QString::fromUtf8(title), view);
        link->setObjectName(QStringLiteral("jump-") + QString::fromLatin1(target));
        connect(link, &QAbstractButton::clicked, this, [this, target] { scrollTo(target); });
        links->addWidget(link, 0, Qt::AlignVCenter);
    }
    links->addStretch(1);
    layout->addLayout(links);
    return view;
}

QWidget* ActivityView::summary() {
    auto* view = new SummaryRow(content_);
    QVBoxLayout* layout = stack(view, 24);
    const auto& presentation = activity.presentation.get();
    if (!presentation) return view;
    const ActivityTimeline& timeline = presentation->timeline();
    view->metrics = new ActivityMetricsView(timeline.periodTotals, qtText(presentation->period()), view);
    layout->addWidget(view->metrics);
    if (const auto notice = Rules::historyNotice(timeline.availableDays, timeline.missingDays)) {
        auto* line = new QWidget(view);
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        row->addWidget(symbolLabel(Rules::noticeSymbol, 14, line), 0, Qt::AlignTop);
        QLabel* text = activityText(*notice, TextStyle::callout, Appearance::Label::secondary, true, line);
        text->setObjectName(QStringLiteral("history-notice"));
        row->addWidget(text, 1);
        layout->addWidget(line);
        view->notice = text;
    }
    view->detail = Rules::summaryDetail(activity);
    switch (view->detail) {
        case Rules::SummaryDetail::dayRhythm:
            view->rhythm = new DayRhythmView(*activity.dayDetail.get()->stats, activity.range.get().firstDayKey(), view);
            layout->addWidget(view->rhythm);
            break;
        case Rules::SummaryDetail::patterns:
            view->patterns = new ActivityStatisticsView(*activity.statistics.get(), activity.range.get(),
                                                        activity.clock(), parts_.attentionOverview, true,
                                                        qtText(presentation->period()), presentation->barDetails(), view);
            layout->addWidget(view->patterns);
            break;
        case Rules::SummaryDetail::none: break;
    }
    return view;
}

QWidget* ActivityView::title() {
    auto* view = new QWidget(content_);
    QVBoxLayout* layout = stack(view, 0);
    addDivider(layout, view);
    auto* heading = new QLabel(view);
    heading->setObjectName(QStringLiteral("timeline-title"));
    Accessibility::markHeading(heading);
    heading->setTextFormat(Qt::PlainText);
    heading->setText(QString::fromUtf8(Rules::timelineTitle));
    QFont font = TextStyle::font(TextStyle::title2);
    font.setWeight(QFont::DemiBold);
    heading->setFont(font);
    foregroundStyle(heading, Appearance::Label::primary);
    layout->addWidget(heading);
    return view;
}

QWidget* ActivityView::empty() {
    auto* view = new QWidget(content_);
    QVBoxLayout* layout = stack(view, 16);
    if (Rules::isRetainedOnly(activity)) {
        layout->addWidget(emptyState(Rules::emptySymbol, QString::fromUtf8(Rules::retainedEmptyTitle),
                                     QString::fromUtf8(Rules::retainedEmptyDescription), view));
        return view;
    }
    layout->addWidget(emptyState(Rules::emptySymbol, QString::fromUtf8(Rules::emptyTitle),
                                 QString::fromUtf8(Rules::emptyDescription), view));
    // What is left to set up; it takes no room once everything is done. It fills the row up to
    // its widest, centred between stretches: its height follows the width it is given.
    auto* centred = new QHBoxLayout;
    centred->setContentsMargins(0, 0, 0, 0);
    centred->setSpacing(0);
    centred->addStretch(1);
    centred->addWidget(parts_.setupChecklist(view), SetupChecklist::maximumWidth);
    centred->addStretch(1);
    layout->addLayout(centred);
    return view;
}

QWidget* ActivityView::statistics() {
    auto* view = new StatisticsRow(content_);
    QVBoxLayout* layout = stack(view, 0);
    addDivider(layout, view);
    const auto& presentation = activity.presentation.get();
    if (activity.statistics.get() && presentation) {
        view->statistics = new ActivityStatisticsView(*activity.statistics.get(), activity.range.get(),
                                                      activity.clock(), parts_.attentionOverview, false,
                                                      qtText(presentation->period()), presentation->barDetails(), view);
        layout->addWidget(view->statistics);
    }
    return view;
}

QWidget* ActivityView::retained() {
    auto* view = new QWidget(content_);
    QVBoxLayout* layout = stack(view, 8);
    layout->setContentsMargins(0, sectionSpace, 0, 0);
    const auto& legacy = activity.legacy.get();
    if (!legacy) return view;
    auto* toggle = new QToolButton(view);
    toggle->setObjectName(QStringLiteral("retained-toggle"));
    toggle->setText(QString::fromUtf8(Rules::retainedTitle));
    toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle->setAutoRaise(true);
    toggle->setFont(TextStyle::font(TextStyle::headline));
    auto* body = new RetainedSummaryView(*legacy, view);
    body->setVisible(false);
    showDisclosureChevron(toggle, false);
    connect(toggle, &QToolButton::clicked, body, [toggle, body] {
        body->setVisible(!body->isVisible());
        showDisclosureChevron(toggle, body->isVisible());
    });
    layout->addWidget(toggle, 0, Qt::AlignLeft);
    layout->addWidget(body);
    return view;
}

QWidget* ActivityView::footer() {
    auto* view = new QWidget(content_);
    QVBoxLayout* layout = stack(view, 0);
    layout->setContentsMargins(0, sectionSpace, 0, 0);
    QLabel* text = activityText(Rules::footnoteText(), TextStyle::caption, Appearance::Label::secondary, true, view);
    text->setObjectName(QStringLiteral("activity-footnote"));
    layout->addWidget(text);
    return view;
}

QWidget* ActivityView::placeholder() {
    auto* view = new QWidget(content_);
    view->setMinimumHeight(260);
    QVBoxLayout* layout = stack(view, 12);
    layout->addStretch(1);
    if (const auto& error = activity.error.get()) {
        layout->addWidget(emptyState(Rules::errorSymbol, QString::fromUtf8(Rules::errorTitle), qtText(*error), view));
        auto* retryButton = new QPushButton(QString::fromUtf8(Rules::retryTitle), view);
        retryButton->setObjectName(QStringLiteral("activity-retry"));
        retryButton->setAutoDefault(false);
        connect(retryButton, &QPushButton::clicked, &activity, &ActivityModel::retry);
        layout->addWidget(retryButton, 0, Qt::AlignHCenter);
    } else {
        auto* progress = new QProgressBar(view);
        progress->setObjectName(QStringLiteral("activity-loading"));
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        progress->setFixedSize(120, 6);
        progress->setAccessibleName(QString::fromUtf8(Rules::loadingTitle));
        layout->addWidget(progress, 0, Qt::AlignHCenter);
        QLabel* label = activityText(QString::fromUtf8(Rules::loadingTitle), TextStyle::callout,
                                     Appearance::Label::secondary, false, view);
        layout->addWidget(label, 0, Qt::AlignHCenter);
    }
    layout->addStretch(1);
    return view;
}

}  // namespace morrowlake
