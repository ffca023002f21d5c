#include "App/UI/Onboarding/OnboardingSheet.hpp"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QPlainTextEdit>
#include <QTest>
#include <QCheckBox>

#include <string>

#include "App/UI/Design/Theme.hpp"
#include "App/UI/Kit/MessageLine.hpp"
#include "App/UI/Kit/WrapLabel.hpp"
#include "App/UI/Onboarding/OnboardingAccessibilityStep.hpp"
#include "App/UI/Onboarding/OnboardingAgentsStep.hpp"
#include "App/UI/Onboarding/OnboardingFoldersStep.hpp"
#include "App/UI/Onboarding/OnboardingLook.hpp"
#include "App/UI/Onboarding/OnboardingWelcomeStep.hpp"
#include "Core/Settings/SettingsStore.hpp"
#include "OnboardingFixture.hpp"

namespace morrowlake {
namespace {

namespace fs = std::filesystem;

class OnboardingSheetTest : public testing::OnboardingFixture {};

TEST_F(OnboardingSheetTest, TheFooterFollowsEachStep) {
    struct Case {
        OnboardingStep step;
        const char* title;
        bool backEnabled;
        const char* skipLabel;  // none: no Skip
        const char* primaryTitle;
        const char* primaryLabel;
        const char* stepView;
    };
    const Case cases[] = {
        {OnboardingStep::welcome, "What Morrowlake collects", false, nullptr, "Continue", "Continue to the next step",
         "onboarding-welcome"},
        {OnboardingStep::accessibility, "Window titles", true, "Skip window titles", "Continue",
         "Continue to the next step", "onboarding-accessibility"},
        {OnboardingStep::folders, "Folders", true, "Skip folders", "Continue", "Continue to the next step",
         "onboarding-folders"},
        {OnboardingStep::agents, "Local agents", true, nullptr, "Finish setup", "Finish setting up",
         "onboarding-agents"},
    };
    OnboardingSheet& sheet = openSheet();
    EXPECT_EQ(sheet.accessibleName(), "Setting up Morrowlake");
    EXPECT_EQ(sheet.objectName(), "onboarding-sheet");
    EXPECT_EQ(sheet.size(), QSize(620, 560));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        goTo(c.step);
        ASSERT_EQ(session()->progress().step, c.step);
        EXPECT_EQ(sheet.findChild<QLabel*>("onboarding-title")->text(), c.title);
        EXPECT_EQ(sheet.backButton()->isEnabled(), c.backEnabled);
        EXPECT_EQ(sheet.backButton()->accessibleName(), "Go back one step");
        EXPECT_EQ(sheet.skipButton()->isVisible(), c.skipLabel != nullptr);
        if (c.skipLabel) {
            EXPECT_EQ(sheet.skipButton()->accessibleName(), c.skipLabel);
        }
        EXPECT_TRUE(sheet.closeButton()->isEnabled());
        EXPECT_EQ(sheet.closeButton()->accessibleName(), "Close setup without finishing");
        EXPECT_EQ(sheet.primaryButton()->text(), c.primaryTitle);
        EXPECT_EQ(sheet.primaryButton()->accessibleName(), c.primaryLabel);
        EXPECT_TRUE(sheet.primaryButton()->isDefault());
        ASSERT_NE(sheet.step(), nullptr);
        EXPECT_EQ(sheet.step()->objectName(), c.stepView);
        EXPECT_TRUE(sheet.step()->isVisible());
        EXPECT_FALSE(sheet.errorLine()->isVisible());
    }
    // The subtitles say this computer.
    EXPECT_EQ(sheet.findChild<WrapLabel*>("onboarding-subtitle")->text().toStdString(), "When Claude Code and Codex worked, if you use them.");
    session()->retreat();
    settle();
    EXPECT_EQ(sheet.findChild<WrapLabel*>("onboarding-subtitle")->text().toStdString(),
              "Morrowlake watches folders you choose, and nothing else.");
    session()->retreat();
    settle();
    EXPECT_EQ(sheet.findChild<WrapLabel*>("onboarding-subtitle")->text().toStdString(),
              "App and window details, stored only on this computer.");
}

TEST_F(OnboardingSheetTest, TheButtonsAndKeysMoveThroughTheSteps) {
    OnboardingSheet& sheet = openSheet();
    QDialog* dialog = host().attachedSheet();
    dialog->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));

    QTest::keyClick(dialog, Qt::Key_Return);
    settle();
    EXPECT_EQ(session()->progress().step, OnboardingStep::accessibility) << "Return is Continue";
    QTest::mouseClick(sheet.skipButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(session()->progress().step, OnboardingStep::folders);
    EXPECT_TRUE(session()->progress().skipped.contains(OnboardingStep::accessibility));
    QTest::keyClick(dialog, Qt::Key_Left, Qt::ControlModifier);
    settle();
    EXPECT_EQ(session()->progress().step, OnboardingStep::accessibility) << "Ctrl+Left is Back";
    QTest::mouseClick(sheet.backButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(session()->progress().step, OnboardingStep::welcome);
    QTest::keyClick(dialog, Qt::Key_Left, Qt::ControlModifier);
    settle();
    EXPECT_EQ(session()->progress().step, OnboardingStep::welcome) << "no step before the first";

    // Escape is Close: the model lets the session go and the sheet with it.
    QTest::keyClick(dialog, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(model->onboarding());
    EXPECT_EQ(host().shownID(), std::nullopt);

    OnboardingSheet& again = openSheet();
    QTest::mouseClick(again.closeButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(model->onboarding());
}

TEST_F(OnboardingSheetTest, WhileFinishingTheSheetWaitsAndAFailedSaveStaysWithItsReason) {
    OnboardingSheet& sheet = openSheet();
    std::shared_ptr<OnboardingModel> setup = session();
    goTo(OnboardingStep::agents);
    // The settings file cannot be replaced: the save fails.
    fs::remove(paths.settingsURL());
    fs::create_directories(paths.settingsURL() / "blocker");

    // What the sheet shows the moment the finish starts, and an Escape then.
    struct Seen {
        bool seen = false;
        QString primary;
        bool footer = true, stepArea = true, primaryEnabled = true, sessionKept = false, sheetKept = false;
    };
    Seen during;
    QMetaObject::Connection watch =
        QObject::connect(setup.get(), &OnboardingModel::changed, &sheet, [&](OnboardingModel::Field field) {
            if (field != OnboardingModel::Field::isFinishing || !setup->isFinishing() || during.seen) return;
            during.seen = true;
            during.primary = sheet.primaryButton()->text();
            during.footer = sheet.footer()->isEnabled();
            during.stepArea = sheet.stepArea()->isEnabled();
            during.primaryEnabled = sheet.primaryButton()->isEnabled();
            QTest::keyClick(host().attachedSheet(), Qt::Key_Escape);
            during.sessionKept = model->onboarding() == setup;
            during.sheetKept = host().shownID() == QString::fromStdString(setup->id());
        });
    QTest::mouseClick(sheet.primaryButton(), Qt::LeftButton);
    testing::runUntil([&] { return during.seen; });
    ASSERT_TRUE(during.seen);
    EXPECT_EQ(during.primary, QString::fromUtf8("Saving\u2026"));
    EXPECT_FALSE(during.footer);
    EXPECT_FALSE(during.stepArea);
    EXPECT_FALSE(during.primaryEnabled);
    EXPECT_TRUE(during.sessionKept) << "Escape closes nothing while saving";
    EXPECT_TRUE(during.sheetKept);
    QObject::disconnect(watch);

    testing::runUntil([&] { return !setup->isFinishing(); });
    settle();
    EXPECT_EQ(model->onboarding(), setup) << "the sheet stays";
    EXPECT_EQ(host().shownID(), QString::fromStdString(setup->id()));
    ASSERT_TRUE(setup->finishError());
    ASSERT_TRUE(sheet.errorLine()->isVisible());
    EXPECT_EQ(sheet.errorLine()->objectName(), "onboarding-error");
    EXPECT_EQ(sheet.errorLine()->text().toStdString(), *setup->finishError());
    EXPECT_EQ(sheet.errorLine()->textFormat(), Qt::PlainText);
    // Between the step area and the lower divider, above the footer.
    const QPoint line = sheet.errorLine()->mapTo(&sheet, QPoint(0, 0));
    EXPECT_GE(line.y(), sheet.stepArea()->geometry().bottom());
    EXPECT_LT(line.y() + sheet.errorLine()->height(), sheet.footer()->geometry().top());
    const auto dividers = sheet.findChildren<OnboardingDivider*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(dividers.size(), 2);
    EXPECT_GT(dividers.back()->geometry().top(), line.y() + sheet.errorLine()->height());
    EXPECT_TRUE(sheet.footer()->isEnabled());
    EXPECT_EQ(sheet.primaryButton()->text(), "Finish setup");

    // Fixed: the next finish closes the sheet.
    fs::remove_all(paths.settingsURL());
    QTest::mouseClick(sheet.primaryButton(), Qt::LeftButton);
    testing::runUntil([&] { return !model->onboarding(); });
    settle();
    EXPECT_FALSE(model->onboarding());
    EXPECT_EQ(host().shownID(), std::nullopt);
    EXPECT_TRUE(model->settings().onboardingCompleted);
}

TEST_F(OnboardingSheetTest, ThePollRunsOnlyWhileTheAccessibilityStepShowsInAVisibleWindow) {
    model->setIsPresentationVisible(true);
    OnboardingSheet& sheet = openSheet();
    std::shared_ptr<OnboardingModel> setup = session();
    EXPECT_FALSE(setup->accessibilityPoll()) << "none on the welcome step";
    goTo(OnboardingStep::accessibility);
    QPointer<const QTimer> poll = setup->accessibilityPoll();
    ASSERT_TRUE(poll);

    // Every window hidden: stopped and cleared.
    model->setIsPresentationVisible(false);
    settle();
    EXPECT_FALSE(setup->accessibilityPoll());
    EXPECT_FALSE(poll);
    // One shown again: running again.
    model->setIsPresentationVisible(true);
    settle();
    EXPECT_TRUE(setup->accessibilityPoll());

    // On another step nothing runs, whatever the windows do.
    goTo(OnboardingStep::folders);
    EXPECT_FALSE(setup->accessibilityPoll());
    model->setIsPresentationVisible(false);
    model->setIsPresentationVisible(true);
    settle();
    EXPECT_FALSE(setup->accessibilityPoll());

    // The sheet leaving the screen stops it too.
    setup->retreat();
    settle();
    ASSERT_TRUE(setup->accessibilityPoll());
    sheet.hide();
    EXPECT_FALSE(setup->accessibilityPoll());
}

TEST_F(OnboardingSheetTest, TheAccessibilityCardFollowsThePollAndSaysWhereTitlesComeFrom) {
    model->setIsPresentationVisible(true);
    OnboardingSheet& sheet = openSheet();
    std::shared_ptr<OnboardingModel> setup = session();
    setup->accessibilityPollInterval = std::chrono::milliseconds(5);
    goTo(OnboardingStep::accessibility);
    auto* step = qobject_cast<OnboardingAccessibilityStep*>(sheet.step());
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->statusSymbol()->symbol(), "circle.dashed");
    EXPECT_EQ(step->statusText()->text(), QString::fromUtf8("Waiting for the X11 display\u2026"));
    EXPECT_EQ(step->statusCard()->accessibleName(), "Window titles cannot be read yet");
    std::vector<std::string> texts;
    for (WrapLabel* label : step->findChildren<WrapLabel*>()) texts.push_back(label->text().toStdString());
    EXPECT_EQ(texts, (std::vector<std::string>{std::string(OnboardingAccessibilityStep::explanation),
                                               std::string(OnboardingAccessibilityStep::note)}));
    EXPECT_TRUE(step->findChildren<QPushButton*>().isEmpty()) << "nothing to grant here";

    *granted = true;
    testing::runUntil([&] { return setup->progress().accessibilityGranted; });
    settle();
    EXPECT_EQ(step->statusSymbol()->symbol(), "checkmark.circle.fill");
    EXPECT_EQ(step->statusSymbol()->colour(), Theme::of(step).accent.sRGB());
    EXPECT_EQ(step->statusText()->text(), "Window titles can be read.");
    EXPECT_EQ(step->statusCard()->accessibleName(), "Window titles can be read");
}

// A first start over a fresh data folder: the setup comes up by itself and a walk through it
// saves the ticked folders and writes the reviewed hook.
class OnboardingSheetFirstRunTest : public testing::WidgetApplicationFirst, public testing::AppModelFixture {
protected:
    void TearDown() override {
        window.reset();
        for (QWidget* top : QApplication::topLevelWidgets()) top->close();
        testing::drainMainLoop();
        testing::processWidgetEvents();
    }
    void settle() {
        testing::drainMainLoop();
        testing::processWidgetEvents();
    }
    std::unique_ptr<AppModel> model;
    std::unique_ptr<MainWindow> window;
};

TEST_F(OnboardingSheetFirstRunTest, WalkingToFinishSetupSavesTheFoldersAndTheReviewedHook) {
    const fs::path home = folder / "home";
    fs::create_directories(home / "Documents");
    fs::create_directories(home / "Desktop");
    fs::create_directories(home / ".claude");
    model = makeModel();
    auto granted = std::make_shared<bool>(true);
    model->setPermissionProbes({.accessibilityTrusted = [granted] { return testing::answeringGranted(granted); }, .loginItemEnabled = {}});
    testing::run(model->bootstrap());
    ASSERT_TRUE(model->onboarding()) << "a first start opens the setup";
    window = std::make_unique<MainWindow>(mainWindowParts(*model), std::make_shared<MemoryUserDefaults>(),
                                          MainWindow::Operations{});
    window->resize(1100, 700);
    window->show();
    settle();
    SheetHost& host = SheetHost::of(window.get());
    ASSERT_NE(host.attachedSheet(), nullptr);
    OnboardingSheet* sheet = host.attachedSheet()->findChild<OnboardingSheet*>();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->isVisible());

    auto next = [&] {
        QTest::mouseClick(sheet->primaryButton(), Qt::LeftButton);
        settle();
    };
    next();
    next();
    // Both default folders come ticked on a first run; Desktop is left out.
    auto* folders = qobject_cast<OnboardingFoldersStep*>(sheet->step());
    ASSERT_NE(folders, nullptr);
    ASSERT_EQ(folders->rows().size(), 2u);
    EXPECT_TRUE(folders->rows()[0]->isChecked());
    QTest::mouseClick(folders->rows()[1], Qt::LeftButton);
    settle();
    next();

    auto* agents = qobject_cast<OnboardingAgentsStep*>(sheet->step());
    ASSERT_NE(agents, nullptr);
    QTest::mouseClick(agents->installButton(), Qt::LeftButton);
    settle();
    QDialog* reviewDialog = SheetHost::of(sheet).attachedSheet();
    ASSERT_NE(reviewDialog, nullptr);
    ClaudeHookDiffSheet* review = reviewDialog->findChild<ClaudeHookDiffSheet*>();
    ASSERT_NE(review, nullptr);
    const std::string shownDiff = review->diffView()->toPlainText().toStdString();
    const ClaudeHookChange shown = review->change;
    EXPECT_EQ(shownDiff, shown.diff);
    QTest::mouseClick(review->installButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(testing::readFile(home / ".claude" / "settings.json"), shown.proposedText);

    std::shared_ptr<OnboardingModel> setup = model->onboarding();
    QTest::mouseClick(sheet->primaryButton(), Qt::LeftButton);
    testing::runUntil([&] { return !model->onboarding(); });
    settle();
    EXPECT_FALSE(model->onboarding());
    EXPECT_EQ(host.shownID(), std::nullopt);
    const Settings saved = SettingsStore(paths).load();
    EXPECT_TRUE(saved.onboardingCompleted);
    EXPECT_EQ(saved.expandedRoots(), (std::vector<std::string>{(home / "Documents").string()}));
    EXPECT_TRUE(saved.claudeHookInstalled);
    // Exactly the diff shown: every added line is in the file, and the file is what it led to.
    std::string added;
    for (size_t at = 0; at < shownDiff.size();) {
        const size_t end = shownDiff.find('\n', at);
        const std::string line = shownDiff.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (line.starts_with("+") && !line.starts_with("+++")) added += line.substr(1) + "\n";
        at = end == std::string::npos ? shownDiff.size() : end + 1;
    }
    EXPECT_EQ(added, testing::readFile(home / ".claude" / "settings.json"));
    testing::run(model->shutdown());
}

}  // namespace
}  // namespace morrowlake
