#pragma once

#include <QWidget>

#include <memory>
#include <optional>

#include "App/UI/Kit/Binding.hpp"
#include "Core/Agents/Claude/ClaudeHookChange.hpp"

class QLabel;
class QPushButton;
class QScrollArea;

namespace morrowlake {

class OnboardingHost;
class MessageLine;
class OnboardingModel;
class OnboardingStepIndicator;
class WrapLabel;

// First-run setup, shown as a sheet of the main window while the model holds an onboarding
// session: the header (progress, title, subtitle), the current step in a scroll area, a line
// for a failed finish, and the footer. It keeps no state: it shows the two models and calls
// their operations. It presents the hook review as a sheet of its own window while a change is
// pending, and runs the Accessibility poll while its step shows (the model stops it while no
// window shows). It reads the theme from the view environment.
class OnboardingSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize sheetSize{620, 560};
    // The review's owner on the setup dialog's sheet host.
    static constexpr const char* hookReviewOwner = "onboarding-hook-review";

    OnboardingSheet(OnboardingHost& host, std::shared_ptr<OnboardingModel> onboarding, QWidget* parent = nullptr);
    ~OnboardingSheet() override;

    OnboardingHost& host;
    const std::shared_ptr<OnboardingModel> onboarding;

    QWidget* header() const { return header_; }
    // The current step's view.
    QWidget* step() const { return step_; }
    QWidget* footer() const { return footer_; }
    // The pending change; writing none clears it, writing a change does nothing.
    Binding<std::optional<ClaudeHookChange>> hookChange() const;

    QWidget* stepArea() const;
    MessageLine* errorLine() const { return error_; }
    QPushButton* backButton() const { return back_; }
    QPushButton* skipButton() const { return skip_; }
    QPushButton* closeButton() const { return close_; }
    QPushButton* primaryButton() const { return primary_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void onboardingChanged(int field);
    void showProgress();
    void showStep();
    void showFinishing();
    void showError();
    void syncReview();
    void primaryAction();

    OnboardingStepIndicator* indicator_;
    QWidget* header_;
    QLabel* title_;
    WrapLabel* subtitle_;
    QScrollArea* scroll_;
    QWidget* stepHost_;
    QWidget* step_ = nullptr;
    std::optional<int> shownStep_;
    QWidget* errorRow_;
    MessageLine* error_;
    QWidget* footer_;
    QPushButton* back_;
    QPushButton* skip_;
    QPushButton* close_;
    QPushButton* primary_;
    bool onScreen_ = false;
    std::optional<ClaudeHookChange> shownReview_;
};

}  // namespace morrowlake
