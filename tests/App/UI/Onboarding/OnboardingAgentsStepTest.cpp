#include "App/UI/Onboarding/OnboardingAgentsStep.hpp"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include <functional>
#include <string>

#include "App/UI/Controls/ToggleSwitch.hpp"
#include "App/UI/Design/Theme.hpp"
#include "App/UI/Kit/TextStyle.hpp"
#include "App/UI/Kit/WrapLabel.hpp"
#include "App/UI/Onboarding/OnboardingLook.hpp"
#include "Core/Agents/Claude/ClaudeHookInstaller.hpp"
#include "Core/Presentation/OnboardingSteps.hpp"
#include "OnboardingFixture.hpp"

namespace morrowlake {
namespace {

namespace fs = std::filesystem;

class OnboardingAgentsStepTest : public testing::OnboardingFixture {
public:
    using OnboardingFixture::home;
    using OnboardingFixture::claudeSettings;

    OnboardingAgentsStep& agentsStep(OnboardingSheet& sheet) {
        goTo(OnboardingStep::agents);
        auto* step = qobject_cast<OnboardingAgentsStep*>(sheet.step());
        EXPECT_NE(step, nullptr);
        return *step;
    }
    ClaudeHookInstaller installer(const fs::path& script = ClaudeHookInstaller::bundledScriptURL()) const {
        return ClaudeHookInstaller(claudeSettings(), script, false, home());
    }
};

TEST_F(OnboardingAgentsStepTest, EachHomeShowsItsAgents) {
    struct Case {
        const char* name;
        std::function<void(OnboardingAgentsStepTest&)> prepare;
        bool card;
        const char* symbol;  // the card's
        bool buttons;
        std::string statusStart;
        bool codex;
        bool neither;
    };
    const Case cases[] = {
        {"no .claude, no Codex", [](OnboardingAgentsStepTest&) {}, false, "", false, "", false, true},
        {"not installed, Codex there",
         [](OnboardingAgentsStepTest& test) {
             fs::create_directories(test.home() / ".claude");
             fs::create_directories(test.home() / ".codex" / "sessions");
         },
         true, "circle.dashed", true, "Not installed. Morrowlake would add 4 entries", true, false},
        {"installed",
         [](OnboardingAgentsStepTest& test) {
             fs::create_directories(test.home() / ".claude");
             test.installer().install();
         },
         true, "checkmark.circle.fill", false, "Installed. Morrowlake records", false, false},
        {"unreadable",
         [](OnboardingAgentsStepTest& test) {
             fs::create_directories(test.home() / ".claude");
             testing::writeFile(test.claudeSettings(), "{not json");
         },
         true, "circle.dashed", false, "Morrowlake will not touch this file: ", false, false},
        {"elsewhere",
         [](OnboardingAgentsStepTest& test) {
             fs::create_directories(test.home() / ".claude");
             test.installer(test.home() / "old" / "morrowlake-claude-hook.sh").install();
         },
         true, "checkmark.circle.fill", true, "Installed, but pointing at ~/old/morrowlake-claude-hook.sh.", false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(home());
        fs::create_directories(home());
        c.prepare(*this);
        OnboardingAgentsStep& step = agentsStep(openSheet());

        EXPECT_EQ(step.claudeDetail()->text().toStdString(),
                  c.card ? "Records when you prompt Claude and when it is working, only on this computer. What you "
                           "write, Claude's answers and tool output are never collected."
                         : "No ~/.claude on this computer. Nothing to install.");
        EXPECT_EQ(step.statusCard()->isVisible(), c.card);
        EXPECT_EQ(step.reassuranceLine()->isVisible(), c.card);
        EXPECT_FALSE(step.hookMessage()->isVisible());
        if (c.card) {
            EXPECT_EQ(step.statusSymbol()->symbol(), c.symbol);
            const QColor expected = std::string(c.symbol) == "checkmark.circle.fill"
                                        ? Theme::of(&step).accent.sRGB()
                                        : Appearance::label(Appearance::Label::secondary);
            EXPECT_EQ(step.statusSymbol()->colour(), expected);
            EXPECT_EQ(step.statusText()->text().toStdString().rfind(c.statusStart, 0), 0u)
                << step.statusText()->text().toStdString();
            EXPECT_EQ(step.statusCard()->accessibleName(), "Claude Code hook: " + step.statusText()->text());
            EXPECT_EQ(step.installButton()->isVisible(), c.buttons);
            EXPECT_EQ(step.skipButton()->isVisible(), c.buttons);
        }

        EXPECT_EQ(step.codexSwitch()->isEnabled(), c.codex);
        EXPECT_EQ(step.codexSwitch()->accessibleName(), "Watch Codex sessions");
        if (!c.codex) {
            EXPECT_FALSE(step.codexSwitch()->isOn());
            EXPECT_EQ(step.codexDetail()->text().toStdString(), "No ~/.codex/sessions on this computer.");
        }
        EXPECT_EQ(step.neitherLine()->isVisible(), c.neither);
        if (c.neither) {
            EXPECT_EQ(step.neitherLine()->property("text").toString().toStdString(),
                      "Neither agent is installed on this computer, so there is nothing to set up here.");
            // Between the Codex section and the second divider.
            const auto dividers = step.findChildren<OnboardingDivider*>();
            ASSERT_EQ(dividers.size(), 2);
            EXPECT_GT(step.neitherLine()->y(), step.codexSwitch()->y());
            EXPECT_LT(step.neitherLine()->y(), dividers[1]->y());
        }
        model->dismissOnboarding();
        settle();
    }
}

TEST_F(OnboardingAgentsStepTest, TheCodexSwitchAndSkipChangeTheProgressAndTheSummaryFollows) {
    fs::create_directories(home() / ".claude");
    fs::create_directories(home() / ".codex" / "sessions");
    OnboardingAgentsStep& step = agentsStep(openSheet());
    const bool before = session()->progress().codexWatchingEnabled;
    QTest::mouseClick(step.codexSwitch(), Qt::LeftButton);
    settle();
    EXPECT_EQ(session()->progress().codexWatchingEnabled, !before);
    EXPECT_EQ(step.codexSwitch()->isOn(), !before);
    QString summary = "When you finish: ";
    const std::vector<std::string> lines = session()->progress().finishSummary();
    for (size_t index = 0; index < lines.size(); ++index)
        summary += (index ? " " : "") + qtText(lines[index]);
    EXPECT_EQ(step.summary()->accessibleName(), summary);
    const auto shownLines = step.summary()->findChildren<WrapLabel*>();
    ASSERT_EQ(static_cast<size_t>(shownLines.size()), lines.size());
    EXPECT_EQ(shownLines.front()->text(), QString::fromUtf8("\u00b7 ") + qtText(lines.front()));

    QTest::mouseClick(step.skipButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(session()->hookMessage(), std::string(OnboardingSteps::claudeHookSkippedMessage));
    EXPECT_TRUE(step.hookMessage()->isVisible());
    EXPECT_EQ(step.hookMessage()->text().toStdString(), OnboardingSteps::claudeHookSkippedMessage);
    EXPECT_EQ(session()->progress().step, OnboardingStep::agents);
}

}  // namespace
}  // namespace morrowlake
