#include "App/UI/MenuBar/MenuBarPopover.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "App/Features/MainWindow/Navigator.hpp"
#include "App/Features/Settings/PaneRules.hpp"
#include "App/Features/Settings/StoredSettings.hpp"
#include "App/Shell/AppTermination.hpp"
#include "App/Shell/MainWindowOpener.hpp"
#include "App/UI/Controls/ClearHistoryMenu.hpp"
#include "App/UI/Kit/Accessibility.hpp"
#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Kit/MaterialPainter.hpp"
#include "App/UI/Kit/SymbolIcon.hpp"
#include "App/UI/Kit/TextStyle.hpp"
#include "App/UI/Kit/WrapLabel.hpp"
#include "App/UI/MenuBar/PopoverDivider.hpp"
#include "App/UI/MenuBar/PopoverPeriods.hpp"
#include "App/UI/MenuBar/PopoverRow.hpp"
#include "App/UI/QWindowRefreshWindow.hpp"
#include "Core/Presentation/OnboardingSteps.hpp"

namespace morrowlake {
namespace {

// The permission notice: its symbol as tall as the caption's letters, a small gap, then the
// title, drawn in the secondary colour; a tool button's own layout leaves the symbol touching
// the text.
class PermissionNoticeButton : public QToolButton {
public:
    static constexpr int gap = 6;
    static constexpr const char* symbol = "exclamationmark.circle";

