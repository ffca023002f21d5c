#include "Core/Presentation/OnboardingSource.hpp"

namespace morrowlake {

const std::vector<OnboardingSource>& OnboardingSource::all() {
    static const std::vector<OnboardingSource> cards = {
        {"file", "folder", "Where your changes landed",
         "File and folder names, paths and change counts under the folders you pick. Stored locally, without file "
         "contents, even while you are away."},
        {"window", "macwindow", "Where your attention went",
         "The app, site or document in the focused window, sampled every 20 seconds and stored only when it "
         "changes."},
        {"prompt", "curlybraces", "Where local agents worked",
         "When Claude Code and Codex ran, in which folder, and when you prompted them. Never your words or their "
         "answers."},
        {"session", "person.crop.circle", "When you were at the computer",
         "Active, idle, locked or asleep — the background everything else is drawn against."},
    };
    return cards;
}

const std::array<std::string_view, 3>& OnboardingSource::exclusions() {
    static constexpr std::array<std::string_view, 3> sentences = {
        "No screenshots and no screen recording.",
        "No file contents and no keylogging.",
        "Your activity history stays on this computer. Morrowlake never uploads it.",
    };
    return sentences;
}

}  // namespace morrowlake
