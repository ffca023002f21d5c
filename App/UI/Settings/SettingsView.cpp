#include "App/UI/Settings/SettingsView.hpp"

#include <QFrame>
#include <QHBoxLayout>
#include <QTabBar>
#include <QVBoxLayout>

#include <utility>

#include "App/Features/MainWindow/Navigator.hpp"
#include "App/Features/Settings/PaneRules.hpp"
#include "App/Shell/MainThread.hpp"
#include "App/UI/Kit/TextStyle.hpp"
#include "App/UI/Kit/Accessibility.hpp"
#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Kit/MessageLine.hpp"
#include "App/UI/Kit/WrapLabel.hpp"
#include "App/UI/Settings/SettingsForm.hpp"
#include "App/UI/Snapshot/SnapshotDriver.hpp"

namespace morrowlake {

namespace {

constexpr int tabInset = 16;
constexpr int standardSpacing = 8;

int indexOf(SettingsPane pane) {
    for (std::size_t index = 0; index < allSettingsPanes.size(); ++index)
        if (allSettingsPanes[index] == pane) return static_cast<int>(index);
    return 0;
}

// The polling's empty calls go to the model's.
PermissionPolling::Services pollingOverModel(SettingsView::Polling polling, const SettingsWindowModel& model) {
    if (!polling.bootstrap) polling.bootstrap = model.polling().bootstrap;
    if (!polling.refreshPermissionsIfChanged) polling.refreshPermissionsIfChanged = model.polling().refreshPermissionsIfChanged;
    return polling;
}

}  // namespace

SettingsView::SettingsView(SettingsWindowModel& model, PaneFactory panes, QWidget* parent)
    : SettingsView(model, Polling{}, std::move(panes), parent) {}

SettingsView::SettingsView(SettingsWindowModel& model, Polling polling, PaneFactory panes, QWidget* parent)
    : QWidget(parent),
      model(model),
      polling_(pollingOverModel(std::move(polling), model)),
      panes_(panes ? std::move(panes) : PaneFactory([](SettingsPane) { return new SettingsForm({}); })) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* tabRow = new QHBoxLayout;
    tabRow->setContentsMargins(tabInset, tabInset, tabInset, tabInset);
    tabs_ = new QTabBar(this);
    tabs_->setExpanding(false);
    tabs_->setDrawBase(false);
    tabs_->setFocusPolicy(Qt::TabFocus);
    for (SettingsPane pane : allSettingsPanes) tabs_->addTab(QString::fromUtf8(title(pane)));
    Accessibility{{}, "Settings category", {}, {}}.applyTo(tabs_);
    tabRow->addStretch(1);
    tabRow->addWidget(tabs_);
    tabRow->addStretch(1);
    layout->addLayout(tabRow);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setFixedHeight(1);
    foregroundStyle(divider, Appearance::Label::quaternary);
    layout->addWidget(divider);

    error_ = new MessageLine(MessageLine::Kind::error, font(), this);
    error_->setContentsMargins(standardSpacing, standardSpacing, standardSpacing, standardSpacing);
    Accessibility{"settings-error", {}, {}, {}}.applyTo(error_);
    layout->addWidget(error_);

    paneSlot_ = new QVBoxLayout;
    paneSlot_->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(paneSlot_, 1);

    showError();
    showSelectedPane();

    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
        if (index >= 0 && index < static_cast<int>(allSettingsPanes.size())) setPane(allSettingsPanes[index]);
    });
    connect(&model.navigator, &Navigator::changed, this, [this](Navigator::Field field) {
        if (field == Navigator::Field::settingsPane) showSelectedPane();
    });
    connect(&model, &SettingsWindowModel::changed, this, [this](SettingsWindowModel::Field field) {
        if (field == SettingsWindowModel::Field::settingsError) showError();
        if (field == SettingsWindowModel::Field::isPresentationVisible && isVisible())
            polling_.show(this->model.isPresentationVisible());
    });
    // Only a change of the forced pane moves the selection; clearing it keeps what is shown.
    connect(&SnapshotDriver::shared(), &SnapshotDriver::changed, this, [this](SnapshotDriver::Field field) {
        if (field != SnapshotDriver::Field::forcedSettingsPane) return;
        if (const auto& forced = SnapshotDriver::shared().forcedSettingsPane.get()) setPane(*forced);
    });
}

SettingsView::~SettingsView() = default;

SettingsPane SettingsView::pane() const { return model.navigator.settingsPane; }

void SettingsView::setPane(SettingsPane pane) {
    if (model.navigator.settingsPane.get() == pane) return;
    model.navigator.settingsPane = pane;
}

void SettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    polling_.show(model.isPresentationVisible());
}

void SettingsView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    polling_.hide();
}

void SettingsView::showSelectedPane() {
    const SettingsPane wanted = model.navigator.settingsPane;
    PaneRules::quietly(tabs_, [wanted](QTabBar* tabs) { tabs->setCurrentIndex(indexOf(wanted)); });
    if (shown_ && shownPane_ == wanted) return;
    // A pane lives only while it is selected; it goes on the next turn, since the change may
    // come from one of its own controls.
    if (shown_) {
        shown_->hide();
        paneSlot_->removeWidget(shown_);
        shown_->deleteLater();
    }
    shown_ = panes_(wanted);
    shownPane_ = wanted;
    shown_->setParent(this);
    paneSlot_->addWidget(shown_, 1);
    shown_->show();
}

void SettingsView::showError() {
    error_->say(model.settingsError());
}

}  // namespace morrowlake
