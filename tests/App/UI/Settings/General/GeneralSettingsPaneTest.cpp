// The General pane over a started application model whose settings store writes a real
// settings.json, with the real autostart entry under a temporary XDG_CONFIG_HOME; the accent's
// picker and reset over a pane model of their own.

#include "App/UI/Settings/General/GeneralSettingsPane.hpp"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QColorDialog>
#include <QScrollBar>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "App/Features/Settings/PaneRules.hpp"
#include "App/Diagnostics/SupportContact.hpp"
#include "App/Model/AppModel.hpp"
#include "App/Shell/MainWindowOpener.hpp"
#include "App/Shell/WindowPresentation.hpp"
#include "App/Features/Onboarding/OnboardingModel.hpp"
#include "App/UI/Kit/TextStyle.hpp"
#include "App/UI/Settings/SettingsFootnote.hpp"
#include "Core/Settings/Defaults.hpp"
#include "App/Features/Settings/General/GeneralPaneModel.hpp"
#include "App/Features/Settings/StoredSettings.hpp"
#include "Support/AppModelFixture.hpp"
#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;
using testing::run;
using testing::value;

class GeneralSettingsPaneTest : private testing::WidgetApplicationFirst, public testing::AppModelFixture {
protected:
    void SetUp() override { Appearance::set(Appearance::Choice::light); }
    void TearDown() override {
        pane.reset();
        for (QWidget* window : QApplication::topLevelWidgets()) window->close();
        testing::processWidgetEvents();
        testing::turnUntil([] { return PaneRules::tasksUnderWay() == 0; });
        if (model && model->loadState().value == AppModel::LoadState::ready) run(model->shutdown());
    }

    void start() {
        model = makeModel();
        run(model->bootstrap());
        ASSERT_EQ(model->loadState(), AppModel::LoadState::makeReady());
        // Start-up opens the first-run setup; the tests open it themselves.
        model->dismissOnboarding();
        QObject::connect(model.get(), &AppModel::changed, [this](AppModel::Field field) {
            if (field == AppModel::Field::settings) ++saves;
        });
    }
    // The pane over a model of its own: the stored settings and the accent's saves are the
    // test's, with no application model and no database.
    void startWithoutApplication() {
        StoredSettings::Saves saves{[](std::function<void(Settings&)>) { return refused(); },
                                    [](bool, std::function<void()>) { return nothingToSave(); }};
        ownSettings = std::make_unique<StoredSettings>(std::move(saves));
        GeneralPaneModel::Services services;
        services.saveAccent = [this](std::string accentHex) { return savingAccent(this, std::move(accentHex)); };
        ownModel = std::make_unique<GeneralPaneModel>(*ownSettings, std::move(services));
    }
    static MainTask<bool> refused() { co_return false; }
    static MainTask<void> nothingToSave() { co_return; }
    static MainTask<bool> savingAccent(GeneralSettingsPaneTest* test, std::string accentHex) {
        test->savedAccents.push_back(accentHex);
        Settings changed = test->ownSettings->value();
        changed.accentHex = std::move(accentHex);
        test->ownSettings->setValue(changed);
        ++test->saves;
        co_return true;
    }
    void store(std::function<void(Settings&)> change) {
        if (ownSettings) {
            Settings changed = ownSettings->value();
            change(changed);
            ownSettings->setValue(changed);
            return;
        }
        ASSERT_TRUE(value(model->updateSettings(std::move(change))));
    }
    json stored() const {
        if (!fs::exists(paths.settingsURL())) return json::object();
        return json::parse(testing::readFile(paths.settingsURL()));
    }
    fs::path entryFile() const { return folder / "config" / "autostart" / "com.morrowlake.app.desktop"; }

    void makePane(GeneralSettingsPane::Options options = {}) {
        if (!options.timer) options.timer = timer;
        options.openURL = [this](const QUrl& url) { opened.push_back(url); };
        pane = std::make_unique<GeneralSettingsPane>(ownModel ? *ownModel : model->generalPane(), std::move(options));
        pane->resize(560, 900);
        pane->show();
        testing::processWidgetEvents();
    }
    // Turns the loop until the tasks the controls started have ended.
    void settle() {
        testing::turnUntil([] { return PaneRules::tasksUnderWay() == 0; });
        testing::drainMainLoop();
        testing::processWidgetEvents();
    }
    // Moves the pane's own clock (the accent's save, the snapshot's scroll).
    void advance(std::chrono::milliseconds by) {
        now += by;
        std::vector<std::pair<std::chrono::milliseconds, MainThread::Action>> due;
        for (auto it = delays.begin(); it != delays.end();) {
            if (it->first <= now) {
                due.push_back(std::move(*it));
                it = delays.erase(it);
            } else {
                ++it;
            }
        }
        for (auto& [at, action] : due) action();
        testing::drainMainLoop();
        testing::processWidgetEvents();
    }
    void click(QCheckBox* box) {
        box->click();
        settle();
    }

