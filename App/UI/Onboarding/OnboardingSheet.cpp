#include "App/UI/Onboarding/OnboardingSheet.hpp"

namespace morrowlake {

OnboardingSheet::OnboardingSheet(AppModel& model, std::shared_ptr<OnboardingModel> onboarding, QWidget* parent)
    : QWidget(parent), model(model), onboarding(std::move(onboarding)) {
    setObjectName("onboarding-sheet");
    setFixedSize(620, 560);
}

}  // namespace morrowlake
