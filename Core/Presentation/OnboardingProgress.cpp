#include "Core/Presentation/OnboardingProgress.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "Core/Foundation/PathText.hpp"
#include "Core/Settings/Settings.hpp"

namespace morrowlake {

void OnboardingProgress::advance() {
    if (auto next = step.next()) step = *next;
}

void OnboardingProgress::retreat() {
    if (auto previous = step.previous()) step = *previous;
}

void OnboardingProgress::skip() {
    if (step.isFirst()) return;
    skipped.insert(step);
    advance();
}

void OnboardingProgress::addFolder(const std::string& path) {
    std::string expanded = PathText::expandingTilde(path);
    auto row = std::find_if(folders.begin(), folders.end(),
                            [&expanded](const OnboardingFolderSuggestion& folder) { return folder.path == expanded; });
    if (row != folders.end()) {
        row->isSelected = true;
        return;
    }
    folders.push_back({expanded, true, false});
}

void OnboardingProgress::setFolder(const std::string& path, bool selected) {
    auto row = std::find_if(folders.begin(), folders.end(),
                            [&path](const OnboardingFolderSuggestion& folder) { return folder.path == path; });
    if (row != folders.end()) row->isSelected = selected;
}

void OnboardingProgress::apply(Settings& settings) const {
    settings.roots = selectedFolders();
    settings.codexWatchingEnabled = codexDetected && codexWatchingEnabled;
    settings.claudeHookInstalled = claudeHookInstalled;
    settings.launchAtLogin = launchAtLogin;
    settings.onboardingCompleted = true;
}

std::vector<OnboardingFolderSuggestion> OnboardingProgress::foldersFor(const std::vector<std::string>& suggested,
                                                                       const std::vector<std::string>& existing,
                                                                       const std::vector<std::string>& preselected,
                                                                       const DirectoryTest& fileManager) {
    std::set<std::string> selection;
    for (const auto* paths : {&existing, &preselected})
        for (const std::string& path : *paths) selection.insert(PathText::expandingTilde(path));

    std::vector<OnboardingFolderSuggestion> rows;
    std::set<std::string> emitted;
    for (const std::string& path : suggested) {
        std::string expanded = PathText::expandingTilde(path);
        if (!fileManager(expanded) || !emitted.insert(expanded).second) continue;
        rows.push_back({expanded, selection.contains(expanded), true});
    }
    for (const std::string& path : existing) {
        std::string expanded = PathText::expandingTilde(path);
        if (!emitted.insert(expanded).second) continue;
        rows.push_back({expanded, true, false});
    }
    return rows;
}

std::vector<std::string> OnboardingProgress::preselectedRoots(const Settings& settings) {
    if (settings.onboardingCompleted || !settings.roots.empty()) return {};
    return Settings::suggestedRoots();
}

bool OnboardingProgress::isDirectory(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

std::string OnboardingProgress::indicatorLabel() const {
    return "Step " + std::to_string(position()) + " of " + std::to_string(stepCount) + ": " +
           std::string(step.title());
}

std::vector<std::string> OnboardingProgress::selectedFolders() const {
    std::vector<std::string> paths;
    for (const OnboardingFolderSuggestion& folder : folders)
        if (folder.isSelected) paths.push_back(folder.path);
    return paths;
}

std::vector<std::string> OnboardingProgress::finishSummary() const {
    std::vector<std::string> lines;
    if (!captureEnabled)
        lines.emplace_back("Capture stays off. Turn on Record activity in Settings › Capture when you are ready.");
    if (!accessibilityGranted)
        lines.emplace_back("Window titles: off until an X11 display names the active window.");
    else
        lines.emplace_back(captureEnabled ? "Window titles: on." : "Window titles: ready when capture is on.");

    const std::size_t count = selectedFolders().size();
    const std::string n = std::to_string(count);
    if (count == 0)
        lines.emplace_back("No folders watched.");
    else if (count == 1)
        lines.emplace_back(captureEnabled ? "Watching 1 folder." : "1 folder selected.");
    else
        lines.push_back(captureEnabled ? "Watching " + n + " folders." : n + " folders selected.");

    if (claudeHookInstalled) lines.emplace_back("Claude Code hook: installed.");
    if (codexDetected && codexWatchingEnabled)
        lines.emplace_back(captureEnabled ? "Codex sessions: watched." : "Codex sessions: enabled when capture is on.");
    if (launchAtLogin) lines.emplace_back("Morrowlake starts at login.");
    return lines;
}

}  // namespace morrowlake
