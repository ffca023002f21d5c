#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Core/Presentation/OnboardingFolderSuggestion.hpp"
#include "Core/Presentation/OnboardingStep.hpp"

namespace morrowlake {

struct Settings;

// One pass through first-run setup as a value: what the sheet shows and what the user chose.
// Its owner mutates it; `apply` writes the outcome into the settings.
struct OnboardingProgress {
    // Whether a path names an existing folder (a link to one counts).
    using DirectoryTest = std::function<bool(const std::string& path)>;

    OnboardingStep step;
    bool accessibilityGranted = false;  // at the last check
    std::vector<OnboardingFolderSuggestion> folders;  // in display order
    bool claudeHookInstalled = false;
    bool claudeDetected = false;  // the Claude Code settings folder exists
    bool codexDetected = false;
    bool codexWatchingEnabled = false;  // the user's Codex switch
    bool launchAtLogin = false;  // what finishing makes of the login item
    bool captureEnabled = false;  // the settings' capture switch, for wording only
    std::set<OnboardingStep> skipped;

    static constexpr int stepCount = 4;

    // Welcome, accessibility and folders move on; agents stays.
    void advance();
    // Back one step; nothing on welcome.
    void retreat();
    // Records the step as skipped and moves on as `advance` does; nothing on welcome.
    void skip();
    // "~" expanded; ticks the row of that exact path, else appends a ticked row of its own.
    void addFolder(const std::string& path);
    // Ticks or unticks the first row of exactly this path (no "~" expansion); none, no change.
    void setFolder(const std::string& path, bool selected);
    // Roots, the Codex switch (only while Codex is there), the hook flag, launch at login, and
    // onboarding completed; nothing else, capture's switch least of all.
    void apply(Settings& settings) const;

    // The folder rows: the suggestions that are existing folders, ticked when among the
    // existing or preselected paths, then every existing root not yet listed, ticked, whether
    // or not it still exists. A preselected path only ticks a suggestion. "~" is expanded.
    // (Named apart from the `folders` field.)
    static std::vector<OnboardingFolderSuggestion> foldersFor(const std::vector<std::string>& suggested,
                                                              const std::vector<std::string>& existing,
                                                              const std::vector<std::string>& preselected,
                                                              const DirectoryTest& fileManager = isDirectory);
    // The default folders on a first run with no roots; otherwise none.
    static std::vector<std::string> preselectedRoots(const Settings& settings);
    static bool isDirectory(const std::string& path);

    bool canGoBack() const { return step != OnboardingStep::welcome; }
    bool isLastStep() const { return step == OnboardingStep::agents; }
    int position() const { return step.rawValue() + 1; }
    // "Step 2 of 4: Window titles".
    std::string indicatorLabel() const;
    std::vector<std::string> selectedFolders() const;
    // What finishing will do, one line each.
    std::vector<std::string> finishSummary() const;

    friend bool operator==(const OnboardingProgress&, const OnboardingProgress&) = default;
};

}  // namespace morrowlake
