#include "App/UI/Settings/Update/UpdateSettingsPane.hpp"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "App/Features/Settings/PaneRules.hpp"
#include "App/Features/Settings/Update/UpdatePaneRules.hpp"
#include "App/Features/Settings/StoredSettings.hpp"
#include "App/Features/Settings/Update/UpdatePaneModel.hpp"
#include "App/UI/Design/Theme.hpp"
#include "App/UI/Kit/Accessibility.hpp"
#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Kit/MessageLine.hpp"
#include "App/UI/Kit/SymbolIcon.hpp"
#include "App/UI/Kit/TextStyle.hpp"
#include "App/UI/Kit/ViewEnvironment.hpp"
#include "App/UI/Kit/WrapLabel.hpp"
#include "App/UI/Settings/SettingsFootnote.hpp"
#include "App/Updates/UpdaterBox.hpp"

namespace morrowlake {

namespace {

constexpr int iconSize = 12;

}  // namespace

UpdatesSettingsSection::UpdatesSettingsSection(UpdatePaneModel& model, QWidget* parent) : SettingsSection("Updates", parent) {
    const UpdatePaneModel* owner = &model;
    automatic = settingsSwitch(
        model.settings, "Check for updates automatically",
        [](const Settings& settings) { return settings.checksForUpdatesAutomatically; },
        [owner](bool wanted) { PaneRules::start(owner->setChecksForUpdatesAutomatically(wanted)); }, this);
    Accessibility{{}, "Check for updates automatically", {}, {}}.applyTo(automatic);
    addRow(automatic);
    silent = settingsSwitch(
        model.settings, "Install them silently in the background",
        [](const Settings& settings) { return settings.installsUpdatesSilently; },
        [owner](bool wanted) { PaneRules::start(owner->setInstallsUpdatesSilently(wanted)); }, this);
    Accessibility{{}, "Download and install updates silently in the background", {}, {}}.applyTo(silent);
    addRow(silent);

    auto* checkRow = new QWidget(this);
    auto* checkLayout = new QHBoxLayout(checkRow);
    checkLayout->setContentsMargins(0, 0, 0, 0);
    checkNow = new QPushButton("Check now", checkRow);
    checkNow->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Accessibility{{}, "Check for updates now", {}, {}}.applyTo(checkNow);
    connect(checkNow, &QPushButton::clicked, this, [owner] { owner->checkForUpdatesNow(); });
    lastCheck = new QLabel(checkRow);
    lastCheck->setTextFormat(Qt::PlainText);
    lastCheck->setFont(Typography::caption());
    foregroundStyle(lastCheck, Appearance::Label::secondary);
    checkLayout->addWidget(checkNow);
    checkLayout->addStretch(1);
    checkLayout->addWidget(lastCheck, 0, Qt::AlignVCenter);
    addRow(checkRow);

    explanation = new MessageLine(MessageLine::Kind::warning, Typography::caption(), this);
    explanation->setSymbol("info.circle", iconSize, 6);
    addRow(explanation);
    maintenanceFootnote = new SettingsFootnote(UpdatePaneRules::maintenanceFootnote, this);
    addRow(maintenanceFootnote);
}

BuildSettingsSection::BuildSettingsSection(QWidget* parent) : SettingsSection("This build", parent) {
    version = new QLabel(QString::fromStdString(UpdatePaneRules::version()));
    version->setTextFormat(Qt::PlainText);
    addRow(labelledValue("Version", version, this));
    appcastValue = new QLabel;
    appcastValue->setTextFormat(Qt::PlainText);
    appcastValue->setFont(TextStyle::font(TextStyle::caption, TextStyle::Variant::monospaced));
    appcast = labelledValue("Appcast", appcastValue, this);
    addRow(appcast);
    addRow(new SettingsFootnote(UpdatePaneRules::historyFootnote, this));
}

UpdateSettingsPane::UpdateSettingsPane(UpdatePaneModel& model, QWidget* parent)
    : SettingsForm(
          [&model]() -> std::vector<QWidget*> { return {new UpdatesSettingsSection(model), new BuildSettingsSection}; },
          parent),
      model(model) {
    connect(&model.settings, &StoredSettings::changed, this, [this] { showModel(); });
    connect(&model.updater, &UpdaterBox::changed, this, [this] { showModel(); });
    connect(&Appearance::shared(), &Appearance::changed, this, [this] { showModel(); });
    ViewEnvironment::observe(this, [this] { showModel(); });
    showModel();
}

bool UpdateSettingsPane::isLive() const { return UpdatePaneRules::isLive(model.updater); }

std::string UpdateSettingsPane::version() const { return UpdatePaneRules::version(); }

std::string UpdateSettingsPane::lastCheckText() const {
    return UpdatePaneRules::lastCheckText(isLive(), model.updater.lastCheck());
}

void UpdateSettingsPane::showEvent(QShowEvent* event) {
    SettingsForm::showEvent(event);
    if (shownOnce_) return;
    shownOnce_ = true;
    model.updater.refresh();
}

void UpdateSettingsPane::showModel() {
    const bool live = isLive();
    const UpdaterBox& box = model.updater;
    UpdatesSettingsSection* section = updates();
    section->automatic->setEnabled(live);
    // Disabled, it still shows the stored value.
    section->silent->setEnabled(UpdatePaneRules::silentEnabled(live, model.settings.value().checksForUpdatesAutomatically));
    section->checkNow->setEnabled(live);
    const QString lastCheck = QString::fromStdString(lastCheckText());
    section->lastCheck->setText(lastCheck);
    section->lastCheck->setAccessibleName("Last checked: " + lastCheck);

    // A stopped updater wins over a held install; with neither, the maintenance footnote.
    const std::string explained = box.explanation();
    section->maintenanceFootnote->setVisible(explained.empty());
    section->explanation->setKind(box.isStopped() ? MessageLine::Kind::note : MessageLine::Kind::warning);
    section->explanation->say(explained.empty() ? std::nullopt : std::optional<std::string>(explained));
    if (!explained.empty()) Accessibility{{}, QString::fromStdString(explained), {}, {}}.applyTo(section->explanation);

    const std::string feed = box.feedURL();
    build()->appcastValue->setText(QString::fromStdString(feed));
    build()->appcast->setVisible(!feed.empty());
}

}  // namespace morrowlake
