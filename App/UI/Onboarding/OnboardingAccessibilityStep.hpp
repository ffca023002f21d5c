#pragma once

#include <QWidget>

#include <memory>

class QLabel;

namespace morrowlake {

class OnboardingModel;
class OnboardingSymbol;
class OnboardingCard;

// The window-titles step: why titles matter and where they come from, a card that says whether
// they can be read now (the model's poll keeps it current) and a note. There is nothing to grant
// on this desktop, so no request button. Starts the poll each time it comes on screen.
class OnboardingAccessibilityStep : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* explanation =
        "Window titles come from the X11 display, so a Wayland-only session has none. They are what let Morrowlake "
        "tell \"the pull request\" from \"the invoice\". It stores the app, window title, website address or "
        "document path locally. No screenshots or file contents.";
    static constexpr const char* note =
        "Morrowlake checks every couple of seconds, so a display that becomes reachable is picked up here. Skipping "
        "is fine: everything else still works.";

    explicit OnboardingAccessibilityStep(std::shared_ptr<OnboardingModel> onboarding, QWidget* parent = nullptr);

    const std::shared_ptr<OnboardingModel> onboarding;

    OnboardingCard* statusCard() const { return card_; }
    OnboardingSymbol* statusSymbol() const { return symbol_; }
    QLabel* statusText() const { return status_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showStatus();

    OnboardingCard* card_;
    OnboardingSymbol* symbol_;
    QLabel* status_;
};

}  // namespace morrowlake
