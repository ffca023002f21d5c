#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace morrowlake {

// The folder panel behind `Permissions::chooseFolders`; the views install the Widgets one.
class FolderChooser {
public:
    virtual ~FolderChooser() = default;
    // Folders only, several allowed, no folder creation, the given button and message, starting
    // in `startingAt`. The chosen folders in the panel's order; none when cancelled.
    virtual std::vector<std::filesystem::path> chooseFolders(const std::filesystem::path& startingAt,
                                                             const std::string& buttonTitle,
                                                             const std::string& message) = 0;
    // Asked when watching `folder` would be costly (`warning` says why): true to watch it anyway.
    virtual bool confirmWatching(const std::filesystem::path& folder, const std::string& warning) = 0;
};

// What capture needs from the system to read windows, and the folder chooser.
struct Permissions {
    static constexpr const char* chooseFoldersButton = "Watch";
    static constexpr const char* chooseFoldersMessage = "Choose folders Morrowlake may watch for file activity.";

    // Window titles are readable: an X11 display whose window manager publishes the active
    // window (EWMH); with no display named, in a Wayland session, a compositor that lists its
    // windows and says which is active. Blocking: a round trip or two, so never on the main thread.
    static bool isAccessibilityTrusted(const std::string& display = {},
                                       std::chrono::milliseconds replyTimeout = std::chrono::milliseconds(50));
    // No settings page grants this here: it logs what window capture needs.
    static void openAccessibilitySettings();
    // The chosen folders, none when cancelled or when no chooser is installed. Starts in the
    // home folder when no folder is given.
    static std::vector<std::filesystem::path> chooseFolders(
        const std::optional<std::filesystem::path>& startingAt = std::nullopt);
    static void setFolderChooser(std::shared_ptr<FolderChooser> chooser);
    // The installed chooser's answer; false when none is installed (nothing is added unasked).
    static bool confirmWatching(const std::filesystem::path& folder, const std::string& warning);
};

// The Accessibility request of the setup views: the first one of a process prompts, every later
// one opens the settings. Linux has no prompt, so for `shared` both actions log.
class AccessibilityRequest {
public:
    using Action = std::function<void()>;

    AccessibilityRequest(Action prompt, Action openSettings);
    static AccessibilityRequest& shared();

    bool hasPrompted = false;
    void request();

private:
    Action prompt_;
    Action openSettings_;
};

}  // namespace morrowlake
