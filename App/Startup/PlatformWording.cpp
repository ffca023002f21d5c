#include "App/Startup/PlatformWording.hpp"

namespace morrowlake {

const std::vector<PlatformWording::Entry>& PlatformWording::table() {
    static const std::vector<Entry> entries = {
        {"macOS refused the login item: ", loginItemRefused, true},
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
    };
    return entries;
}

std::string PlatformWording::text(std::string_view original) {
    for (const Entry& entry : table()) {
        if (entry.isPrefix && original.substr(0, entry.original.size()) == entry.original)
            return std::string(entry.desktop) + std::string(original.substr(entry.original.size()));
        if (!entry.isPrefix && original == entry.original) return std::string(entry.desktop);
    }
    return std::string(original);
}

}  // namespace morrowlake