    std::unique_ptr<AppModel> model;
    std::unique_ptr<StoredSettings> ownSettings;
    std::unique_ptr<GeneralPaneModel> ownModel;
    std::vector<std::string> savedAccents;
    std::unique_ptr<GeneralSettingsPane> pane;
    int saves = 0;
    std::vector<QUrl> opened;
    std::chrono::milliseconds now{0};
    std::vector<std::pair<std::chrono::milliseconds, MainThread::Action>> delays;
    MainThread::Scheduler timer = [this](std::chrono::milliseconds delay, MainThread::Action action) {
        delays.emplace_back(now + delay, std::move(action));
    };
};

TEST_F(GeneralSettingsPaneTest, TheLaunchToggleWritesAndRemovesTheAutostartEntryAndTheSetting) {
    start();
    makePane();
    StartupSettingsSection* startup = pane->startup();
    QCheckBox* toggle = startup->toggle();
    EXPECT_EQ(toggle->text(), "Launch Morrowlake at login");
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_EQ(startup->underToggle()->text(), LoginItemState::footnote);
    EXPECT_FALSE(startup->approvalLine()->isVisible()) << "nothing waits for approval here";

    click(toggle);
    EXPECT_TRUE(fs::exists(entryFile()));
    EXPECT_EQ(stored()["launchAtLogin"], true);
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_EQ(startup->underToggle()->text(), LoginItemState::footnote);

    click(toggle);
    EXPECT_FALSE(fs::exists(entryFile()));
    EXPECT_EQ(stored()["launchAtLogin"], false);
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_EQ(startup->underToggle()->text(), LoginItemState::footnote);
    EXPECT_FALSE(startup->approvalLine()->isVisible());
}

TEST_F(GeneralSettingsPaneTest, ARefusalLeavesTheSettingAndShowsWhyUnderTheToggle) {
    start();
    makePane();
    QCheckBox* toggle = pane->startup()->toggle();
    // A file where the autostart folder belongs: the entry cannot be written (root ignores modes).
    fs::create_directories(folder / "config");
    testing::writeFile(folder / "config" / "autostart", "not a folder");
    click(toggle);
    EXPECT_FALSE(toggle->isChecked()) << "the toggle shows the stored value";
    EXPECT_FALSE(stored().value("launchAtLogin", false));
    const std::string under = pane->startup()->underToggle()->text().toStdString();
    EXPECT_EQ(under.rfind(LoginItem::refused, 0), 0u) << under;
    EXPECT_TRUE(pane->startup()->underToggle()->isVisible());
    EXPECT_EQ(model->settingsError(), std::nullopt) << "no settings save was tried";

    // Once the folder can be written, the next change goes through and clears the failure.
    fs::remove(folder / "config" / "autostart");
    click(toggle);
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_EQ(pane->startup()->underToggle()->text(), LoginItemState::footnote);

    // An entry that cannot be removed: the setting stays on.
    fs::remove(entryFile());
    fs::create_directories(entryFile() / "inside");
    click(toggle);
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_EQ(stored()["launchAtLogin"], true);
    EXPECT_EQ(pane->startup()->underToggle()->text().toStdString().rfind(LoginItem::refused, 0), 0u);
}

TEST_F(GeneralSettingsPaneTest, BeforeStartUpHasEndedTheSettingIsRefusedUnderTheToggle) {
    model = makeModel();
    makePane();
    QCheckBox* toggle = pane->startup()->toggle();
    click(toggle);
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_EQ(pane->startup()->underToggle()->text(), "Settings are unavailable until Morrowlake finishes starting.");
    EXPECT_FALSE(fs::exists(paths.settingsURL()));
    pane.reset();
    model.reset();
}

