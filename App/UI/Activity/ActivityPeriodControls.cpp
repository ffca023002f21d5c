#include "App/UI/Activity/ActivityPeriodControls.hpp"

#include <QAction>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>

#include "App/Features/MainWindow/Navigator.hpp"
#include "App/UI/Kit/Accessibility.hpp"
#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Kit/SymbolIcon.hpp"
#include "App/UI/Kit/TextStyle.hpp"

namespace morrowlake {

namespace {


void apply(QWidget* button, const PeriodControlRules::Button& texts) {
    button->setEnabled(texts.enabled);
    Accessibility{std::nullopt, qtText(texts.accessibilityLabel), std::nullopt, qtText(texts.help)}.applyTo(button);
}

QToolButton* arrow(const char* symbol, const char* identifier, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(identifier));
    button->setIcon(SymbolIcon::icon(symbol, [] { return Appearance::label(Appearance::Label::primary); }));
    button->setIconSize(QSize(14, 14));
    button->setAutoRaise(false);
    return button;
}

}  // namespace

ActivityPeriodControls::ActivityPeriodControls(Navigator& navigator, const Clock& clock, QWidget* parent)
    : QWidget(parent),
      navigator_(navigator),
      clock_(clock),
      previous_(arrow("chevron.left", "previous-period", this)),
      next_(arrow("chevron.right", "next-period", this)),
      today_(new QPushButton(QStringLiteral("Today"), this)),
      previousAction_(new QAction(this)),
      nextAction_(new QAction(this)),
      todayAction_(new QAction(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(previous_, 0, Qt::AlignVCenter);
    row->addWidget(next_, 0, Qt::AlignVCenter);
    row->addWidget(today_, 0, Qt::AlignVCenter);
    today_->setObjectName(QStringLiteral("show-today"));
    today_->setAutoDefault(false);

    // Window shortcuts: they work wherever the focus is in the main window, and a disabled
    // action (an arrow without a page) ignores its keys.
    const std::pair<QAction*, QKeySequence> shortcuts[] = {
        {previousAction_, QKeySequence(Qt::CTRL | Qt::Key_BracketLeft)},
        {nextAction_, QKeySequence(Qt::CTRL | Qt::Key_BracketRight)},
        {todayAction_, QKeySequence(Qt::CTRL | Qt::Key_T)},
    };
    for (const auto& [action, keys] : shortcuts) {
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }
    connect(previousAction_, &QAction::triggered, this, [this] { move(-1); });
    connect(nextAction_, &QAction::triggered, this, [this] { move(1); });
    connect(todayAction_, &QAction::triggered, this, [this] { showToday(); });
    connect(previous_, &QToolButton::clicked, previousAction_, &QAction::trigger);
    connect(next_, &QToolButton::clicked, nextAction_, &QAction::trigger);
    connect(today_, &QPushButton::clicked, todayAction_, &QAction::trigger);
    connect(&navigator_, &Navigator::changed, this, [this](Navigator::Field field) {
        if (field == Navigator::Field::period) refresh();
    });
    refresh();
}

void ActivityPeriodControls::move(int step) {
    PeriodControlRules::move(navigator_, step, clock_.now(), Calendar::current());
    refresh();
}

void ActivityPeriodControls::showToday() {
    PeriodControlRules::showToday(navigator_);
    refresh();
}

void ActivityPeriodControls::refresh() {
    texts_ = PeriodControlRules::texts(navigator_.period.get(), clock_.now(), Calendar::current());
    apply(previous_, texts_.previous);
    apply(next_, texts_.next);
    apply(today_, texts_.today);
    previousAction_->setEnabled(texts_.previous.enabled);
    nextAction_->setEnabled(texts_.next.enabled);
}

}  // namespace morrowlake
