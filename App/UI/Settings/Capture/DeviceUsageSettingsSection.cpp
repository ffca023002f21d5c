#include "App/UI/Settings/Capture/DeviceUsageSettingsSection.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

#include "App/Features/Settings/Capture/DeviceUsageMinimum.hpp"
#include "App/Features/Settings/PaneRules.hpp"
#include "App/Features/Settings/StoredSettings.hpp"
#include "App/UI/Kit/Accessibility.hpp"
#include "App/UI/Settings/SettingsFootnote.hpp"
#include "Core/Presentation/ContextWording.hpp"

namespace morrowlake {

DeviceUsageSettingsSection::DeviceUsageSettingsSection(StoredSettings& settings, QWidget* parent)
    : SettingsSection("Microphone & camera", parent), settings(settings) {
    StoredSettings* owner = &settings;
    toggle_ = settingsSwitch(
        settings, "Record which app uses the microphone or camera",
        [](const Settings& settings) { return settings.deviceUsageEnabled; },
        [owner](bool wanted) {
            PaneRules::start(
                owner->updateAndRestart([wanted](Settings& settings) { settings.deviceUsageEnabled = wanted; }));
        },
        this);
    Accessibility{"device-usage-enabled", {}, {}, {}}.applyTo(toggle_);
    addRow(toggle_);
    addRow(new SettingsFootnote(QString::fromUtf8(DeviceUsageWording::settingsFootnote), this));

    auto* row = new QWidget(this);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 4, 0, 0);
    auto* label = new QLabel("Keep uses longer than", row);
    minimum_ = new QComboBox(row);
    label->setBuddy(minimum_);
    Accessibility{"device-usage-minimum", "Keep uses longer than", {}, {}}.applyTo(minimum_);
    rowLayout->addWidget(label);
    rowLayout->addStretch(1);
    rowLayout->addWidget(minimum_);
    addRow(row);
    addRow(new SettingsFootnote(QString::fromUtf8(DeviceUsageWording::minimumFootnote), this));
    addRow(new SettingsFootnote(QString::fromUtf8(DeviceUsageWording::cameraFootnote), this));

    showMinimum();
    connect(&settings, &StoredSettings::changed, this, [this] { showMinimum(); });
    // Only a pick of the user's: the picker goes back to the stored item until the save lands.
    connect(minimum_, &QComboBox::activated, this, [this, owner](int index) {
        const int64_t seconds = minimum_->itemData(index).toLongLong();
        showMinimum();
        PaneRules::start(owner->updateAndRestart(
            [seconds](Settings& settings) { settings.deviceUsageMinimumSeconds = seconds; }));
    });
}

void DeviceUsageSettingsSection::showMinimum() {
    const Settings& stored = settings.value();
    PaneRules::quietly(minimum_, [&](QComboBox* picker) {
        picker->clear();
        for (int64_t seconds : DeviceUsageMinimum::choices(stored.deviceUsageMinimumSeconds))
            picker->addItem(QString::fromStdString(DeviceUsageWording::minimumTitle(seconds)),
                            QVariant::fromValue<qlonglong>(seconds));
        picker->setCurrentIndex(
            picker->findData(QVariant::fromValue<qlonglong>(DeviceUsageMinimum::selection(stored.deviceUsageMinimumSeconds))));
        picker->setEnabled(stored.deviceUsageEnabled);
    });
}

}  // namespace morrowlake
