#include "App/UI/Onboarding/ClaudeHookDiffSheet.hpp"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

#include <string>

#include "App/UI/Kit/WrapLabel.hpp"
#include "App/UI/Onboarding/OnboardingLook.hpp"
#include "App/UI/Onboarding/OnboardingAgentsStep.hpp"
#include "Core/Presentation/OnboardingSteps.hpp"
#include "OnboardingFixture.hpp"

namespace morrowlake {
namespace {

namespace fs = std::filesystem;

class ClaudeHookDiffSheetTest : public testing::OnboardingFixture {
protected:
    // The agents step of an open setup with Claude Code there, its file holding `text` (none: no file).
    OnboardingSheet& agentsWith(const std::optional<std::string>& text) {
        fs::create_directories(claudeSettings().parent_path());
        if (text) testing::writeFile(claudeSettings(), *text);
        OnboardingSheet& sheet = openSheet();
        goTo(OnboardingStep::agents);
        return sheet;
    }
    OnboardingAgentsStep* agents(OnboardingSheet& sheet) { return qobject_cast<OnboardingAgentsStep*>(sheet.step()); }
    ClaudeHookDiffSheet& openReview(OnboardingSheet& sheet) {
        QTest::mouseClick(agents(sheet)->installButton(), Qt::LeftButton);
        settle();
        ClaudeHookDiffSheet* shown = review(sheet);
        EXPECT_NE(shown, nullptr);
        return *shown;
    }
};

TEST_F(ClaudeHookDiffSheetTest, TheReviewShowsTheFileAndItsDiffAsPlainText) {
    const std::string markup = R"({"note":"<b>bold</b> &amp; <i>x</i>"})";
    OnboardingSheet& sheet = agentsWith(markup);
    ClaudeHookDiffSheet& shown = openReview(sheet);
    ASSERT_TRUE(session()->pendingHookChange());
    const ClaudeHookChange& change = *session()->pendingHookChange();
    EXPECT_EQ(shown.change, change);
    EXPECT_EQ(reviewHost(sheet).shownID(), QString::fromStdString(claudeSettings().string()));
    EXPECT_EQ(shown.width(), 580);
    EXPECT_EQ(shown.accessibleName(), "Review the change to the Claude Code settings");

    EXPECT_EQ(shown.diffView()->toPlainText().toStdString(), change.diff);
    EXPECT_NE(change.diff.find("<b>bold</b> &amp;"), std::string::npos);
    EXPECT_TRUE(shown.diffView()->isReadOnly());
    EXPECT_EQ(shown.diffView()->accessibleName(), "The exact change to settings.json");
    EXPECT_EQ(shown.pathLabel()->text().toStdString(), claudeSettings().string());
    EXPECT_EQ(shown.pathLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(shown.noteLabel()->text().toStdString(), OnboardingSteps::claudeHookChangeNote(false));
    EXPECT_TRUE(shown.installButton()->isEnabled());
    EXPECT_TRUE(shown.installButton()->isDefault());
    EXPECT_EQ(shown.installButton()->accessibleName(), "Write this change to the Claude Code settings");
    EXPECT_EQ(shown.skipButton()->accessibleName(), "Do not change the file");
    for (const QLabel* label : shown.findChildren<QLabel*>()) EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

TEST_F(ClaudeHookDiffSheetTest, ANoOpChangeSaysSoAndCannotBeInstalled) {
    OnboardingSheet& sheet = agentsWith(R"({"model":"opus"})");
    session()->setPendingHookChange(ClaudeHookChange{claudeSettings(), "same\n", "same\n", "", false});
    settle();
    ClaudeHookDiffSheet* shown = review(sheet);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->diffView()->toPlainText(), "No change: the hook is already exactly this.");
    EXPECT_FALSE(shown->installButton()->isEnabled());
    // Return is Install hook only when it can be.
    QTest::keyClick(reviewHost(sheet).attachedSheet(), Qt::Key_Return);
    settle();
    EXPECT_EQ(testing::readFile(claudeSettings()), R"({"model":"opus"})");
    EXPECT_TRUE(session()->pendingHookChange());

    // The sheet's binding: it reads the pending change, and only clearing it writes.
    const Binding<std::optional<ClaudeHookChange>> binding = sheet.hookChange();
    EXPECT_EQ(binding.get(), session()->pendingHookChange());
    binding.set(ClaudeHookChange{claudeSettings(), "", "other\n", "+other\n", true});
    EXPECT_EQ(session()->pendingHookChange()->proposedText, "same\n");
    binding.set(std::nullopt);
    settle();
    EXPECT_FALSE(session()->pendingHookChange());
    EXPECT_EQ(review(sheet), nullptr);

    // A change that creates the file says so.
    session()->setPendingHookChange(ClaudeHookChange{claudeSettings(), "", "{}\n", "+{}\n", true});
    settle();
    ASSERT_NE(review(sheet), nullptr);
    EXPECT_EQ(review(sheet)->noteLabel()->text().toStdString(), OnboardingSteps::claudeHookChangeNote(true));
}

TEST_F(ClaudeHookDiffSheetTest, SkipEscapeAndTheWindowManagerCloseTheReviewAndWriteNothing) {
    const std::string original = R"({"model":"opus"})";
    OnboardingSheet& sheet = agentsWith(original);
    std::shared_ptr<OnboardingModel> setup = session();
    const QString setupID = QString::fromStdString(setup->id());

    for (const char* how : {"Skip", "Escape"}) {
        SCOPED_TRACE(how);
        ClaudeHookDiffSheet& shown = openReview(sheet);
        if (std::string(how) == "Skip") {
            QTest::mouseClick(shown.skipButton(), Qt::LeftButton);
        } else {
            QDialog* dialog = reviewHost(sheet).attachedSheet();
            dialog->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
            QTest::keyClick(dialog, Qt::Key_Escape);
        }
        settle();
        EXPECT_FALSE(setup->pendingHookChange());
        EXPECT_EQ(setup->hookMessage(), std::string(OnboardingSteps::claudeHookSkippedMessage));
        EXPECT_EQ(review(sheet), nullptr);
        EXPECT_EQ(reviewHost(sheet).shownID(), std::nullopt);
        EXPECT_EQ(model->onboarding(), setup) << "the setup sheet below stays";
        EXPECT_EQ(host().shownID(), setupID);
        EXPECT_EQ(setup->progress().step, OnboardingStep::agents);
        EXPECT_EQ(agents(sheet)->hookMessage()->text().toStdString(), OnboardingSteps::claudeHookSkippedMessage);
        EXPECT_EQ(testing::readFile(claudeSettings()), original);
    }

    // Closed by the window manager: the change goes, the message stays.
    openReview(sheet);
    setup->setHookMessage(std::string("earlier"));
    reviewHost(sheet).attachedSheet()->close();
    settle();
    EXPECT_FALSE(setup->pendingHookChange());
    EXPECT_EQ(setup->hookMessage(), std::string("earlier"));
    EXPECT_EQ(review(sheet), nullptr);
    EXPECT_EQ(model->onboarding(), setup);
    EXPECT_EQ(testing::readFile(claudeSettings()), original);
}

TEST_F(ClaudeHookDiffSheetTest, InstallWritesWhatWasShownAndAnEditMeanwhileReopensTheReview) {
    OnboardingSheet& sheet = agentsWith(R"({"model":"opus"})");
    std::shared_ptr<OnboardingModel> setup = session();

    // Edited after the review opened: nothing written, the review shows the new diff.
    ClaudeHookDiffSheet& first = openReview(sheet);
    const ClaudeHookChange reviewed = first.change;
    const std::string edited = R"({"model":"sonnet"})";
    testing::writeFile(claudeSettings(), edited);
    QTest::mouseClick(first.installButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(testing::readFile(claudeSettings()), edited);
    ASSERT_TRUE(setup->pendingHookChange());
    EXPECT_EQ(setup->pendingHookChange()->currentText, edited);
    ClaudeHookDiffSheet* again = review(sheet);
    ASSERT_NE(again, nullptr) << "the review reopens";
    EXPECT_NE(again, &first);
    EXPECT_EQ(again->change, *setup->pendingHookChange());
    EXPECT_EQ(again->diffView()->toPlainText().toStdString(), setup->pendingHookChange()->diff);
    EXPECT_NE(again->change.diff, reviewed.diff);

    // Installed as shown, by Return.
    const ClaudeHookChange shown = again->change;
    QDialog* dialog = reviewHost(sheet).attachedSheet();
    dialog->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
    QTest::keyClick(dialog, Qt::Key_Return);
    settle();
    EXPECT_EQ(testing::readFile(claudeSettings()), shown.proposedText);
    EXPECT_FALSE(setup->pendingHookChange());
    EXPECT_EQ(review(sheet), nullptr);
    EXPECT_EQ(setup->hookMessage(), OnboardingSteps::claudeHookInstalledMessage(false));
    EXPECT_TRUE(setup->progress().claudeHookInstalled);
    OnboardingAgentsStep* step = agents(sheet);
    EXPECT_EQ(step->statusSymbol()->symbol(), "checkmark.circle.fill");
    EXPECT_FALSE(step->installButton()->isVisible()) << "installed for all four events";
    EXPECT_EQ(step->hookMessage()->text().toStdString(), OnboardingSteps::claudeHookInstalledMessage(false));
    EXPECT_EQ(model->onboarding(), setup);
}

}  // namespace
}  // namespace morrowlake
