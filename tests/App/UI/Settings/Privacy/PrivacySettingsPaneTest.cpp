// The Privacy pane over a model whose token store is in memory: the erase confirmation listing
// what exists (also a keyring token nobody loaded), cancelling and confirming it, its own export
// whose line stays under the button, and pictures of it.

#include "App/UI/Kit/Confirmation.hpp"
#include "App/UI/Kit/MessageLine.hpp"
#include "App/UI/Settings/Privacy/PrivacySettingsPane.hpp"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "App/Features/Settings/Privacy/EraseConfirmation.hpp"
#include "App/Features/Settings/PaneRules.hpp"
#include "App/Model/AppModel.hpp"
#include "App/UI/Settings/Privacy/ExportControls.hpp"
#include "App/UI/Settings/Retention/RetentionSettingsPane.hpp"
#include "App/UI/Settings/SettingsFootnote.hpp"
#include "App/Features/Settings/Privacy/PrivacyPaneModel.hpp"
#include "App/UI/Controls/ClearHistoryMenu.hpp"
#include "Support/AppModelFixture.hpp"
#include "Support/DemonstrationFolder.hpp"
#include "Support/GoldenImage.hpp"
#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

namespace fs = std::filesystem;
using testing::run;

class MemoryTokens final : public AccessTokenProviding {
public:
    std::optional<std::string> token() override { return stored; }
    std::string ensureToken() override {
        ++created;
        stored = "privacy-pane-test-token-0123456789abcdefghij";
        return *stored;
    }
    std::string regenerate() override { return ensureToken(); }
    std::optional<std::string> stored;
    int created = 0;
};

class PrivacySettingsPaneTest : private testing::WidgetApplicationFirst, public testing::AppModelFixture {
protected:
    void SetUp() override { Appearance::set(Appearance::Choice::light); }
    void TearDown() override {
        pane.reset();
        for (QWidget* window : QApplication::topLevelWidgets()) window->close();
        testing::processWidgetEvents();
        settle();
        if (model && model->loadState().value == AppModel::LoadState::ready) run(model->shutdown());
        Appearance::set(Appearance::Choice::light);
    }

    void makeModel() {
        box = std::make_shared<AccessBox>(tokens, threads->blocking(), AccessBox::liveServer(threads->context()));
        model = std::make_unique<AppModel>(paths, clock, true, box, services());
        model->maintenance.setServices(maintenanceServices());
    }
    void start() {
        makeModel();
        run(model->bootstrap());
        ASSERT_EQ(model->loadState(), AppModel::LoadState::makeReady());
        model->dismissOnboarding();
    }
    void makePane() {
        PrivacySettingsPane::Options options;
        options.hookInstaller = ClaudeHookInstaller(folder / "home" / ".claude" / "settings.json",
                                                    folder / "hook" / "morrowlake-hook.sh", false);
        options.savePanel = [this](const std::string& suggested) -> std::optional<fs::path> {
            fs::create_directories(folder / "out");
            return folder / "out" / suggested;
        };
        pane = std::make_unique<PrivacySettingsPane>(model->privacyPane(), new ClearHistoryMenu(model->clearHistoryModel()), std::move(options));
        pane->resize(680, 1500);
        pane->show();
        settle();
    }
    void settle() {
        testing::turnUntil([] { return PaneRules::tasksUnderWay() == 0; });
        testing::drainMainLoop();
        testing::processWidgetEvents();
    }
    bool recorded(const std::string& step) {
        for (const std::string& taken : takeSteps())
            if (taken == step) return true;
        return false;
    }

    std::shared_ptr<MemoryTokens> tokens = std::make_shared<MemoryTokens>();
    std::shared_ptr<AccessBox> box;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<PrivacySettingsPane> pane;
};

TEST_F(PrivacySettingsPaneTest, AKeyKeptInAFileIsSaidWhileItIs) {
    keyringMissing = true;
    makeModel();
    makePane();
    auto* line = pane->findChild<QWidget*>("privacy-key-file");
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(line->isVisible());
    run(model->bootstrap());
    ASSERT_TRUE(model->loadState().offersKeyFile);
    run(model->keepKeyInFile());
    ASSERT_EQ(model->loadState(), AppModel::LoadState::makeReady());
    model->dismissOnboarding();
    settle();
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(std::string(keyFileFootnote),
              "The database key is kept in the file database.key in your data folder, since your desktop had no "
              "keyring: anyone who can read your files can open the database.");
}

