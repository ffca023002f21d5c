#pragma once

#include <QWidget>

#include <memory>

namespace morrowlake {

class AppModel;
class OnboardingModel;

// First-run setup, shown as a sheet of the main window while the model holds an onboarding
// session. It reads the theme from the view environment.
class OnboardingSheet : public QWidget {
    Q_OBJECT
public:
    OnboardingSheet(AppModel& model, std::shared_ptr<OnboardingModel> onboarding, QWidget* parent = nullptr);

    AppModel& model;
    const std::shared_ptr<OnboardingModel> onboarding;
};

}  // namespace morrowlake
