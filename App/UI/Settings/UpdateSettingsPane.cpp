#include "App/UI/Settings/UpdateSettingsPane.hpp"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "App/Features/Settings/PaneRules.hpp"
#include "App/Features/Settings/UpdatePaneRules.hpp"
#include "App/Model/AppModel.hpp"
#include "App/UI/Design/Theme.hpp"
#include "App/UI/Design/Typography.hpp"
#include "App/UI/Kit/Accessibility.hpp"
#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Kit/SymbolIcon.hpp"
#include "App/UI/Kit/TextStyle.hpp"
#include "App/UI/Kit/ViewEnvironment.hpp"
#include "App/UI/Kit/WrapLabel.hpp"
#include "App/UI/Settings/SettingsFootnote.hpp"

namespace morrowlake {

namespace {

constexpr int iconSize = 12;

void colour(QWidget* view, const QColor& colour) {
    QPalette palette = view->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::WindowText, colour);
    view->setPalette(palette);
}

}  // namespace

UpdatesSettingsSection::UpdatesSettingsSection(AppModel& model, QWidget* parent) : SettingsSection("Updates", parent) {
    AppModel* owner = &model;
    automatic = settingsSwitch(
        model, "Check for updates automatically",
        [](const Settings& settings) { return settings.checksForUpdatesAutomatically; },
        [owner](bool wanted) { PaneRules::start(owner->setChecksForUpdatesAutomatically(wanted)); }, this);
    Accessibility{{}, "Check for updates automatically", {}, {}}.applyTo(automatic);
    addRow(automatic);
    silent = settingsSwitch(
        model, "Install them silently in the background",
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

    explanation = new QWidget(this);
    auto* explanationLayout = new QHBoxLayout(explanation);
    explanationLayout->setContentsMargins(0, 0, 0, 0);
    explanationLayout->setSpacing(6);
    explanationIcon = new QLabel(explanation);
    explanationIcon->setFixedSize(iconSize, iconSize);
    explanationText = new WrapLabel(QString(), explanation);
    explanationText->setFont(Typography::caption());
    explanationLayout->addWidget(explanationIcon, 0, Qt::AlignTop);
    explanationLayout->addWidget(explanationText, 1);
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

UpdateSettingsPane::UpdateSettingsPane(AppModel& model, QWidget* parent)
    : SettingsForm(
          [&model]() -> std::vector<QWidget*> { return {new UpdatesSettingsSection(model), new BuildSettingsSection}; },
          parent),
      model(model) {
    connect(&model, &AppModel::changed, this, [this](AppModel::Field field) {
        if (field == AppModel::Field::settings) showModel();
    });
    connect(&model.updaterBox, &UpdaterBox::changed, this, [this] { showModel(); });
    connect(&Appearance::shared(), &Appearance::changed, this, [this] { showModel(); });
    ViewEnvironment::observe(this, [this] { showModel(); });
    showModel();
}

bool UpdateSettingsPane::isLive() const { return UpdatePaneRules::isLive(model.updaterBox); }

std::string UpdateSettingsPane::version() const { return UpdatePaneRules::version(); }

std::string UpdateSettingsPane::lastCheckText() const {
    return UpdatePaneRules::lastCheckText(isLive(), model.updaterBox.lastCheck());
}

void UpdateSettingsPane::showEvent(QShowEvent* event) {
    SettingsForm::showEvent(event);
    if (shownOnce_) return;
    shownOnce_ = true;
    model.updaterBox.refresh();
}

void UpdateSettingsPane::showModel() {
    const bool live = isLive();
    const UpdaterBox& box = model.updaterBox;
    UpdatesSettingsSection* section = updates();
    section->automatic->setEnabled(live);
    // Disabled, it still shows the stored value.
    section->silent->setEnabled(UpdatePaneRules::silentEnabled(live, model.settings().checksForUpdatesAutomatically));
    section->checkNow->setEnabled(live);
    const QString lastCheck = QString::fromStdString(lastCheckText());
    section->lastCheck->setText(lastCheck);
    section->lastCheck->setAccessibleName("Last checked: " + lastCheck);

    // A stopped updater wins over a held install; with neither, the maintenance footnote.
    const std::string explained = box.explanation();
    section->explanation->setVisible(!explained.empty());
    section->maintenanceFootnote->setVisible(explained.empty());
    if (!explained.empty()) {
        const QColor shown =
            box.isStopped() ? Appearance::label(Appearance::Label::secondary) : Theme::of(this).accent.sRGB();
        section->explanationText->setText(QString::fromStdString(explained));
        colour(section->explanationText, shown);
        section->explanationIcon->setPixmap(
            SymbolIcon::pixmap("info.circle", QSize(iconSize, iconSize), shown, devicePixelRatioF()));
        Accessibility{{}, QString::fromStdString(explained), {}, {}}.applyTo(section->explanation);
    }

    const std::string feed = box.feedURL();
    build()->appcastValue->setText(QString::fromStdString(feed));
    build()->appcast->setVisible(!feed.empty());
}

}  // namespace morrowlake