TEST_F(PrivacySettingsPaneTest, AFreshInstallHasNothingStored) {
    makeModel();
    makePane();
    pane->askToErase();
    settle();
    EXPECT_TRUE(pane->confirmsErase);
    ASSERT_NE(pane->eraseDialog(), nullptr);
    EXPECT_EQ(pane->eraseDialog()->text(), EraseConfirmation::title);
    EXPECT_EQ(pane->eraseDialog()->informativeText(), "There is nothing stored yet.");
}

TEST_F(PrivacySettingsPaneTest, TheDialogListsTheFilesAndAKeyringTokenTheBoxNeverLoaded) {
    start();
    tokens->stored = "privacy-pane-test-token-stored-before-launch";
    ASSERT_FALSE(box->token.get().has_value()) << "access is off: nobody loaded it";
    makePane();
    pane->askToErase();
    settle();
    const std::string text = pane->eraseDialog()->informativeText().toStdString();
    EXPECT_EQ(text.rfind("\u00B7 The database\n", 0), 0u) << text;
    EXPECT_NE(text.find("\u00B7 The container itself"), std::string::npos) << text;
    EXPECT_NE(text.find("\u00B7 The local API token in your login keyring, and the record of what was read"),
              std::string::npos)
        << text;
    EXPECT_TRUE(text.ends_with("\n\nEverything is inside " + paths.container().string() + ", except the keyring token."))
        << text;
    EXPECT_EQ(tokens->created, 0) << "asking never makes a token";
    EXPECT_FALSE(box->token.get().has_value());
}

TEST_F(PrivacySettingsPaneTest, CancelTouchesNothing) {
    start();
    makePane();
    Confirmation::setNextAnswer(Confirmation::Answer::cancel);
    pane->askToErase();
    settle();
    EXPECT_EQ(pane->eraseDialog(), nullptr);
    EXPECT_FALSE(pane->confirmsErase);
    EXPECT_FALSE(recorded("erase"));
    EXPECT_TRUE(fs::exists(paths.container() / "morrowlake.sqlite"));
    EXPECT_FALSE(pane->eraseMessageLine()->isVisible());
    EXPECT_FALSE(pane->restartButton()->isVisible());
}

TEST_F(PrivacySettingsPaneTest, ConfirmingErasesAndOffersTheRestartWhenItCouldNotBeScheduled) {
    start();
    relaunchLaunches = false;
    makePane();
    takeSteps();
    Confirmation::setNextAnswer(Confirmation::Answer::confirm);
    pane->askToErase();
    settle();
    testing::runUntil([this] { return pane->eraseMessage.has_value(); });
    settle();
    EXPECT_TRUE(recorded("erase"));
    EXPECT_EQ(pane->eraseMessage,
              "Everything was erased, but Morrowlake could not restart itself. Quit and reopen Morrowlake.");
    EXPECT_TRUE(pane->eraseMessageLine()->isVisible());
    ASSERT_TRUE(pane->restartButton()->isVisible());
    pane->restartButton()->click();
    EXPECT_TRUE(recorded("relaunchOrExplain"));
}

TEST_F(PrivacySettingsPaneTest, ItsExportKeepsTheLineUnderTheButtonAndPictures) {
    const char* binaries = std::getenv("MORROWLAKE_TEST_BINARY_DIR");
    const fs::path shots = (binaries ? fs::path(binaries) : fs::temp_directory_path()) / "screenshots";
    fs::create_directories(shots);
    start();
    for (auto [choice, name] : {std::pair{Appearance::Choice::light, "light"}, std::pair{Appearance::Choice::dark, "dark"}}) {
        Appearance::set(choice);
        makePane();
        pane->exportControls()->exportButton()->click();
        testing::runUntil([this] { return pane->exportSession->message.get().has_value(); });
        settle();
        const auto [from, to] = pane->exportSession->dayKeys();
        const std::string file = "morrowlake-" + from + "_" + to + ".md";
        EXPECT_TRUE(fs::exists(folder / "out" / file));
        EXPECT_TRUE(pane->exportControls()->resultLine()->isVisible());
        EXPECT_TRUE(pane->exportControls()->resultLine()->text().endsWith(QString::fromStdString(" to " + file + ".")));

        pane->resize(680, pane->widget()->sizeHint().height() + 40);
        settle();
        QImage image = testing::renderWidget(*pane);
        EXPECT_TRUE(image.save(QString::fromStdString((shots / ("PrivacySettingsPane-" + std::string(name) + ".png")).string())));
        std::set<QRgb> colours;
        for (int y = 0; y < image.height(); y += 3)
            for (int x = 0; x < image.width(); x += 3) colours.insert(image.pixel(x, y));
        EXPECT_GT(colours.size(), 20u);
        pane.reset();
    }
}

