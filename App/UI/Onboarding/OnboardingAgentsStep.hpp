#pragma once

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class QPushButton;

namespace morrowlake {

class OnboardingCard;
class OnboardingModel;
class OnboardingSymbol;
class ToggleSwitch;
class WrapLabel;

// The last setup step: the Claude Code hook (its status, install for review, skip), the switch
// for reading Codex sessions, and what finishing will do.
class OnboardingAgentsStep : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* claudeDetectedDetail =
        "Records when you prompt Claude and when it is working, only on this computer. What you write, Claude's answers "
        "and tool output are never collected.";
    static constexpr const char* claudeMissingDetail = "No ~/.claude on this computer. Nothing to install.";
    static constexpr const char* reassurance =
        "Morrowlake shows you the exact change before it writes anything, and backs up a file it changes.";
    static constexpr const char* codexDetectedDetail =
        "Reads ~/.codex/sessions for when you prompted Codex, and where. What you wrote is never kept. No hook, no "
        "configuration.";
    static constexpr const char* codexMissingDetail = "No ~/.codex/sessions on this computer.";
    static constexpr const char* neitherNote =
        "Neither agent is installed on this computer, so there is nothing to set up here.";

    explicit OnboardingAgentsStep(std::shared_ptr<OnboardingModel> onboarding, QWidget* parent = nullptr);

    const std::shared_ptr<OnboardingModel> onboarding;

    WrapLabel* claudeDetail() const { return claudeDetail_; }
    OnboardingCard* statusCard() const { return card_; }
    OnboardingSymbol* statusSymbol() const { return symbol_; }
    WrapLabel* statusText() const { return status_; }
    QPushButton* installButton() const { return install_; }
    QPushButton* skipButton() const { return skip_; }
    WrapLabel* hookMessage() const { return hookMessage_; }
    QWidget* reassuranceLine() const { return reassurance_; }
    ToggleSwitch* codexSwitch() const { return codex_; }
    WrapLabel* codexDetail() const { return codexDetail_; }
    QWidget* neitherLine() const { return neither_; }
    WrapLabel* loginItemMessage() const { return loginItemMessage_; }
    QWidget* summary() const { return summary_; }

private:
    void showState();
    void showSummary();

    WrapLabel* claudeDetail_;
    OnboardingCard* card_;
    OnboardingSymbol* symbol_;
    WrapLabel* status_;
    QPushButton* install_;
    QPushButton* skip_;
    WrapLabel* hookMessage_;
    QWidget* reassurance_;
    ToggleSwitch* codex_;
    WrapLabel* codexDetail_;
    QWidget* neither_;
    WrapLabel* loginItemMessage_;
    QWidget* summary_;
    std::vector<std::string> shownSummary_;
};

}  // namespace morrowlake
