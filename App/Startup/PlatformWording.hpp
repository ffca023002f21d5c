#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace morrowlake {

// The texts first written for another desktop system, in the words of this one: whatever names
// the operating system, its settings, its login items or its sign-in goes through this table,
// so every place says it the same way.
struct PlatformWording {
    struct Entry {
        std::string_view original;  // the text as first written
        std::string_view desktop;   // what this program shows
        bool isPrefix = false;      // followed by a reason or a name
    };

    static const std::vector<Entry>& table();
    // The text shown for `original`: its entry's, with the rest kept after a prefix entry; any
    // other text unchanged.
    static std::string text(std::string_view original);

    static constexpr std::string_view loginItemRefused = "The desktop refused the login item: ";
    static constexpr std::string_view loginItemNeedsApproval =
        "Your desktop needs your approval before Morrowlake can start at login. Open its Startup Applications "
        "settings to allow it.";
    static constexpr std::string_view launchAtLoginNotApplied =
        "The launch-at-login change has not taken effect. Review Startup Applications in your desktop's settings.";
    static constexpr std::string_view ownerConfirmationUnavailable =
        "Agent access stays off: turning it on asks for your login password, and the system could not ask for it. "
        "Make sure your account has a password and a polkit authentication agent is running.";
    static constexpr std::string_view localAPIOnThisComputer = "open its local API to other programs on this computer";
    static constexpr std::string_view noAssertions = "assertions: none that keep the screen on or the computer awake";
    static constexpr std::string_view wifiNameWithoutPermission =
        "The Wi-Fi name comes from NetworkManager and needs no permission \u2014 Morrowlake collects no coordinates, "
        "router addresses or nearby networks, and names never reach the external API.";
    static constexpr std::string_view translocated =
        "The system is running Morrowlake from a temporary, read-only copy of the download, where it cannot update "
        "itself. The download itself stays where it is.";
};

}  // namespace morrowlake
