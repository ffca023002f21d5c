#include "Core/Presentation/OnboardingStep.hpp"

namespace morrowlake {

namespace {

struct StepWording {
    std::string_view title;
    std::string_view subtitle;
    std::string_view symbol;
};

constexpr std::array<StepWording, 4> wording = {{
    {"What Morrowlake collects", "Your activity stays on this computer. No screenshots. No file contents.",
     "square.stack.3d.down.right"},
    {"Window titles", "App and window details, stored only on this computer.", "macwindow"},
    {"Folders", "Morrowlake watches folders you choose, and nothing else.", "folder"},
    {"Local agents", "When Claude Code and Codex worked, if you use them.", "curlybraces"},
}};

}  // namespace

std::optional<OnboardingStep> OnboardingStep::fromRawValue(int raw) {
    if (raw < 0 || raw >= static_cast<int>(allCases().size())) return std::nullopt;
    return allCases()[static_cast<std::size_t>(raw)];
}

const std::array<OnboardingStep, 4>& OnboardingStep::allCases() {
    static constexpr std::array<OnboardingStep, 4> cases = {welcome, accessibility, folders, agents};
    return cases;
}

std::string_view OnboardingStep::title() const { return wording[value].title; }
std::string_view OnboardingStep::subtitle() const { return wording[value].subtitle; }
std::string_view OnboardingStep::symbol() const { return wording[value].symbol; }

std::string_view OnboardingStep::primaryTitle(bool isLast) { return isLast ? "Finish setup" : "Continue"; }

}  // namespace morrowlake
