#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Core/Foundation/AppPaths.hpp"

namespace morrowlake {

// The application as a login item: an XDG autostart entry,
// $XDG_CONFIG_HOME/autostart/com.morrowlake.app.desktop (else ~/.config/...). The desktop
// starts it at login unless it says Hidden=true. Nothing waits for the user's approval here.
struct LoginItem {
    static constexpr const char* fileName = "com.morrowlake.app.desktop";
    // What a failed change says before its reason.
    static constexpr std::string_view refused = "The desktop refused the login item: ";
    // A change that reported no failure and still left the entry as it was.
    static constexpr std::string_view notApplied =
        "The launch-at-login change has not taken effect. Review Startup Applications in your desktop's settings.";

    // Where the entry lies, from the environment of the moment or a given one.
    static std::filesystem::path autostartFile();
    static std::filesystem::path autostartFile(const Environment& environment);
    // The entry exists and is switched on.
    static bool isRegistered();
    // Writes the entry (atomically, starting the running program) or removes it. Nothing on
    // success; on failure the refusal followed by the reason, which is also logged.
    static std::optional<std::string> set(bool enabled);

    // The program `link` names ("/proc/self/exe"); a program replaced on disk since it started
    // still names its path, not the kernel's " (deleted)" mark. Throws FileError.
    static std::filesystem::path runningProgram(const std::filesystem::path& link = "/proc/self/exe");
    // The entry's text for a program; throws LoginItemError for a path no entry can hold.
    static std::string desktopEntry(const std::filesystem::path& executable);
    // Whether an entry's text leaves it switched on.
    static bool isSwitchedOn(const std::string& entry);
};

// The three actions onboarding and the settings use, live or in memory.
struct LoginItemClient {
    std::function<bool()> isEnabled;
    std::function<std::optional<std::string>(bool)> setEnabled;
    std::function<bool()> isRegistered;  // absent in the preview

    struct PreviewState {
        bool enabled = false;
    };

    static LoginItemClient live();
    // Its own state, false at first; touches nothing outside it.
    static LoginItemClient preview();
};

}  // namespace morrowlake