TEST_F(GeneralSettingsPaneTest, TheLoginItemsButtonOpensTheAutostartFolderElseItsParent) {
    start();
    makePane();
    QPushButton* button = pane->startup()->loginItemsButton();
    EXPECT_EQ(button->text(), "Autostart folder…");
    EXPECT_EQ(button->accessibleName(), "Open the autostart folder");
    button->click();
    fs::create_directories(folder / "config" / "autostart");
    button->click();
    EXPECT_EQ(opened, (std::vector<QUrl>{QUrl::fromLocalFile(QString::fromStdString((folder / "config").string())),
                                         QUrl::fromLocalFile(
                                             QString::fromStdString((folder / "config" / "autostart").string()))}));
}

TEST_F(GeneralSettingsPaneTest, TheResetIsOffForTheDefaultInAnyCaseAndTheSwatchShowsTheDefaultForNoColour) {
    startWithoutApplication();
    struct Case {
        const char* stored;
        bool enabled;
        QColor swatch;
    };
    const std::vector<Case> cases{
        {"#C8963E", false, Theme::defaultTheme().accent.sRGB()},
        {"#c8963e", false, Theme::defaultTheme().accent.sRGB()},
        {"#123456", true, Theme::color("#123456")->sRGB()},
        {"not a colour", true, Theme::defaultTheme().accent.sRGB()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        store([&c](Settings& settings) { settings.accentHex = c.stored; });
        makePane();
        EXPECT_EQ(pane->appearance()->resetButton()->isEnabled(), c.enabled);
        EXPECT_EQ(pane->appearance()->swatch()->colour(), c.swatch);
        pane->appearance()->openPicker();
        EXPECT_EQ(pane->appearance()->picker()->currentColor().rgb(), c.swatch.rgb());
        EXPECT_FALSE(pane->appearance()->picker()->testOption(QColorDialog::ShowAlphaChannel));
        EXPECT_FALSE(pane->appearance()->picker()->isModal());
    }

    saves = 0;
    pane->appearance()->resetButton()->click();
    settle();
    EXPECT_EQ(savedAccents, std::vector<std::string>{Defaults::accentHex});
    EXPECT_EQ(saves, 1);
    EXPECT_FALSE(pane->appearance()->resetButton()->isEnabled());
}

TEST_F(GeneralSettingsPaneTest, APickIsSavedOnceAndThePickerThenShowsTheStoredReadingWithoutSavingIt) {
    startWithoutApplication();
    makePane();
    AppearanceSettingsSection* appearance = pane->appearance();
    appearance->openPicker();
    QColorDialog* picker = appearance->picker();
    ASSERT_NE(picker, nullptr);
    for (QColor picked : {QColor(30, 120, 60), QColor(90, 40, 160), QColor(200, 40, 40)}) {
        picker->setCurrentColor(picked);
        advance(100ms);
    }
    const QColor picked(200, 40, 40);
    EXPECT_EQ(appearance->swatch()->colour(), picked) << "the swatch shows the pick at once";
    EXPECT_EQ(saves, 0);
    advance(199ms);
    EXPECT_EQ(saves, 0);
    advance(1ms);
    settle();
    EXPECT_EQ(saves, 1) << "one save, of the last pick";
    EXPECT_EQ(savedAccents, std::vector<std::string>{"#C82828"});
    EXPECT_EQ(pane->state().draftAccent(), std::nullopt);

    const QColor readBack = Theme::color("#C82828")->sRGB();
    ASSERT_NE(readBack.rgb(), picked.rgb()) << "the stored text reads back as other numbers";
    EXPECT_EQ(picker->currentColor().rgb(), readBack.rgb());
    EXPECT_EQ(appearance->swatch()->colour(), readBack);
    advance(1s);
    settle();
    EXPECT_EQ(saves, 1) << "showing the stored reading saves nothing";
    EXPECT_EQ(savedAccents, std::vector<std::string>{"#C82828"});
    EXPECT_TRUE(appearance->resetButton()->isEnabled());
}

TEST_F(GeneralSettingsPaneTest, APaneThatGoesWithAPickWaitingStillSavesIt) {
    start();
    makePane();
    pane->appearance()->openPicker();
    pane->appearance()->picker()->setCurrentColor(QColor(18, 52, 86));
    advance(100ms);
    pane.reset();
    testing::turnUntil([this] { return saves == 1; });
    EXPECT_EQ(stored()["accentHex"], "#123456");
    EXPECT_EQ(model->settings().accentHex, "#123456");
}

TEST_F(GeneralSettingsPaneTest, TheSetupFootnoteFollowsSetupAndTheButtonOpensOneSession) {
    start();
    makePane();
    SetupSettingsSection* setup = pane->setup();
    EXPECT_EQ(setup->footnote()->text(), "Setup has not been finished yet.");
    store([](Settings& settings) { settings.onboardingCompleted = true; });
    testing::processWidgetEvents();
    EXPECT_EQ(setup->footnote()->text(),
              "Walks through permissions, folders and the agent hooks again. Nothing is reset.");
    EXPECT_EQ(setup->onboardingButton()->accessibleName(), "Show the setup sheet again");

    // No window opener yet: the request waits for it.
    ASSERT_EQ(model->onboarding(), nullptr);
    setup->onboardingButton()->click();
    ASSERT_NE(model->onboarding(), nullptr);
    EXPECT_TRUE(MainWindowOpener::pending);
    model->dismissOnboarding();

    MainWindowOpener::pending = false;
    int openings = 0;
    MainWindowOpener::opener = [&openings] { ++openings; };
    setup->onboardingButton()->click();
    std::shared_ptr<OnboardingModel> session = model->onboarding();
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(openings, 1);
    EXPECT_TRUE(WindowPresentation::shared().hasOpenWindow);
    EXPECT_FALSE(MainWindowOpener::pending);
    setup->onboardingButton()->click();
    EXPECT_EQ(model->onboarding(), session) << "an open setup session is kept, not made again";
    model->dismissOnboarding();
}

TEST_F(GeneralSettingsPaneTest, TheStatusAndSupportSections) {
    start();
    makePane();
    StatusSettingsSection* status = pane->status();
    EXPECT_EQ(status->status()->text().toStdString(), model->statusSummary());
    EXPECT_EQ(status->databasePath()->text().toStdString(), model->databasePath());
    EXPECT_FALSE(model->databasePath().empty());
    EXPECT_EQ(status->databasePath()->font().family(), TextStyle::monospacedFamily);

    takeSteps();
    EXPECT_EQ(status->restartButton()->objectName(), "restart-morrowlake");
    status->restartButton()->click();
    EXPECT_EQ(takeSteps(), std::vector<std::string>{"relaunchOrExplain"});

    SupportSettingsSection* support = pane->support();
    EXPECT_EQ(support->objectName(), "support");
    EXPECT_EQ(support->reportButton()->objectName(), "create-diagnostic-report");
    EXPECT_EQ(support->reportButton()->accessibleName(), "Create a diagnostic report to send to support");
    EXPECT_EQ(SupportSettingsSection::footnoteText().toStdString(),
              "A plain-text report for " + SupportContact::email() +
                  ", made on this computer. You read it before you copy, save or email it; it never leaves on its own.");
    EXPECT_FALSE(SupportContact::email().empty());
    EXPECT_EQ(model->diagnosticReport(), nullptr);
    support->reportButton()->click();
    EXPECT_NE(model->diagnosticReport(), nullptr);
}

TEST_F(GeneralSettingsPaneTest, TheSnapshotAnchorSupportScrollsTheSupportSectionIntoViewAfterItsDelay) {
    start();
    struct Case {
        std::optional<std::string> anchor;
        bool scrolls;
    };
    for (const Case& c : std::vector<Case>{{"support", true}, {"power", false}, {std::nullopt, false}}) {
        SCOPED_TRACE(c.anchor.value_or("(unset)"));
        GeneralSettingsPane::Options options;
        options.snapshotAnchor = c.anchor;
        makePane(std::move(options));
        pane->resize(560, 320);
        testing::processWidgetEvents();
        QScrollBar* bar = pane->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 0) << "the form is taller than the pane";
        advance(399ms);
        EXPECT_EQ(bar->value(), 0);
        advance(1ms);
        if (!c.scrolls) {
            EXPECT_EQ(bar->value(), 0);
            continue;
        }
        QWidget* support = pane->support();
        const QRect inViewport(support->mapTo(pane->viewport(), QPoint(0, 0)), support->size());
        EXPECT_GT(bar->value(), 0);
        EXPECT_LE(inViewport.bottom(), pane->viewport()->height()) << "the section's bottom is in view";
    }
}

}  // namespace
}  // namespace morrowlake
