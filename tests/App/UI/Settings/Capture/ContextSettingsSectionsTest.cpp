// The four context tracking sections over a started application model whose settings store
// writes a real settings.json in a temporary data folder.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "App/Capture/CaptureWiring.hpp"
#include "App/Features/Capture/CaptureStatusModel.hpp"
#include "App/Features/Settings/PaneRules.hpp"
#include "App/Features/Settings/StoredSettings.hpp"
#include "App/Model/AppModel.hpp"
#include "App/UI/Kit/MessageLine.hpp"
#include "App/UI/Kit/WrapLabel.hpp"
#include "App/UI/Settings/Capture/CaptureSettingsPane.hpp"
#include "App/UI/Settings/Capture/DeviceUsageSettingsSection.hpp"
#include "App/UI/Settings/Capture/PowerSettingsSection.hpp"
#include "App/UI/Settings/SettingsFootnote.hpp"
#include "App/UI/Settings/SettingsView.hpp"
#include "App/UI/Settings/Capture/VPNSettingsSection.hpp"
#include "App/UI/Settings/Capture/WiFiSettingsSection.hpp"
#include "App/UI/Settings/SettingsPanes.hpp"
#include "Support/AppModelFixture.hpp"
#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

using nlohmann::json;
using testing::run;
using testing::value;

// The widgets' application before the model fixture asks for a loop of its own.
struct WidgetApplicationFirst {
    WidgetApplicationFirst() { testing::widgetApplication(); }
};

class SettingsSectionsFixture : private WidgetApplicationFirst, public testing::AppModelFixture {
protected:
    void SetUp() override { Appearance::set(Appearance::Choice::light); }
    void TearDown() override {
        for (QWidget* window : QApplication::topLevelWidgets()) window->close();
        testing::processWidgetEvents();
        if (model && model->loadState().value == AppModel::LoadState::ready) run(model->shutdown());
    }

    void start() {
        model = makeModel();
        run(model->bootstrap());
        ASSERT_EQ(model->loadState(), AppModel::LoadState::makeReady());
    }
    void store(std::function<void(Settings&)> change) { ASSERT_TRUE(value(model->updateSettings(std::move(change)))); }
    // What settings.json holds; an object without fields before the first save.
    json stored() const {
        if (!std::filesystem::exists(paths.settingsURL())) return json::object();
        return json::parse(testing::readFile(paths.settingsURL()));
    }
    // Turns the loop until the saves the controls started have landed.
    void settle() {
        testing::turnUntil([this] { return saves >= expectedSaves && PaneRules::tasksUnderWay() == 0; });
        testing::processWidgetEvents();
    }
    void countSaves() {
        QObject::connect(model.get(), &AppModel::changed, [this](AppModel::Field field) {
            if (field == AppModel::Field::settings) ++saves;
        });
    }

    std::unique_ptr<AppModel> model;
    int saves = 0;
    int expectedSaves = 0;
};

class DeviceUsageSettingsSectionTest : public SettingsSectionsFixture {};

