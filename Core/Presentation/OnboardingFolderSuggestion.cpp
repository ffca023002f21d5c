#include "Core/Presentation/OnboardingFolderSuggestion.hpp"

#include "Core/Foundation/PathText.hpp"
#include "Core/Presentation/OnboardingSteps.hpp"

namespace morrowlake {

std::string OnboardingFolderSuggestion::displayPath() const { return displayPath(currentHomeDirectory()); }

std::string OnboardingFolderSuggestion::displayPath(std::string_view home) const {
    return OnboardingSteps::abbreviatingHome(path, home);
}

}  // namespace morrowlake
