#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace morrowlake {

// One card of the setup's welcome step: a kind of record the system keeps. Identified by `id`.
struct OnboardingSource {
    std::string id;
    std::string symbol;
    std::string title;
    std::string detail;

    // The four cards, in the order shown: files, windows, agent prompts, the session.
    static const std::vector<OnboardingSource>& all();
    // What is never recorded, three sentences.
    static const std::array<std::string_view, 3>& exclusions();
    static constexpr std::string_view interpretationNote =
        "Morrowlake records your activity locally. Your history stays on this computer.";

    friend bool operator==(const OnboardingSource&, const OnboardingSource&) = default;
};

}  // namespace morrowlake