TEST_F(DeviceUsageSettingsSectionTest, TheMinimumPickerKeepsAStoredValueVisibleAndSelected) {
    start();
    struct Case {
        int64_t stored;
        std::vector<std::string> items;
        std::string selected;
        qlonglong data;
    };
    const std::vector<Case> cases = {
        {45, {"Keep every use", "30 seconds", "45 seconds", "1 minute", "2 minutes", "5 minutes", "10 minutes"}, "45 seconds", 45},
        {90, {"Keep every use", "30 seconds", "1 minute", "1 minute", "2 minutes", "5 minutes", "10 minutes"}, "1 minute", 90},
        {0, {"Keep every use", "30 seconds", "1 minute", "2 minutes", "5 minutes", "10 minutes"}, "Keep every use", 0},
        {-5, {"Keep every use", "30 seconds", "1 minute", "2 minutes", "5 minutes", "10 minutes"}, "Keep every use", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        store([&c](Settings& settings) { settings.deviceUsageMinimumSeconds = c.stored; });
        DeviceUsageSettingsSection section(model->storedSettings());
        QComboBox* picker = section.minimumPicker();
        EXPECT_EQ(picker->objectName(), "device-usage-minimum");
        std::vector<std::string> items;
        for (int index = 0; index < picker->count(); ++index) items.push_back(picker->itemText(index).toStdString());
        EXPECT_EQ(items, c.items);
        EXPECT_EQ(picker->currentText().toStdString(), c.selected);
        EXPECT_EQ(picker->currentData().toLongLong(), c.data);
        EXPECT_TRUE(picker->isEnabled());
    }
}

TEST_F(DeviceUsageSettingsSectionTest, PickingSavesOnlyTheUsersChoiceAndThePickerFollowsTheSwitch) {
    start();
    store([](Settings& settings) { settings.deviceUsageMinimumSeconds = 45; });
    DeviceUsageSettingsSection section(model->storedSettings());
    section.show();
    countSaves();
    QComboBox* picker = section.minimumPicker();
    EXPECT_EQ(section.toggle()->objectName(), "device-usage-enabled");

    // Down from "45 seconds": "1 minute" is saved and the 45 item goes with it.
    picker->setFocus();
    QTest::keyClick(picker, Qt::Key_Down);
    expectedSaves = 1;
    settle();
    EXPECT_EQ(model->settings().deviceUsageMinimumSeconds, 60);
    EXPECT_EQ(stored()["deviceUsageMinimumSeconds"], 60);
    EXPECT_EQ(picker->count(), 6);
    EXPECT_EQ(picker->currentText(), "1 minute");
    EXPECT_EQ(model->captureWiring()->settings.deviceUsageMinimumSeconds, 60) << "the sampler follows";

    // Recording off: the picker is disabled and still shows the stored minimum. Refilling it
    // from the model saves nothing.
    section.toggle()->click();
    EXPECT_TRUE(section.toggle()->isChecked()) << "the switch waits for the save";
    expectedSaves = 2;
    settle();
    EXPECT_FALSE(section.toggle()->isChecked());
    EXPECT_FALSE(picker->isEnabled());
    EXPECT_EQ(picker->currentText(), "1 minute");
    EXPECT_EQ(stored()["deviceUsageEnabled"], false);
    testing::drainMainLoop();
    testing::processWidgetEvents();
    EXPECT_EQ(saves, 2) << "a refill from the model saves nothing";
}

class VPNSettingsSectionTest : public SettingsSectionsFixture {};

TEST_F(VPNSettingsSectionTest, TurningItOnLandsInSettingsJSONAndTheSampler) {
    start();
    EXPECT_FALSE(stored().value("vpnTrackingEnabled", false));
    VPNSettingsSection section(model->storedSettings());
    section.show();
    countSaves();
    auto* toggle = section.findChild<QCheckBox*>("vpn-enabled");
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->text(), "Track connected VPN names");
    EXPECT_FALSE(toggle->isChecked());
    QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(8, toggle->height() / 2));
    EXPECT_FALSE(toggle->isChecked()) << "nothing moves before the save";
    expectedSaves = 1;
    settle();
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_EQ(stored()["vpnTrackingEnabled"], true);
    EXPECT_TRUE(model->captureWiring()->settings.vpnTrackingEnabled);
    EXPECT_EQ(model->settingsError(), std::nullopt);
}

// Before start-up has ended, a flip is refused: neither the switch nor the file moves, and the
// settings window's error line says why.
TEST_F(VPNSettingsSectionTest, AFlipBeforeStartUpEndsChangesNothingAndShowsTheErrorLine) {
    model = makeModel();
    model->navigator.settingsPane = SettingsPane::capture;
    // Start-up never runs: the model stays idle for the whole test.
    SettingsView::Polling polling;
    polling.bootstrap = [] { return []() -> MainTask<void> { co_return; }(); };
    // The Capture pane over a capture status that never starts either.
    CaptureStatusModel unstarted({});
    SettingsView view(model->settingsWindow(), polling, [&unstarted, owner = model.get()](SettingsPane pane) -> QWidget* {
        if (pane != SettingsPane::capture) return makeSettingsPane(pane, *owner);
        return new CaptureSettingsPane(unstarted, owner->storedSettings(), owner->navigator);
    });
    view.resize(900, 700);
    view.show();
    testing::processWidgetEvents();
    for (const char* name : {"vpn-enabled", "device-usage-enabled", "power-enabled"}) {
        SCOPED_TRACE(name);
        auto* toggle = view.findChild<QCheckBox*>(name);
        ASSERT_NE(toggle, nullptr);
        const bool before = toggle->isChecked();
        toggle->click();
        testing::turnUntil([] { return PaneRules::tasksUnderWay() == 0; });
        testing::processWidgetEvents();
        EXPECT_EQ(toggle->isChecked(), before);
    }
    EXPECT_FALSE(std::filesystem::exists(paths.settingsURL()));
    EXPECT_TRUE(view.errorLine()->isVisible());
    EXPECT_EQ(view.errorLine()->text(), "Settings are unavailable until Morrowlake finishes starting.");
    EXPECT_EQ(model->loadState(), AppModel::LoadState::makeIdle());
    model.reset();
}

