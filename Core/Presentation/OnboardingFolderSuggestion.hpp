#pragma once

#include <string>
#include <string_view>

namespace morrowlake {

// One row of the setup's folders step. Identified by `path`.
struct OnboardingFolderSuggestion {
    std::string path;  // absolute, "~" already expanded
    bool isSelected = false;  // ticked rows become the watched roots
    bool isSuggestion = false;  // built from the default folders, not an existing root or an added one

    const std::string& id() const { return path; }
    // The path with the user's home folder (or `home`) shown as "~".
    std::string displayPath() const;
    std::string displayPath(std::string_view home) const;

    friend bool operator==(const OnboardingFolderSuggestion&, const OnboardingFolderSuggestion&) = default;
};

}  // namespace morrowlake
