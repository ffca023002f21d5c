#include "App/UI/Activity/ActivitySidebar.hpp"

#include <QFocusEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

#include "App/Features/Activity/ActivityModel.hpp"
#include "App/Features/MainWindow/Navigator.hpp"
#include "App/UI/Activity/TrackerEditor.hpp"
#include "App/UI/Calendar/PeriodCalendarView.hpp"
#include "App/UI/Design/Theme.hpp"
#include "App/UI/Kit/Accessibility.hpp"
#include "App/UI/Kit/AnchoredPopover.hpp"
#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Kit/MessageLine.hpp"
#include "App/UI/Kit/SheetHost.hpp"
#include "App/UI/Kit/SymbolIcon.hpp"
#include "App/UI/Kit/TextStyle.hpp"
#include "App/UI/Snapshot/SnapshotDriver.hpp"
#include "App/UI/Support/HoverDetails.hpp"

namespace morrowlake {

namespace {


QColor accentOf(const QWidget* view) { return Theme::of(view).accent.sRGB(); }

void fillHighlight(QPainter& painter, const QRectF& rect, const QWidget* view) {
    QColor fill = accentOf(view);
    fill.setAlphaF(0.12);
    QPainterPath path;
    path.addRoundedRect(rect, 6, 6);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, fill);
}

QLabel* heading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = TextStyle::font(TextStyle::caption);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    foregroundStyle(label, Appearance::Label::secondary);
    return label;
}

// Whether focus that arrives for `reason` shows its ring: from the keys, yes; from a click or
// the program, no; back from a popup or another window, as it was.
std::optional<bool> ringFor(Qt::FocusReason reason) {
    switch (reason) {
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
        case Qt::ShortcutFocusReason: return true;
        case Qt::ActiveWindowFocusReason:
        case Qt::PopupFocusReason: return std::nullopt;
        default: return false;
    }
}

void paintFocusRing(QWidget* view) {
    QPainter painter(view);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(accentOf(view), 1));
    painter.drawRoundedRect(QRectF(view->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

}  // namespace

SidebarRowButton::SidebarRowButton(const QString& title, QWidget* parent) : QAbstractButton(parent) {
    setText(title);
    setFont(TextStyle::font(TextStyle::body));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SidebarRowButton::setMarked(bool marked, bool highlighted, bool checkInAccent) {
    marked_ = marked;
    highlighted_ = highlighted;
    checkInAccent_ = checkInAccent;
    setAccessibleDescription(marked ? "selected" : QString());
    update();
}

QSize SidebarRowButton::sizeHint() const { return {160, QFontMetrics(font()).height() + 2 * verticalInset_}; }

void SidebarRowButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF whole = rect();
    if (highlighted_) fillHighlight(painter, whole, this);
    QRectF inner = whole.adjusted(10, verticalInset_, -10, -verticalInset_);
    const qreal symbol = QFontMetrics(font()).height();
    const QColor text = Appearance::text();
    if (!leading_.empty()) {
        SymbolIcon::paint(painter, QRectF(inner.left(), inner.center().y() - symbol / 2, symbol, symbol), leading_, text);
        inner.setLeft(inner.left() + symbol + 6);
    }
    if (marked_) {
        SymbolIcon::paint(painter, QRectF(inner.right() - symbol, inner.center().y() - symbol / 2, symbol, symbol),
                          "checkmark", checkInAccent_ ? accentOf(this) : text);
        inner.setRight(inner.right() - symbol - 6);
    }
    painter.setFont(font());
    painter.setPen(text);
    painter.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(font()).elidedText(this->text(), Qt::ElideRight, static_cast<int>(inner.width())));
    painter.end();
    if (showsFocusRing()) paintFocusRing(this);
}

void SidebarRowButton::focusInEvent(QFocusEvent* event) {
    keyboardFocus_ = ringFor(event->reason()).value_or(keyboardFocus_);
    QAbstractButton::focusInEvent(event);
}

namespace {

// The focus button: its layout draws the name and caption; it draws only the keyboard focus.
class TrackerFocusButton : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;
    bool showsFocusRing() const { return hasFocus() && keyboardFocus_; }

protected:
    void paintEvent(QPaintEvent*) override {
        if (showsFocusRing()) paintFocusRing(this);
    }
    void focusInEvent(QFocusEvent* event) override {
        keyboardFocus_ = ringFor(event->reason()).value_or(keyboardFocus_);
        QAbstractButton::focusInEvent(event);
    }
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QAbstractButton::sizeHint(); }

private:
    bool keyboardFocus_ = false;
};

