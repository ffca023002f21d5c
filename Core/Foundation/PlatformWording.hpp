#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace morrowlake {

// The texts first written for another desktop system, in the words of this one: whatever names
// that system, its computer, its keychain, its settings, its login items or its sign-in goes
// through this one table, so the tool, the MCP server, the report and every view say it the
// same way. Stored bytes keep the original text (a label in a day record, a status a collector
// saved); they are shown through `text` wherever they are read out.
struct PlatformWording {
    enum class Match {
        whole,   // the entire text
        prefix,  // the start of a text followed by a reason or a name, kept as given
        phrase,  // a few words wherever they stand in a text, as whole words
    };
    struct Entry {
        std::string_view original;  // the text as first written
        std::string_view desktop;   // what this program shows
        Match match = Match::whole;
    };

    static const std::vector<Entry>& table();
    // The text shown for `original`: a whole or prefix entry's text (the rest kept after a
    // prefix), then every phrase entry replaced wherever it stands, in table order. Any other
    // text unchanged. Only for the program's own texts, never for what a user's windows say.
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
    static constexpr std::string_view windowCaptureNeedsX11 =
        "Morrowlake records focused apps and window titles in an X11 session whose window manager names the active "
        "window, under sway, Hyprland, labwc or another wlroots compositor, and under KDE Plasma. Log in to such a "
        "session; collection starts from then.";
    // The setup's window-titles step: no permission here, only the display.
    static constexpr std::string_view windowTitlesExplanation =
        "Window titles come from the X11 display, or on Wayland from sway and the other wlroots compositors or from "
        "KDE Plasma; other Wayland desktops show none. They are what let Morrowlake "
        "tell \"the pull request\" from \"the invoice\". It stores the app, window title, website address or "
        "document path locally. No screenshots or file contents.";
    static constexpr std::string_view windowTitlesNote =
        "Morrowlake checks every couple of seconds, so a display that becomes reachable is picked up here. Window "
        "titles come from the X11 display, so a Wayland-only session has none. Skipping is fine: everything else "
        "still works.";
    static constexpr std::string_view translocated =
        "The system is running Morrowlake from a temporary, read-only copy of the download, where it cannot update "
        "itself. The download itself stays where it is.";
};

}  // namespace morrowlake
