#include "App/UI/Calendar/PeriodCalendarView.hpp"

#include <QAbstractButton>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include "App/UI/Design/Theme.hpp"
#include "App/UI/Kit/AnchoredPopover.hpp"
#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Kit/SymbolIcon.hpp"
#include "App/UI/Kit/TextStyle.hpp"

namespace morrowlake {

// One day of the grid: the day number over the selection fill and the endpoint border.
class PeriodCalendarDayCell : public QAbstractButton {
public:
    explicit PeriodCalendarDayCell(QWidget* parent) : QAbstractButton(parent) {
        setFont(TextStyle::font(TextStyle::body, TextStyle::Variant::monospacedDigits));
        setMinimumSize(10, 32);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFocusPolicy(Qt::NoFocus);
    }

    void present(const CalendarDate& date, bool inMonth, bool selected, bool endpoint) {
        date_ = date;
        inMonth_ = inMonth;
        selected_ = selected;
        endpoint_ = endpoint;
        setText(QString::number(date.day));
        update();
    }
    const CalendarDate& date() const { return date_; }
    bool isSelected() const { return selected_; }
    bool isEndpoint() const { return endpoint_; }
    QSize sizeHint() const override { return {32, 32}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor accent = Theme::of(this).accent.sRGB();
        const QRectF box = QRectF(rect());
        if (selected_) {
            QColor fill = accent;
            fill.setAlphaF(0.25f);
            QPainterPath path;
            path.addRoundedRect(box, 6, 6);
            painter.fillPath(path, fill);
        }
        if (endpoint_) {
            QPainterPath path;
            path.addRoundedRect(box.adjusted(1, 1, -1, -1), 5, 5);
            painter.strokePath(path, QPen(accent, 2));
        }
        QColor colour = Appearance::label(inMonth_ ? Appearance::Label::primary : Appearance::Label::secondary);
        if (!isEnabled()) colour = Appearance::label(Appearance::Label::quaternary);
        painter.setPen(colour);
        painter.setFont(font());
        painter.drawText(box, Qt::AlignCenter, text());
    }

private:
    CalendarDate date_;
    bool inMonth_ = false;
    bool selected_ = false;
    bool endpoint_ = false;
};

namespace {

QLabel* label(const QString& text, TextStyle::Name style, QWidget* parent,
              TextStyle::Variant variant = TextStyle::Variant::standard) {
    auto* made = new QLabel(text, parent);
    made->setFont(TextStyle::font(style, variant));
    return made;
}

QToolButton* chevron(const char* symbol, const char* name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setIcon(SymbolIcon::icon(symbol, [] { return Appearance::label(Appearance::Label::primary); }));
    button->setAutoRaise(true);
    button->setAccessibleName(name);
    button->setToolTip(name);
    return button;
}

}  // namespace

PeriodCalendarView::PeriodCalendarView(Observed<HistoryRange>& selection, PeriodCalendar model, QWidget* parent)
    : QWidget(parent), selection_(selection), model_(std::move(model)) {
    build();
}

PeriodCalendarView::PeriodCalendarView(Observed<HistoryRange>& selection, QWidget* parent)
    : PeriodCalendarView(selection, PeriodCalendar(), parent) {}

void PeriodCalendarView::build() {
    setFixedWidth(width);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(16);

    stack->addWidget(label("Choose a period", TextStyle::headline, this));

    hint_ = label({}, TextStyle::callout, this);
    hint_->setWordWrap(true);
    hint_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    hint_->setFixedHeight(36);
    foregroundStyle(hint_, Appearance::Label::secondary);
    stack->addWidget(hint_);

    auto* header = new QHBoxLayout;
    QToolButton* previous = chevron("chevron.left", "Previous month", this);
    connect(previous, &QToolButton::clicked, this, [this] {
        model_.previousMonth();
        refresh();
    });
    monthMenu_ = new QToolButton(this);
    monthMenu_->setAutoRaise(true);
    monthMenu_->setPopupMode(QToolButton::InstantPopup);
    monthMenu_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    monthMenu_->setFont(TextStyle::font(TextStyle::headline));
    monthMenu_->setAccessibleName("Choose month and year");
    // A borderless menu: the title alone, without the arrow Fusion draws over its last letters.
    monthMenu_->setStyleSheet("QToolButton { border: none; padding: 2px 4px; } QToolButton::menu-indicator { image: none; width: 0; }");
    monthMenu_->setMenu(new QMenu(monthMenu_));
    connect(monthMenu_->menu(), &QMenu::aboutToShow, this, &PeriodCalendarView::rebuildMenu);
    QToolButton* next = chevron("chevron.right", "Next month", this);
    connect(next, &QToolButton::clicked, this, [this] {
        model_.nextMonth();
        refresh();
    });
    header->addWidget(previous);
    header->addStretch();
    header->addWidget(monthMenu_);
    header->addStretch();
    header->addWidget(next);
    stack->addLayout(header);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(2);
    grid->setVerticalSpacing(4);
    for (int column = 0; column < 7; ++column) {
        headers_[column] = label({}, TextStyle::caption, this);
        headers_[column]->setAlignment(Qt::AlignCenter);
        foregroundStyle(headers_[column], Appearance::Label::secondary);
        grid->addWidget(headers_[column], 0, column);
        grid->setColumnStretch(column, 1);
    }
    for (int index = 0; index < PeriodCalendar::cellCount; ++index) {
        auto* cell = new PeriodCalendarDayCell(this);
        cell->setObjectName(QStringLiteral("period-calendar-day-%1").arg(index));
        connect(cell, &QAbstractButton::clicked, this, [this, cell] { pick(cell->date()); });
        cells_[index] = cell;
        grid->addWidget(cell, 1 + index / 7, index % 7);
    }
    stack->addLayout(grid);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setFixedHeight(1);
    divider->setStyleSheet("color: palette(mid);");
    stack->addWidget(divider);

    summary_ = label({}, TextStyle::callout, this, TextStyle::Variant::monospacedDigits);
    summary_->setObjectName("selected-date-range");
    stack->addWidget(summary_);

    auto* buttons = new QHBoxLayout;
    auto* cancelButton = new QPushButton("Cancel", this);
    cancelButton->setAutoDefault(false);
    connect(cancelButton, &QPushButton::clicked, this, &PeriodCalendarView::cancel);
    apply_ = new QPushButton("Apply dates", this);
    apply_->setDefault(true);
    connect(apply_, &QPushButton::clicked, this, &PeriodCalendarView::apply);
    buttons->addWidget(cancelButton);
    buttons->addStretch();
    buttons->addWidget(apply_);
    stack->addLayout(buttons);

    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &PeriodCalendarView::cancel);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    for (int key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* confirm = new QShortcut(QKeySequence(key), this, this, &PeriodCalendarView::apply);
        confirm->setContext(Qt::WidgetWithChildrenShortcut);
    }
    refresh();
}

