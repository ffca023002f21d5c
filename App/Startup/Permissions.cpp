#include "App/Startup/Permissions.hpp"

#include "Collectors/Window/AXWindowProvider.hpp"
#include "Core/Foundation/AppPaths.hpp"
#include "Core/Foundation/Log.hpp"

namespace morrowlake {

namespace {
std::shared_ptr<FolderChooser>& installedChooser() {
    static std::shared_ptr<FolderChooser> chooser;
    return chooser;
}
}  // namespace

bool Permissions::isAccessibilityTrusted(const std::string& display, std::chrono::milliseconds replyTimeout) {
    // With no display named, the login session's source: under Wayland its compositor's windows,
    // never XWayland's alone.
    WindowSource source = display.empty()
                              ? WindowSource::choose(WindowSource::Session::fromEnvironment(), &WindowSource::advertised)
                              : WindowSource{};
    return AXWindowProvider::canRead(source, display, replyTimeout);
}

void Permissions::openAccessibilitySettings() {
    Log::app().notice(
        "Window capture needs no permission here, only an X11 display whose window manager publishes the active window");
}

std::vector<std::filesystem::path> Permissions::chooseFolders(const std::optional<std::filesystem::path>& startingAt) {
    auto chooser = installedChooser();
    if (!chooser) return {};
    return chooser->chooseFolders(startingAt.value_or(AppPaths::homeDirectory()), chooseFoldersButton,
                                  chooseFoldersMessage);
}

void Permissions::setFolderChooser(std::shared_ptr<FolderChooser> chooser) { installedChooser() = std::move(chooser); }

bool Permissions::confirmWatching(const std::filesystem::path& folder, const std::string& warning) {
    auto chooser = installedChooser();
    return chooser && chooser->confirmWatching(folder, warning);
}

AccessibilityRequest::AccessibilityRequest(Action prompt, Action openSettings)
    : prompt_(std::move(prompt)), openSettings_(std::move(openSettings)) {}

AccessibilityRequest& AccessibilityRequest::shared() {
    static AccessibilityRequest instance(
        [] { Log::app().notice("Window capture asks no permission here; it reads the X11 display directly"); },
        [] { Permissions::openAccessibilitySettings(); });
    return instance;
}

void AccessibilityRequest::request() {
    if (!hasPrompted) {
        hasPrompted = true;
        if (prompt_) prompt_();
        return;
    }
    if (openSettings_) openSettings_();
}

}  // namespace morrowlake
