#include "App/Features/Activity/SetupChecklistRules.hpp"

#include "App/Features/MainWindow/Navigator.hpp"

namespace morrowlake {

bool SetupChecklistRules::accessibilityGranted(const std::map<CollectorKind, CollectorStatus>& statuses) {
    const auto window = statuses.find(CollectorKind::window);
    return window == statuses.end() || window->second.value != CollectorStatus::missingPermission;
}

bool SetupChecklistRules::isIncomplete(const std::map<CollectorKind, CollectorStatus>& statuses, bool hasRoots,
                                       const ClaudeHookStatus& hook) {
    if (!accessibilityGranted(statuses)) return true;
    if (!hasRoots) return true;
    return hook.value == ClaudeHookStatus::settingsUnreadable || hook.value == ClaudeHookStatus::notInstalled;
}

std::vector<SetupChecklistItem> SetupChecklistRules::items(const std::map<CollectorKind, CollectorStatus>& statuses,
                                                           bool hasRoots, const ClaudeHookStatus& hook,
                                                           std::function<void()> requestAccessibility,
                                                           std::function<void()> openCapture) {
    return {
        {"accessibility", "Window capture",
         "Lets Morrowlake see which app, window and website is in front. It needs an X11 session whose window "
         "manager names the active window, a wlroots compositor such as sway, KDE Plasma, or GNOME with the Morrowlake "
         "GNOME Shell extension.",
         accessibilityGranted(statuses), "Allow\u2026", std::move(requestAccessibility)},
        {"folders", "Choose folders to watch", "File changes are recorded only inside folders you pick.",
         hasRoots, "Choose\u2026", openCapture},
        {"claude", "Install the Claude Code hook",
         "Optional. Records when Claude Code works and when you prompt it, never what you write.", isHookDone(hook),
         "Review\u2026", openCapture},
    };
}

void SetupChecklistRules::openCapture(Navigator& navigator) {
    if (navigator.settingsPane.get() != SettingsPane::capture) navigator.settingsPane = SettingsPane::capture;
    if (navigator.section.get() != MainWindowSection::settings) navigator.section = MainWindowSection::settings;
}

std::string SetupChecklistRules::buttonLabel(const SetupChecklistItem& item) {
    std::string action = item.action;
    for (std::size_t at = action.find("\u2026"); at != std::string::npos; at = action.find("\u2026")) {
        action.erase(at, std::string_view("\u2026").size());
    }
    return item.title + ": " + action;
}

}  // namespace morrowlake