void PeriodCalendarView::showEvent(QShowEvent* event) {
    model_.appear(selection_.get());
    refresh();
    QWidget::showEvent(event);
}

void PeriodCalendarView::pick(const CalendarDate& date) {
    model_.pick(date);
    refresh();
}

void PeriodCalendarView::apply() {
    const std::optional<HistoryRange> range = model_.applied();
    if (!range) return;
    selection_ = *range;
    dismiss();
}

void PeriodCalendarView::cancel() { dismiss(); }

void PeriodCalendarView::dismiss() {
    Q_EMIT dismissed();
    for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
        if (auto* popover = qobject_cast<AnchoredPopover*>(up)) {
            popover->close();
            return;
        }
    }
}

void PeriodCalendarView::refresh() {
    hint_->setText(QString::fromStdString(model_.hint()));
    monthMenu_->setText(QString::fromStdString(model_.monthTitle()));
    const auto weekdays = model_.weekdayHeaders();
    for (int column = 0; column < 7; ++column) headers_[column]->setText(QString::fromStdString(weekdays[column]));
    for (int index = 0; index < PeriodCalendar::cellCount; ++index) {
        const CalendarDate date = model_.cellDate(index);
        PeriodCalendarDayCell* cell = cells_[index];
        cell->present(date, model_.inShownMonth(date), model_.selected(date), model_.endpoint(date));
        cell->setEnabled(!model_.isFuture(date));
        QString name = QString::fromStdString(model_.accessibleName(date));
        cell->setAccessibleName(name);
        cell->setAccessibleDescription(model_.selected(date) ? "Selected" : QString());
    }
    summary_->setText(QString::fromStdString(model_.summary()));
    apply_->setEnabled(model_.canApply());
}

void PeriodCalendarView::rebuildMenu() {
    QMenu* menu = monthMenu_->menu();
    menu->clear();
    QMenu* months = menu->addMenu("Month");
    const auto symbols = model_.monthSymbols();
    for (int m = 1; m <= 12; ++m) {
        months->addAction(QString::fromStdString(symbols[m - 1]), this, [this, m] {
            model_.setMonth(PeriodCalendar::MonthField::month, m);
            refresh();
        });
    }
    QMenu* years = menu->addMenu("Year");
    for (int year : model_.years()) {
        years->addAction(QString::number(year), this, [this, year] {
            model_.setMonth(PeriodCalendar::MonthField::year, year);
            refresh();
        });
    }
}

}  // namespace morrowlake