    using QToolButton::QToolButton;

    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        return {side() + gap + metrics.horizontalAdvance(shownTitle()), std::max(side(), metrics.height())};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor colour = Appearance::label(Appearance::Label::secondary);
        const QRectF icon(0, (height() - side()) / 2.0, side(), side());
        SymbolIcon::paint(painter, icon, symbol, colour);
        painter.setFont(font());
        painter.setPen(colour);
        painter.drawText(QRectF(side() + gap, 0, width() - side() - gap, height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownTitle());
    }

private:
    int side() const { return QFontMetrics(font()).ascent(); }
    // The button's text doubles "&" against mnemonics; the drawn title does not.
    QString shownTitle() const { return QString(text()).replace("&&", "&"); }
};

using ActionRow = PopoverActions::Row;
using Period = PopoverGlance::Period;
using Control = PopoverActions::CaptureControl;


QToolButton* makeRow(QWidget* parent, QVBoxLayout* column, const QString& title, std::string_view symbol,
                     bool isProminent, const char* identifier, const std::optional<QString>& label = std::nullopt) {
    auto* button = new QToolButton(parent);
    row(*button, title, symbol, isProminent);
    Accessibility{.identifier = QString(identifier), .label = label, .hint = std::nullopt, .help = std::nullopt}.applyTo(button);
    column->addWidget(button);
    return button;
}

}  // namespace

MenuBarPopover::MenuBarPopover(Parts parts, bool isMenuBarExtra, QWidget* parent, MenuBarModel::Reads reads)
    : QWidget(parent),
      tray_(parts.tray),
      navigator_(parts.navigator),
      settings_(parts.settings),
      clock_(parts.clock),
      isMenuBarExtra_(isMenuBarExtra),
      popover_(std::make_unique<MenuBarModel>(parts.pool, parts.clock, std::move(reads), std::move(parts.sources))) {
    setObjectName("menu-bar-popover");
    setFixedWidth(panelWidth);
    setAccessibleName(accessibleLabel);
    themeFollowingSettings(this, settings_);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(spacing);

    header_ = new QLabel(this);
    header_->setObjectName("popover-date");
    header_->setFont(TextStyle::font(TextStyle::headline));
    column->addWidget(header_);
    buildLoadSection(column);
    column->addWidget(new PopoverDivider(dividerOpacity, this));
    buildActions(column, parts.clearHistory);

    connect(&tray_, &TrayModel::changed, this, [this](TrayModel::Field field) {
        switch (field) {
        case TrayModel::Field::start:
            refreshLoadState();
            refreshActions();
            break;
        case TrayModel::Field::windowPermissionMissing: refreshLoadState(); break;
        case TrayModel::Field::capture: refreshCaptureControl(); break;
        case TrayModel::Field::update: refreshActions(); break;
        case TrayModel::Field::refreshTick:
            refreshHeader();
            startLoad(false);
            break;
        }
    });
    connect(&settings_, &StoredSettings::changed, this, [this] { refreshActions(); });
    connect(popover_.get(), &MenuBarModel::changed, this, [this](MenuBarModel::Field field) {
        if (field == MenuBarModel::Field::glance) {
            if (periods_) {
                periods_->hide();
                periods_->deleteLater();
                periods_ = nullptr;
            }
        }
        if (field != MenuBarModel::Field::offsets) refreshPeriodArea();
    });
    new WindowReader(this, [this](QWidget* window) { windowKnown(window); });

    refreshHeader();
    refreshLoadState();
    refreshPeriodArea();
    refreshCaptureControl();
}

MenuBarPopover::~MenuBarPopover() {
    if (observedWindow_) observedWindow_->removeEventFilter(this);
}

void MenuBarPopover::buildLoadSection(QVBoxLayout* column) {
    starting_ = new QWidget(this);
    auto* startingRow = new QHBoxLayout(starting_);
    startingRow->setContentsMargins(0, 0, 0, 0);
    startingRow->setSpacing(8);
    auto* progress = new QProgressBar(starting_);
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedSize(48, 6);
    progress->setAccessibleName(startingText);
    startingRow->addWidget(progress);
    auto* startingLabel = new QLabel(startingText, starting_);
    startingLabel->setFont(TextStyle::font(TextStyle::callout));
    startingRow->addWidget(startingLabel, 1);
    column->addWidget(starting_);

    failedTitle_ = new QWidget(this);
    auto* failedRow = new QHBoxLayout(failedTitle_);
    failedRow->setContentsMargins(0, 0, 0, 0);
    failedRow->setSpacing(6);
    auto* warning = new QLabel(failedTitle_);
    warning->setPixmap(SymbolIcon::pixmap("exclamationmark.triangle", QSize(16, 16),
                                          Appearance::label(Appearance::Label::primary), devicePixelRatioF()));
    failedRow->addWidget(warning);
    auto* failedLabel = new QLabel(stoppedTitle, failedTitle_);
    failedLabel->setFont(TextStyle::font(TextStyle::headline));
    failedRow->addWidget(failedLabel, 1);
    column->addWidget(failedTitle_);
    failedMessage_ = new WrapLabel({}, this);
    failedMessage_->setObjectName("popover-failure");
    failedMessage_->setFont(TextStyle::font(TextStyle::callout));
    foregroundStyle(failedMessage_, Appearance::Label::secondary);
    column->addWidget(failedMessage_);

    permissionNotice_ = new PermissionNoticeButton(this);
    // "&" would mark a mnemonic.
    permissionNotice_->setText(qtText(permissionNoticeTitle).replace("&", "&&"));
    permissionNotice_->setFont(Typography::caption());
    foregroundStyle(permissionNotice_, Appearance::Label::secondary);
    Accessibility{.identifier = QString("popover-permission-notice"),
                  .label = std::nullopt,
                  .hint = QString(permissionNoticeHint),
                  .help = std::nullopt}
        .applyTo(permissionNotice_);
    connect(permissionNotice_, &QToolButton::clicked, this, [this] { openCaptureSettings(); });
    column->addWidget(permissionNotice_, 0, Qt::AlignLeft);

    periodArea_ = new QWidget(this);
    periodArea_->setObjectName("popover-periods");
    periodLayout_ = new QVBoxLayout(periodArea_);
    periodLayout_->setContentsMargins(0, 0, 0, 0);
    periodText_ = new WrapLabel({}, periodArea_);
    periodText_->setFont(Typography::caption());
    foregroundStyle(periodText_, Appearance::Label::secondary);
    periodLayout_->addWidget(periodText_);
    column->addWidget(periodArea_);
}

void MenuBarPopover::buildActions(QVBoxLayout* column, ClearHistoryModel& clearing) {
    actions_ = new QWidget(this);
    actions_->setObjectName("popover-actions");
    auto* rows = new QVBoxLayout(actions_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(rowSpacing);

    updateRow_ = makeRow(actions_, rows, {}, "arrow.down.circle.fill", true, "popover-update");
    connect(updateRow_, &QToolButton::clicked, this, [this] {
        presentation_.dismiss();
        if (MainWindowOpener::activateApplication) MainWindowOpener::activateApplication();
        tray_.operations().checkForUpdates();
    });
    setupRow_ = makeRow(actions_, rows, OnboardingSteps::unfinishedRowTitle, "sparkles", true, "popover-setup",
                        QString("Finish setting Morrowlake up"));
    connect(setupRow_, &QToolButton::clicked, this, [this] {
        tray_.operations().startOnboarding();
        openMainWindow();
    });
    openRow_ = makeRow(actions_, rows, "Open Morrowlake", "arrow.up.forward.app", true, "popover-open",
                       QString("Open the Morrowlake window"));
    connect(openRow_, &QToolButton::clicked, this, [this] { openMainWindow(); });

    captureControl_ = makeRow(actions_, rows, {}, "play", false, "popover-capture");
    pauseMenu_ = new QMenu(captureControl_);
    pauseMenu_->addAction("For an hour", this,
                          [this] { PaneRules::start(tray_.operations().pauseCapture(PauseDuration::oneHour)); });
    pauseMenu_->addAction("Until tomorrow", this,
                          [this] { PaneRules::start(tray_.operations().pauseCapture(PauseDuration::untilTomorrow)); });
    connect(captureControl_, &QToolButton::clicked, this, [this] {
        switch (captureControlKind()) {
        case Control::turnOn: PaneRules::start(tray_.operations().turnCaptureOn()); break;
        case Control::resume: PaneRules::start(tray_.operations().resumeCapture()); break;
        case Control::reviewSettings: openCaptureSettings(); break;
        case Control::pauseMenu: break;  // the button opens its menu
        }
    });

    clearHistory_ = new ClearHistoryMenu(
        clearing,
        [](QToolButton& button, const QString& title, std::string_view symbol) {
            morrowlake::row(button, title, symbol, false);
        },
        actions_);
    // The row takes the column's width, as every row does.
    clearHistory_->layout()->setAlignment(clearHistory_->button(), Qt::Alignment());
    rows->addWidget(clearHistory_);

    settingsRow_ = makeRow(actions_, rows, QString::fromUtf8("Settings…"), "gearshape", false, "popover-settings");
    connect(settingsRow_, &QToolButton::clicked, this, [this] { openSettings(); });
    quitRow_ = makeRow(actions_, rows, "Quit", "power", false, "popover-quit", QString("Quit Morrowlake"));
    connect(quitRow_, &QToolButton::clicked, this, [this] { quit(); });
    column->addWidget(actions_);
    refreshActions();
}

std::optional<FeatureStores> MenuBarPopover::stores() const { return popover_->stores(); }

void MenuBarPopover::openMainWindow() {
    presentation_.dismiss();
    MainWindowOpener::openMainWindow();
}

void MenuBarPopover::openSettings() {
    presentation_.dismiss();
    if (!MainWindowOpener::settingsOpener) return;
    MainWindowOpener::settingsOpener();
    if (MainWindowOpener::activateApplication) MainWindowOpener::activateApplication();
}

void MenuBarPopover::openCaptureSettings() {
    if (navigator_.settingsPane.get() != SettingsPane::capture) navigator_.settingsPane = SettingsPane::capture;
    openSettings();
}

void MenuBarPopover::quit() { AppTermination::requestQuit(); }

QString MenuBarPopover::resumeTitle() const {
    return QString::fromStdString(
        PopoverActions::resumeTitle(tray_.capture->pausedUntil, Locale::current(), Calendar::current()));
}

PopoverActions::CaptureControl MenuBarPopover::captureControlKind() const { return tray_.capture->control; }

QToolButton* MenuBarPopover::row(PopoverActions::Row which) const {
    switch (which) {
    case ActionRow::update: return updateRow_;
    case ActionRow::setupReminder: return setupRow_;
    case ActionRow::openMainWindow: return openRow_;
    case ActionRow::captureControl: return captureControl_;
    case ActionRow::clearHistory: return clearHistory_->button();
    case ActionRow::settings: return settingsRow_;
    case ActionRow::quit: return quitRow_;
    }
    return nullptr;
}

QStringList MenuBarPopover::shownTexts() const {
    QStringList texts;
    auto add = [&](const QWidget* widget, const QString& shown) {
        if (widget->isVisibleTo(this)) texts << shown;
    };
    add(header_, header_->text());
    add(starting_, startingText);
    add(failedTitle_, stoppedTitle);
    add(failedMessage_, failedMessage_->text());
    add(permissionNotice_, permissionNotice_->text().replace("&&", "&"));
    if (periodArea_->isVisibleTo(this)) {
        if (periods_) texts << "periods";
        add(periodText_, periodText_->text());
    }
    texts << "divider";
    for (ActionRow which : {ActionRow::update, ActionRow::setupReminder, ActionRow::openMainWindow, ActionRow::captureControl, ActionRow::clearHistory,
                      ActionRow::settings, ActionRow::quit}) {
        QToolButton* button = row(which);
        if (const PopoverRow* shown = PopoverRow::of(button); shown && button->isVisibleTo(this)) texts << shown->title();
    }
    return texts;
}

void MenuBarPopover::refreshHeader() {
    header_->setText(
        QString::fromStdString(PopoverActions::headerTitle(clock_->now(), Locale::current(), Calendar::current())));
}

void MenuBarPopover::refreshLoadState() {
    const TrayModel::Start& state = tray_.start.get();
    starting_->setVisible(state.value == TrayModel::Start::starting);
    failedTitle_->setVisible(state.value == TrayModel::Start::failed);
    failedMessage_->setVisible(state.value == TrayModel::Start::failed);
    failedMessage_->setText(QString::fromStdString(state.message));
    permissionNotice_->setVisible(state.value == TrayModel::Start::ready && tray_.windowPermissionMissing);
    periodArea_->setVisible(state.value == TrayModel::Start::ready);
}

void MenuBarPopover::refreshPeriodArea() {
    const std::optional<PopoverGlance>& glance = popover_->glance.get();
    if (glance && !glance->isEmpty()) {
        if (!periods_) {
            PopoverPeriods::Callbacks callbacks;
            callbacks.onStep = [this](Period period, int by) { PaneRules::start(popover_->step(period, by)); };
            callbacks.onLatest = [this](Period period) { PaneRules::start(popover_->showLatest(period)); };
            callbacks.onOpenDay = [this](const std::string& dayKey) {
                navigator_.showDay(dayKey, std::nullopt, clock_->now());
                openMainWindow();
            };
            callbacks.onOpenPeriod = [this](const HistoryRange& range) {
                navigator_.show(range);
                openMainWindow();
            };
            periods_ = new PopoverPeriods(*glance, std::move(callbacks), periodArea_);
            periodLayout_->addWidget(periods_);
        }
        periodText_->hide();
        return;
    }
    periodText_->setText(popover_->hasLoaded.get() ? QString::fromStdString(popover_->emptyMessage.get())
                                                   : QString(readingText));
    periodText_->show();
}

void MenuBarPopover::refreshActions() {
    const std::optional<std::string>& updateTitle = tray_.update->rowTitle;
    const bool ready = tray_.start->value == TrayModel::Start::ready;
    const std::vector<ActionRow> shown =
        PopoverActions::rows(ready, settings_.value().onboardingCompleted, updateTitle.has_value());
    for (ActionRow which : {ActionRow::update, ActionRow::setupReminder, ActionRow::openMainWindow, ActionRow::captureControl, ActionRow::settings, ActionRow::quit}) {
        row(which)->setVisible(std::find(shown.begin(), shown.end(), which) != shown.end());
    }
    clearHistory_->setVisible(std::find(shown.begin(), shown.end(), ActionRow::clearHistory) != shown.end());
    if (updateTitle) {
        morrowlake::row(*updateRow_, QString::fromStdString(*updateTitle), "arrow.down.circle.fill", true);
        const std::optional<std::string> label =
            PopoverActions::updateAccessibilityLabel(updateTitle, tray_.update->rowAccessibilityLabel);
        updateRow_->setAccessibleName(QString::fromStdString(label.value_or(*updateTitle)));
    }
    refreshCaptureControl();
}

void MenuBarPopover::refreshCaptureControl() {
    const Control kind = captureControlKind();
    switch (kind) {
    case Control::turnOn: morrowlake::row(*captureControl_, "Turn capture on", "play", false); break;
    case Control::resume: morrowlake::row(*captureControl_, resumeTitle(), "play", false); break;
    case Control::pauseMenu: morrowlake::row(*captureControl_, "Pause capture", "pause", false); break;
    case Control::reviewSettings:
        morrowlake::row(*captureControl_, "Review capture settings", "exclamationmark.circle", false);
        break;
    }
    captureControl_->setAccessibleName(PopoverRow::of(captureControl_)->title());
    if (kind == Control::pauseMenu) {
        captureControl_->setMenu(pauseMenu_);
        captureControl_->setPopupMode(QToolButton::InstantPopup);
    } else {
        captureControl_->setMenu(nullptr);
        captureControl_->setPopupMode(QToolButton::DelayedPopup);
    }
}

void MenuBarPopover::windowKnown(QWidget* window) {
    presentation_.window = window;
    presentation_.usesStatusItem = isMenuBarExtra_;
    if (observedWindow_ == window) return;
    if (observedWindow_) observedWindow_->removeEventFilter(this);
    observedWindow_ = window;
    window->installEventFilter(this);
    if (QWindow* handle = window->windowHandle())
        tray_.operations().observeWindow(QWindowRefreshWindow::forWindow(handle));
}

void MenuBarPopover::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refreshHeader();
    startLoad(true);
}

bool MenuBarPopover::eventFilter(QObject* watched, QEvent* event) {
    // The handle's window going out of sight puts the glances back for the next opening.
    if (watched == observedWindow_ && event->type() == QEvent::Hide) startReset();
    return QWidget::eventFilter(watched, event);
}

void MenuBarPopover::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The rounded glass shows what lies behind its corners, except in a frameless window that
    // cannot be see-through, which it fills whole.
    const QWidget* host = window();
    const bool seeThrough = host == this ? MaterialPainter::windowsCanBeTranslucent()
                                         : host->testAttribute(Qt::WA_TranslucentBackground) ||
                                               !host->windowFlags().testFlag(Qt::FramelessWindowHint);
    MaterialPainter::paint(painter, rect(), Material{.cornerRadius = cornerRadius, .shadow = false}, seeThrough);
}

void MenuBarPopover::startLoad(bool opening) {
    PaneRules::start(opening ? popover_->open() : popover_->reload());
}

void MenuBarPopover::startReset() { PaneRules::start(popover_->reset()); }

}  // namespace morrowlake