// The tracker symbol, drawn in the accent the row's theme has now.
class TrackerSymbol : public QWidget {
public:
    TrackerSymbol(int side, QWidget* parent) : QWidget(parent) {
        setFixedSize(side, side);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        SymbolIcon::paint(painter, QRectF(rect()), "square.stack", accentOf(this));
    }
    void changeEvent(QEvent* event) override {
        // The theme's accent arrives as the palette's highlight.
        if (event->type() == QEvent::PaletteChange) update();
        QWidget::changeEvent(event);
    }
};

}  // namespace

QStringList TrackerName::lines(const QString& name, const QFont& font, int width) {
    const QFontMetrics metrics(font);
    width = std::max(width, 1);
    if (metrics.horizontalAdvance(name) <= width) return {name};
    QTextLayout layout(name, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    if (first.isValid()) first.setLineWidth(width);
    layout.endLayout();
    // A first word wider than the row: one line, shortened in the middle.
    if (!first.isValid() || first.naturalTextWidth() > width || first.textLength() >= name.size())
        return {metrics.elidedText(name, Qt::ElideMiddle, width)};
    const QString rest = name.mid(first.textLength()).trimmed();
    return {name.left(first.textLength()).trimmed(), metrics.elidedText(rest, Qt::ElideMiddle, width)};
}

TrackerName::TrackerName(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TrackerName::setText(const QString& text) {
    text_ = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

QStringList TrackerName::shownLines() const { return lines(text_, font(), width()); }

int TrackerName::heightForWidth(int width) const {
    return static_cast<int>(lines(text_, font(), width).size()) * QFontMetrics(font()).lineSpacing();
}

QSize TrackerName::sizeHint() const {
    const QFontMetrics metrics(font());
    return {std::min(metrics.horizontalAdvance(text_), 160), metrics.lineSpacing()};
}

QSize TrackerName::minimumSizeHint() const { return {0, QFontMetrics(font()).lineSpacing()}; }

void TrackerName::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(Appearance::label(Appearance::Label::primary));
    const int spacing = QFontMetrics(font()).lineSpacing();
    int top = 0;
    for (const QString& line : shownLines()) {
        painter.drawText(QRect(0, top, width(), spacing), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
        top += spacing;
    }
}

TrackerRow::TrackerRow(const ActivityTracker& tracker, QWidget* parent)
    : QWidget(parent),
      focus_(new TrackerFocusButton(this)),
      name_(new TrackerName(focus_)),
      caption_(new QLabel(focus_)),
      edit_(new QToolButton(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto* label = new QHBoxLayout(focus_);
    label->setContentsMargins(8, 8, 0, 8);
    label->setSpacing(8);
    symbol_ = new TrackerSymbol(QFontMetrics(TextStyle::font(TextStyle::body)).height(), focus_);
    label->addWidget(symbol_, 0, Qt::AlignVCenter);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(3);
    name_->setFont(TextStyle::font(TextStyle::body));
    caption_->setTextFormat(Qt::PlainText);
    caption_->setFont(TextStyle::font(TextStyle::caption));
    foregroundStyle(caption_, Appearance::Label::secondary);
    caption_->setAttribute(Qt::WA_TransparentForMouseEvents);
    lines->addWidget(name_);
    lines->addWidget(caption_);
    label->addLayout(lines, 1);
    focus_->setCursor(Qt::PointingHandCursor);
    focus_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(focus_, 1);
    edit_->setIcon(SymbolIcon::icon("pencil", [] { return Appearance::text(); }));
    edit_->setAutoRaise(true);
    edit_->setFixedSize(28, 32);
    edit_->setCursor(Qt::PointingHandCursor);
    row->addWidget(edit_, 0, Qt::AlignVCenter);
    show(tracker, {}, false);
}

void TrackerRow::show(const ActivityTracker& tracker, const std::string& caption, bool focused) {
    const QString name = QString::fromStdString(tracker.name);
    name_->setText(name);
    caption_->setText(QString::fromStdString(caption));
    focused_ = focused;
    Accessibility{.identifier = "focus-tracker-" + QString::fromStdString(tracker.id), .label = "Focus tracker " + name, .hint = focused ? QStringLiteral("selected") : QString(), .help = {}}
        .applyTo(focus_);
    Accessibility{.identifier = {}, .label = "Edit tracker " + name, .hint = {}, .help = "Edit " + name}.applyTo(edit_);
    update();
}

void TrackerRow::paintEvent(QPaintEvent*) {
    if (!focused_) return;
    QPainter painter(this);
    fillHighlight(painter, rect(), this);
}

ActivitySidebar::ActivitySidebar(ActivityModel& pane, Navigator& navigator, std::function<bool()> isVisible,
                                 QWidget* parent)
    : QWidget(parent), pane(pane), navigator(navigator), isVisible(std::move(isVisible)) {
    setObjectName("activity-sidebar");
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    build();
    connect(&navigator, &Navigator::changed, this, [this](Navigator::Field field) {
        if (field == Navigator::Field::period) {
            ActivitySidebarRules::periodChanged(this->navigator);
            refreshPeriod();
        }
    });
    connect(&pane, &ActivityModel::changed, this, [this](ActivityModel::Field field) {
        switch (field) {
            case ActivityModel::Field::trackers:
            case ActivityModel::Field::timeline:
            case ActivityModel::Field::focusedTracker:
            case ActivityModel::Field::saveError: refreshTrackers(); break;
            case ActivityModel::Field::isEditing:
                refreshTrackers();
                syncSheet();
                break;
            default: break;
        }
    });
    connect(&SnapshotDriver::shared(), &SnapshotDriver::changed, this, [this](SnapshotDriver::Field field) {
        if (field == SnapshotDriver::Field::showsRangeCalendar) setShowsCalendar(SnapshotDriver::shared().showsRangeCalendar);
    });
    connect(&Appearance::shared(), &Appearance::changed, this, [this] { update(); });
    refreshPeriod();
    refreshTrackers();
    if (pane.isEditing) syncSheet();
}

ActivitySidebar::~ActivitySidebar() {
    if (editorShown_) SheetHost::of(window()).setSheet(editorOwner, std::nullopt);
    if (popover_) popover_->deleteLater();
}

void ActivitySidebar::build() {
    auto* whole = new QVBoxLayout(this);
    whole->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    whole->addWidget(scroll);
    auto* content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(content);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(20);

    auto* periods = new QVBoxLayout;
    periods->setSpacing(4);
    QLabel* periodHeading = heading("PERIOD", content);
    periodHeading->setContentsMargins(0, 0, 0, 4);
    periods->addWidget(periodHeading);
    for (HistoryRangePreset preset : ActivitySidebarRules::quickPeriods) {
        auto* row = new SidebarRowButton(qtText(title(preset)), content);
        row->setObjectName("period-" + qtText(rawValue(preset)));
        connect(row, &QAbstractButton::clicked, this, [this, preset] { select(HistoryRange(preset)); });
        periods->addWidget(row);
        periodRows_.emplace_back(preset, row);
    }
    more_ = new SidebarRowButton("More periods\u2026", content);
    more_->setVerticalInset(4);
    menu_ = new QMenu(more_);
    for (HistoryRangePreset preset : ActivitySidebarRules::morePeriods) {
        QAction* action = menu_->addAction(qtText(title(preset)));
        connect(action, &QAction::triggered, this, [this, preset] { select(HistoryRange(preset)); });
    }
    connect(more_, &QAbstractButton::clicked, this, [this] { menu_->popup(more_->mapToGlobal(QPoint(0, more_->height()))); });
    periods->addWidget(more_);
    custom_ = new SidebarRowButton("Custom dates\u2026", content);
    custom_->setLeadingSymbol("calendar");
    custom_->setObjectName("custom-dates");
    connect(custom_, &QAbstractButton::clicked, this, [this] { setShowsCalendar(true); });
    periods->addWidget(custom_);
    caption_ = new QLabel(content);
    caption_->setObjectName("period-caption");
    caption_->setFont(TextStyle::font(TextStyle::caption));
    caption_->setContentsMargins(10, 0, 10, 0);
    foregroundStyle(caption_, Appearance::Label::secondary);
    periods->addWidget(caption_);
    stack->addLayout(periods);

    auto* divider = new QFrame(content);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    foregroundStyle(divider, Appearance::Label::quaternary);
    stack->addWidget(divider);

    auto* trackers = new QVBoxLayout;
    trackers->setSpacing(10);
    auto* header = new QHBoxLayout;
    header->addWidget(heading("TRACKERS", content));
    header->addStretch(1);
    plus_ = new QToolButton(content);
    plus_->setIcon(SymbolIcon::icon("plus", [] { return Appearance::text(); }));
    plus_->setAutoRaise(true);
    Accessibility{.identifier = "new-tracker", .label = "New tracker", .hint = {}, .help = "New tracker"}.applyTo(plus_);
    connect(plus_, &QToolButton::clicked, this, [this] { ActivitySidebarRules::beginNew(this->pane, this->navigator); });
    header->addWidget(plus_);
    trackers->addLayout(header);
    empty_ = new QWidget(content);
    auto* emptyColumn = new QVBoxLayout(empty_);
    emptyColumn->setContentsMargins(0, 0, 0, 0);
    emptyColumn->setSpacing(10);
    auto* emptyText = new QLabel(ActivitySidebarRules::emptyTrackersText, empty_);
    emptyText->setWordWrap(true);
    emptyText->setFont(TextStyle::font(TextStyle::callout));
    foregroundStyle(emptyText, Appearance::Label::secondary);
    emptyColumn->addWidget(emptyText);
    create_ = new QPushButton(SymbolIcon::icon("plus", [] { return Appearance::text(); }), "Create a tracker", empty_);
    create_->setObjectName("create-tracker");
    create_->setAutoDefault(false);
    connect(create_, &QPushButton::clicked, this, [this] { ActivitySidebarRules::beginNew(this->pane, this->navigator); });
    emptyColumn->addWidget(create_, 0, Qt::AlignLeft);
    trackers->addWidget(empty_);
    rowsLayout_ = new QVBoxLayout;
    rowsLayout_->setSpacing(2);
    trackers->addLayout(rowsLayout_);
    saveError_ = new MessageLine(MessageLine::Kind::error, TextStyle::font(TextStyle::caption), content);
    saveError_->setObjectName("tracker-save-error");
    trackers->addWidget(saveError_);
    stack->addLayout(trackers);
    stack->addStretch(1);
}

SidebarRowButton* ActivitySidebar::periodRow(HistoryRangePreset preset) const {
    for (const auto& [each, row] : periodRows_) {
        if (each == preset) return row;
    }
    return nullptr;
}

void ActivitySidebar::select(const HistoryRange& range) { ActivitySidebarRules::select(navigator, range); }

std::string ActivitySidebar::trackerCaption(const ActivityTracker& tracker) const {
    return ActivitySidebarRules::trackerCaption(tracker, pane.timeline);
}

void ActivitySidebar::refreshPeriod() {
    const HistoryRange& period = navigator.period;
    for (const auto& [preset, row] : periodRows_) {
        const bool selected = ActivitySidebarRules::isSelected(period, preset);
        row->setMarked(selected, selected, true);
    }
    custom_->setMarked(period.preset == HistoryRangePreset::custom, false, false);
    const std::optional<std::string> caption = ActivitySidebarRules::periodCaption(period, SystemClock::shared()->now());
    caption_->setVisible(caption.has_value());
    caption_->setText(caption ? QString::fromStdString(*caption) : QString());
}

void ActivitySidebar::refreshTrackers() {
    const std::vector<ActivityTracker>& trackers = pane.trackers;
    empty_->setVisible(trackers.empty() && !pane.isEditing);
    while (rows_.size() > trackers.size()) {
        delete rows_.back();
        rows_.pop_back();
    }
    for (std::size_t index = 0; index < trackers.size(); ++index) {
        if (index == rows_.size()) {
            auto* row = new TrackerRow(trackers[index], rowsLayout_->parentWidget());
            rowsLayout_->addWidget(row);
            rows_.push_back(row);
            // Rows are reused by position: each click reads the tracker at its place now.
            connect(row->focusButton(), &QAbstractButton::clicked, this, [this, index] {
                if (index < this->pane.trackers.get().size()) {
                    ActivitySidebarRules::focus(this->pane, this->navigator, this->pane.trackers.get()[index].id);
                }
            });
            connect(row->editButton(), &QToolButton::clicked, this, [this, index] {
                if (index < this->pane.trackers.get().size()) this->pane.begin(this->pane.trackers.get()[index]);
            });
        }
        const ActivityTracker& tracker = trackers[index];
        rows_[index]->show(tracker, trackerCaption(tracker), pane.focusedTracker.get() == tracker.id);
    }
    saveError_->say(pane.saveError);
}

void ActivitySidebar::syncSheet() {
    SheetHost& host = SheetHost::of(window());
    if (!pane.isEditing) {
        editorShown_ = false;
        host.setSheet(editorOwner, std::nullopt);
        // However the editor ended, the draft goes with it.
        pane.cancelEditing();
        return;
    }
    if (editorShown_) return;
    editorShown_ = true;
    ++editorSession_;
    ActivityModel* model = &pane;
    host.setSheet(editorOwner,
                  SheetHost::Sheet{QString("tracker-editor-%1").arg(editorSession_),
                                   [this, model] {
                                       auto* editor = new TrackerEditor(*model, isVisible);
                                       hoverDetailsSurface(editor, 360);
                                       theme(editor, Theme::of(this));
                                       editor_ = editor;
                                       return editor;
                                   },
                                   [model] { model->cancelEditing(); }});
}

void ActivitySidebar::visibilityChanged() {
    if (editor_) editor_->visibilityChanged();
}

void ActivitySidebar::setShowsCalendar(bool shows) {
    if (showsCalendar_ == shows) return;
    showsCalendar_ = shows;
    if (!shows) {
        if (popover_) popover_->close();
        return;
    }
    auto* view = new PeriodCalendarView(navigator.period);
    popover_ = new AnchoredPopover(window(), view);
    connect(popover_, &AnchoredPopover::closed, this, [this] {
        showsCalendar_ = false;
        if (popover_) popover_->deleteLater();
        popover_ = nullptr;
    });
    // Against the row that asked for it; the popover keeps itself inside the screen.
    popover_->showAgainst(custom_);
}

}  // namespace morrowlake