TEST_F(PrivacySettingsPaneTest, EraseEverythingIsDrawnDestructiveLikeTheAccessPanesClear) {
    start();
    for (Appearance::Choice choice : {Appearance::Choice::light, Appearance::Choice::dark}) {
        Appearance::set(choice);
        if (!pane) makePane();
        testing::processWidgetEvents();
        const QPalette palette = pane->eraseButton()->palette();
        EXPECT_EQ(palette.color(QPalette::Active, QPalette::ButtonText), Appearance::systemRed());
        EXPECT_EQ(palette.color(QPalette::Inactive, QPalette::ButtonText), Appearance::systemRed());
    }
}

TEST_F(PrivacySettingsPaneTest, ThePaneLightAndDark) {
    start();
    for (Appearance::Choice choice : {Appearance::Choice::light, Appearance::Choice::dark}) {
        Appearance::set(choice);
        makePane();
        // The data folder is a temporary one: a fixed path keeps the picture the same.
        const QString container = QString::fromStdString(model->paths().container().string());
        for (QLabel* label : pane->findChildren<QLabel*>())
            if (label->text() == container) label->setText("/home/ada/.local/share/Morrowlake");
        pane->resize(600, pane->widget()->sizeHint().height());
        settle();
        testing::expectMatchesGoldenImage(testing::renderWidget(*pane), __FILE__,
                                          choice == Appearance::Choice::light ? "PrivacySettingsPane-light"
                                                                              : "PrivacySettingsPane-dark");
        pane.reset();
    }
}

// Both data panes over the tool's demonstration folder, opened with its own key file as the
// application opens it; the Privacy pane's export writes the range and says so under its button.
TEST_F(PrivacySettingsPaneTest, OverTheDemonstrationFolder) {
    const fs::path demo = folder / "demo";
    testing::fillDemonstrationFolder(demo);
    testing::ScopedEnvironment temporaryRoots{"MORROWLAKE_ALLOW_TEMP_ROOTS", "1"};
    StartupServices given = services();
    given.keyStore = StartupServices::live().keyStore;
    box = std::make_shared<AccessBox>(tokens, threads->blocking(), AccessBox::liveServer(threads->context()));
    model = std::make_unique<AppModel>(AppPaths{demo}, std::make_shared<SystemClock>(), true, box, std::move(given));
    model->maintenance.setServices(maintenanceServices());
    run(model->bootstrap());
    ASSERT_EQ(model->loadState(), AppModel::LoadState::makeReady());
    model->dismissOnboarding();

    const char* binaries = std::getenv("MORROWLAKE_TEST_BINARY_DIR");
    const fs::path shots = (binaries ? fs::path(binaries) : fs::temp_directory_path()) / "screenshots";
    fs::create_directories(shots);
    auto picture = [&shots](QWidget& pane, const std::string& name) {
        pane.resize(680, static_cast<SettingsForm&>(pane).widget()->sizeHint().height() + 40);
        testing::processWidgetEvents();
        QImage image = testing::renderWidget(pane);
        EXPECT_TRUE(image.save(QString::fromStdString((shots / (name + ".png")).string())));
    };

    {
        RetentionSettingsPane retention(model->retention());
        retention.show();
        settle();
        testing::runUntil([&retention] { return retention.sizeText() != QString::fromUtf8("\u2014"); });
        settle();
        EXPECT_NE(retention.sizeText(), "empty") << "the demonstration database is measured live";
        picture(retention, "RetentionSettingsPane-demonstration");
    }

    makePane();
    pane->exportSession->from = std::chrono::system_clock::now() - std::chrono::hours(24 * 6);
    pane->exportControls()->exportButton()->click();
    testing::runUntil([this] { return pane->exportSession->message.get().has_value(); });
    settle();
    const auto [from, to] = pane->exportSession->dayKeys();
    const std::string file = "morrowlake-" + from + "_" + to + ".md";
    ASSERT_TRUE(fs::exists(folder / "out" / file));
    EXPECT_GT(fs::file_size(folder / "out" / file), 1000u);
    const QString line = pane->exportControls()->resultLine()->text();
    EXPECT_TRUE(line.startsWith("Exported 7 day records")) << line.toStdString();
    EXPECT_TRUE(line.endsWith(QString::fromStdString(" to " + file + "."))) << line.toStdString();
    picture(*pane, "PrivacySettingsPane-demonstration");
}

}  // namespace
}  // namespace morrowlake
