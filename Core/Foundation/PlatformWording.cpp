#include "Core/Foundation/PlatformWording.hpp"

namespace morrowlake {

namespace {

bool isWordCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Every whole-word occurrence of `phrase` in `text` replaced: "the Mac" never touches "the Machine".
void replacePhrase(std::string& text, std::string_view phrase, std::string_view replacement) {
    size_t from = 0;
    while ((from = text.find(phrase, from)) != std::string::npos) {
        const size_t end = from + phrase.size();
        const bool startsWord = from == 0 || !isWordCharacter(text[from - 1]) || !isWordCharacter(phrase.front());
        const bool endsWord = end == text.size() || !isWordCharacter(text[end]) || !isWordCharacter(phrase.back());
        if (startsWord && endsWord) {
            text.replace(from, phrase.size(), replacement);
            from += replacement.size();
        } else {
            from = end;
        }
    }
}

}  // namespace

const std::vector<PlatformWording::Entry>& PlatformWording::table() {
    using enum Match;
    static const std::vector<Entry> entries = {
        // Whole texts and prefixes.
        {"macOS refused the login item: ", loginItemRefused, prefix},
        {"macOS needs your approval before Morrowlake can start at login. Open Login Items in System Settings to "
         "allow it.",
         loginItemNeedsApproval},
        {"macOS has not applied the launch-at-login change. Review Login Items in System Settings.",
         launchAtLoginNotApplied},
        {"Agent access stays off: turning it on asks for your Touch ID or login password, and macOS could not ask "
         "for either. Set a login password in System Settings \u203a Users & Groups.",
         ownerConfirmationUnavailable},
        {"open its local API to other programs on this Mac", localAPIOnThisComputer},
        {"assertions: none that keep the screen on or the Mac awake", noAssertions},
        {"macOS needs Location Services permission to reveal a Wi-Fi name \u2014 Morrowlake collects no coordinates, "
         "router addresses or nearby networks, and names never reach the external API.",
         wifiNameWithoutPermission},
        {"macOS is running Morrowlake from a temporary, read-only copy of the download, where it cannot update "
         "itself. The download itself stays where it is.",
         translocated},
        // The attention overview's notice: nothing can be granted from a button here.
        {"Allow Morrowlake in System Settings to record focused apps, window titles and available browser URLs. "
         "Collection starts from then.",
         windowCaptureNeedsX11},
        // The setup's window-titles step and its note.
        {"macOS keeps window titles behind the Accessibility permission. It is what lets Morrowlake tell \"the pull "
         "request\" from \"the invoice\". It stores the app, window title, website address or document path "
         "locally. No screenshots or file contents.",
         windowTitlesExplanation},
        {"Morrowlake checks every couple of seconds, so you can grant it now and come straight back. Skipping is "
         "fine: everything else still works, and you can turn it on later in Settings \u203a Capture.",
         windowTitlesNote},
        // The Capture pane's window-title permission: a session, not a grant.
        {"Window titles need Accessibility. Wi-Fi names need Location Services. Other collectors work without these "
         "permissions.",
         "Window titles need an X11 session whose window manager names the active window, a wlroots compositor such "
         "as sway, or KDE Plasma. Wi-Fi names and the other collectors need no permission."},
        {"macOS has not authorised this running copy of Morrowlake. If the switch is already on, it may belong to an "
         "older build or a different copy of the app.",
         "Window titles need a desktop that says which window is active: an X11 session whose window manager names "
         "it, a wlroots compositor such as sway, or KDE Plasma. XWayland's windows alone do not count."},
        {"Open the permission page using Grant Accessibility above. Remove the old Morrowlake entry, then add and "
         "enable the app shown below. macOS 27 calls this page Device Control and Data Access. Restart Morrowlake if "
         "macOS asks.",
         "Log in to an X11 session, or to sway, Hyprland, labwc or KDE Plasma on Wayland, then choose Check again. "
         "Restart Morrowlake if window titles still do not appear."},
        {"Show this app in Finder", "Show this app in the file manager"},
        {"issued (in the Keychain)", "issued (in the login keyring)"},
        {"unknown \u2014 the Keychain did not answer (a locked screen does this)",
         "unknown \u2014 the login keyring did not answer (a locked keyring does this)"},
        {"The Keychain is unavailable while the screen is locked.", "The login keyring is unavailable while it is locked."},
        {"Keychain error: ", "Keyring error: ", prefix},
        {"No Keychain item for ", "No keyring item for ", prefix},
        {"a temporary copy macOS made of it", "a temporary copy the system made of it"},
        {"Low Power Mode (legacy)", "Power saver (legacy)"},
        // The diagnostic report's e-mail: a draft in whichever mail program xdg-email opens.
        {"The draft is in Mail. Nothing is sent until you send it.",
         "The draft is in your mail program. Nothing is sent until you send it."},
        {"Mail can't make a draft here. ", "Your mail program can't make a draft here. ", prefix},
        {"Make a Mail draft to support with the report attached",
         "Make a mail draft to support with the report attached"},
        // The General pane's button to the login items: here, the autostart folder.
        {"Login Items settings\u2026", "Autostart folder\u2026"},
        {"Open Login Items in System Settings", "Open the autostart folder"},
        // The report's section of the computer and its first row.
        {"Mac", "Computer"},
        {"macOS", "system"},
        // The activity page's setup checklist: nothing is granted here, a session is needed.
        {"Allow Accessibility", "Window capture"},
        {"Lets Morrowlake see which app, window and website is in front.",
         "Lets Morrowlake see which app, window and website is in front. It needs an X11 session whose window "
         "manager names the active window, a wlroots compositor such as sway, or KDE Plasma."},
        // The window collector's permission, as its status and the report name it.
        {"Accessibility", "X11 window access"},

        // Phrases, longest first where one holds another.
        {"on one Mac", "on this computer", phrase},
        {"this Mac", "this computer", phrase},
        {"your Mac", "your computer", phrase},
        {"the Mac", "the computer", phrase},
        {"login keychain", "login keyring", phrase},
        {"the keychain", "the login keyring", phrase},
        {"in your Keychain", "in your login keyring", phrase},
        {"the Keychain token", "the keyring token", phrase},
        {"Show in Finder", "Show in File Manager", phrase},
        {"in Finder", "in the file manager", phrase},
        {"Low Power Mode", "power saver", phrase},
        {"Dock icon", "taskbar icon", phrase},
        {"needs Accessibility", "needs X11 window access", phrase},
        // The file manager's window in the demonstration history.
        {"\u2014 Finder", "\u2014 Files", phrase},
        // The context sources' texts (Core/Presentation/ContextWording.hpp), written in these words.
        {"macOS does not say which app uses the camera", "Linux does not say which app uses the camera", phrase},
        {"and macOS asks for no permission", "and Linux asks for no permission", phrase},
        {"by the name System Settings lists it under", "by the name NetworkManager lists it under", phrase},
        {"A VPN app that does not register with macOS, such as Tunnelblick or the openvpn command,",
         "A tunnel that NetworkManager does not manage, such as one started by wg-quick or the openvpn command,",
         phrase},
        {"by its name in System Settings", "by its name in NetworkManager", phrase},
        {"A VPN app that does not register with macOS is recorded as Unnamed VPN.",
         "A tunnel that NetworkManager does not manage is recorded as Unnamed VPN.", phrase},
    };
    return entries;
}

std::string PlatformWording::text(std::string_view original) {
    std::string shown(original);
    for (const Entry& entry : table()) {
        if (entry.match == Match::prefix && original.starts_with(entry.original)) {
            shown = std::string(entry.desktop) + std::string(original.substr(entry.original.size()));
            break;
        }
        if (entry.match == Match::whole && original == entry.original) {
            shown = std::string(entry.desktop);
            break;
        }
    }
    for (const Entry& entry : table()) {
        if (entry.match == Match::phrase) replacePhrase(shown, entry.original, entry.desktop);
    }
    return shown;
}

}  // namespace morrowlake
