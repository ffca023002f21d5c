// The Privacy pane over its own model: a data folder of the test, an access box whose token
// store is in memory, export sources over an in-memory database and an erase the test answers.
// The erase confirmation lists what exists (also a keyring token nobody loaded), cancelling and
// confirming it, its own export whose line stays under the button, and pictures of it.

#include "App/UI/Kit/Confirmation.hpp"
#include "App/UI/Kit/MessageLine.hpp"
#include "App/UI/Settings/Privacy/PrivacySettingsPane.hpp"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "App/Access/AccessBox.hpp"
#include "App/Features/Settings/PaneRules.hpp"
#include "App/Features/Settings/Privacy/ClearHistoryModel.hpp"
#include "App/Features/Settings/Privacy/EraseConfirmation.hpp"
#include "App/Features/Settings/Privacy/ExportSourceModel.hpp"
#include "App/Features/Settings/Privacy/PrivacyPaneModel.hpp"
#include "App/UI/Controls/ClearHistoryMenu.hpp"
#include "App/UI/Settings/Privacy/ExportControls.hpp"
#include "App/UI/Settings/SettingsFootnote.hpp"
#include "Support/GoldenImage.hpp"
#include "Support/MainLoopWaits.hpp"
#include "Support/PaneGrounds.hpp"
#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

namespace fs = std::filesystem;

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

constexpr const char* erasedWithoutRestart =
    "Everything was erased, but Morrowlake could not restart itself. Quit and reopen Morrowlake.";

// The erase as the owner does it when the restart cannot be scheduled: written down, the restart
// then due, and its sentence.
MainTask<std::string> erasingWithoutRestart(std::vector<std::string>* asked, PrivacyPaneModel* model) {
    asked->push_back("erase");
    model->setRequiresRelaunch(true);
    co_return std::string(erasedWithoutRestart);
}

MainTask<void> clearingNothing(HistoryRemovalRange) { co_return; }

class PrivacySettingsPaneTest : private testing::WidgetApplicationFirst, public ::testing::Test, protected testing::PaneGrounds {
protected:
    void SetUp() override {
        Appearance::set(Appearance::Choice::light);
        exporting.setIsDatabaseOpen(true);
        model = std::make_unique<PrivacyPaneModel>(
            paths, *box, exporting,
            PrivacyPaneModel::Services{[this] { return erasingWithoutRestart(&asked, model.get()); },
                                       [this] { asked.push_back("relaunch"); }});
    }
    void TearDown() override {
        pane.reset();
        for (QWidget* window : QApplication::topLevelWidgets()) window->close();
        testing::processWidgetEvents();
        settle();
        Appearance::set(Appearance::Choice::light);
    }

    // What a started application leaves in its data folder: the database.
    void start() {
        fs::create_directories(paths.container());
        testing::writeFile(paths.databaseURL(), "stored");
    }
    void makePane() {
        PrivacySettingsPane::Options options;
        options.hookInstaller = ClaudeHookInstaller(folder / "home" / ".claude" / "settings.json",
                                                    folder / "hook" / "morrowlake-hook.sh", false);
        options.savePanel = [this](const std::string& suggested) -> std::optional<fs::path> {
            fs::create_directories(folder / "out");
            return folder / "out" / suggested;
        };
        pane = std::make_unique<PrivacySettingsPane>(*model, new ClearHistoryMenu(clearing), std::move(options));
        pane->resize(680, 1500);
        pane->show();
        settle();
    }
    void settle() {
        testing::turnUntil([] { return PaneRules::tasksUnderWay() == 0; });
        testing::drainMainLoop();
        testing::processWidgetEvents();
    }
    bool recorded(const std::string& call) { return std::find(asked.begin(), asked.end(), call) != asked.end(); }

    std::shared_ptr<MemoryTokens> tokens = std::make_shared<MemoryTokens>();
    std::shared_ptr<AccessBox> box =
        std::make_shared<AccessBox>(tokens, threads->blocking(), AccessBox::liveServer(threads->context()));
    ExportSourceModel exporting{exportSources()};
    ClearHistoryModel clearing{clearingNothing};
    std::vector<std::string> asked;
    std::unique_ptr<PrivacyPaneModel> model;
    std::unique_ptr<PrivacySettingsPane> pane;
};

TEST_F(PrivacySettingsPaneTest, AKeyKeptInAFileIsSaidWhileItIs) {
    makePane();
    auto* line = pane->findChild<QWidget*>("privacy-key-file");
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(line->isVisible());
    model->setKeyKeptInFile(true);
    settle();
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(std::string(keyFileFootnote),
              "The database key is kept in the file database.key in your data folder, since your desktop had no "
              "keyring: anyone who can read your files can open the database.");
    model->setKeyKeptInFile(false);
    settle();
    EXPECT_FALSE(line->isVisible());
}

TEST_F(PrivacySettingsPaneTest, AFreshInstallHasNothingStored) {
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
    EXPECT_TRUE(fs::exists(paths.databaseURL()));
    EXPECT_FALSE(pane->eraseMessageLine()->isVisible());
    EXPECT_FALSE(pane->restartButton()->isVisible());
}

TEST_F(PrivacySettingsPaneTest, ConfirmingErasesAndOffersTheRestartWhenItCouldNotBeScheduled) {
    start();
    makePane();
    Confirmation::setNextAnswer(Confirmation::Answer::confirm);
    pane->askToErase();
    settle();
    testing::turnUntil([this] { return pane->eraseMessage.has_value(); });
    settle();
    EXPECT_TRUE(recorded("erase"));
    EXPECT_EQ(pane->eraseMessage, erasedWithoutRestart);
    EXPECT_TRUE(pane->eraseMessageLine()->isVisible());
    ASSERT_TRUE(pane->restartButton()->isVisible());
    pane->restartButton()->click();
    EXPECT_TRUE(recorded("relaunch"));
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
        testing::turnUntil([this] { return pane->exportSession->message.get().has_value(); });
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

}  // namespace
}  // namespace morrowlake