class WiFiSettingsSectionTest : public SettingsSectionsFixture {};

TEST_F(WiFiSettingsSectionTest, TheSwitchSavesAndNoLocationPermissionIsOffered) {
    start();
    WiFiSettingsSection section(model->storedSettings());
    section.show();
    countSaves();
    EXPECT_EQ(section.findChildren<QPushButton*>().size(), 0u) << "no settings page to open";
    std::vector<std::string> footnotes;
    for (SettingsFootnote* footnote : section.findChildren<SettingsFootnote*>()) footnotes.push_back(footnote->text().toStdString());
    ASSERT_EQ(footnotes.size(), 2u);
    EXPECT_EQ(footnotes[1],
              "The Wi-Fi name comes from NetworkManager and needs no permission \u2014 Morrowlake collects no "
              "coordinates, router addresses or nearby networks, and names never reach the external API.");

    auto* toggle = section.findChild<QCheckBox*>();
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->text(), "Track connected Wi-Fi names");
    toggle->click();
    expectedSaves = 1;
    settle();
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_EQ(stored()["wifiTrackingEnabled"], true);
    toggle->click();
    expectedSaves = 2;
    settle();
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_EQ(stored()["wifiTrackingEnabled"], false);
}

class PowerSettingsSectionTest : public SettingsSectionsFixture {};

TEST_F(PowerSettingsSectionTest, TheSwitchNamesTheComputerAndSaves) {
    start();
    PowerSettingsSection section(model->storedSettings());
    section.show();
    countSaves();
    auto* toggle = section.findChild<QCheckBox*>("power-enabled");
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->text(), "Record which app keeps the screen on or the computer awake");
    EXPECT_EQ(section.header()->text(), "Screen & sleep");
    EXPECT_TRUE(toggle->isChecked());
    toggle->click();
    expectedSaves = 1;
    settle();
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_EQ(stored()["powerTrackingEnabled"], false);
    EXPECT_FALSE(model->captureWiring()->settings.powerTrackingEnabled);
}

TEST_F(PowerSettingsSectionTest, OverStoredSettingsAloneAFlipAsksForTheSaveAndARefusalLeavesTheSwitch) {
    std::vector<Settings> asked;
    bool accepts = false;
    StoredSettings stored(StoredSettings::Saves{
        [&](std::function<void(Settings&)> change) -> MainTask<bool> {
            Settings changed = stored.value();
            change(changed);
            asked.push_back(changed);
            if (accepts) stored.setValue(changed);
            co_return accepts;
        },
        {},
    });
    PowerSettingsSection section(stored);
    auto* toggle = section.findChild<QCheckBox*>("power-enabled");
    ASSERT_NE(toggle, nullptr);
    EXPECT_TRUE(toggle->isChecked());

    toggle->click();
    settle();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_FALSE(asked[0].powerTrackingEnabled);
    EXPECT_TRUE(toggle->isChecked()) << "a refused save leaves the switch where the stored settings put it";

    accepts = true;
    toggle->click();
    settle();
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_FALSE(toggle->isChecked());

    // A change of the stored value moves the switch and asks for no save.
    Settings on = stored.value();
    on.powerTrackingEnabled = true;
    stored.setValue(on);
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_EQ(asked.size(), 2u);
}

}  // namespace
}  // namespace morrowlake
