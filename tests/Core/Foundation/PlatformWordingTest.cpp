#include "Core/Foundation/PlatformWording.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace morrowlake {
namespace {

TEST(PlatformWordingTest, NoShownTextNamesTheOtherSystem) {
    std::set<std::string_view> originals;
    for (const auto& entry : PlatformWording::table()) {
        SCOPED_TRACE(std::string(entry.original));
        EXPECT_TRUE(originals.insert(entry.original).second) << "each text has one entry";
        for (const char* word : {"macOS", "Mac ", "Mac\u00a0", "Mac'", "System Settings", "Touch ID", "Login Items",
                                 "Dock", "Keychain", "keychain", "Finder", "Tunnelblick"})
            EXPECT_EQ(entry.desktop.find(word), std::string_view::npos) << word << " in: " << entry.desktop;
        EXPECT_FALSE(std::string_view(entry.desktop).ends_with("Mac"));
        EXPECT_FALSE(entry.desktop.empty());
        // The shown form is stable: looked up again, it stays as it is.
        if (entry.match == PlatformWording::Match::whole) {
            EXPECT_EQ(PlatformWording::text(entry.desktop), entry.desktop);
        }
    }
}

TEST(PlatformWordingTest, TextsAreLookedUpWholeByTheirPrefixOrByTheirPhrases) {
    struct Case {
        std::string original;
        std::string shown;
    };
    const Case cases[] = {
        {"macOS refused the login item: Permission denied.",
         std::string(PlatformWording::loginItemRefused) + "Permission denied."},
        {"macOS has not applied the launch-at-login change. Review Login Items in System Settings.",
         std::string(PlatformWording::launchAtLoginNotApplied)},
        {"open its local API to other programs on this Mac", std::string(PlatformWording::localAPIOnThisComputer)},
        {"macOS needs Location Services permission to reveal a Wi-Fi name \u2014 Morrowlake collects no coordinates, "
         "router addresses or nearby networks, and names never reach the external API.",
         std::string(PlatformWording::wifiNameWithoutPermission)},
        // The attention overview's notice when focused windows cannot be read.
        {"Allow Morrowlake in System Settings to record focused apps, window titles and available browser URLs. "
         "Collection starts from then.",
         std::string(PlatformWording::windowCaptureNeedsX11)},
        {"App & website capture needs Accessibility", "App & website capture needs X11 window access"},
        // Phrases anywhere in a text, as whole words.
        {"open its local API to other programs on this Mac today",
         "open its local API to other programs on this computer today"},
        {"Morrowlake records activity on one Mac. Help the user", "Morrowlake records activity on this computer. Help the user"},
        {"That token is not this Mac's token.", "That token is not this computer's token."},
        {"names and your Mac's name.", "names and your computer's name."},
        {"At your Mac", "At your computer"},
        {"Changed while you were at the Mac.", "Changed while you were at the computer."},
        {"issued (in the Keychain)", "issued (in the login keyring)"},
        {"a key in your login keychain, and", "a key in your login keyring, and"},
        {"Low Power Mode off", "power saver off"},
        {"launch at login on \u00b7 Dock icon off", "launch at login on \u00b7 taskbar icon off"},
        {"needs Accessibility", "needs X11 window access"},
        {"Receipts 2026 \u2014 Finder", "Receipts 2026 \u2014 Files"},
        {"Mac", "Computer"},
        // The setup's window-titles note.
        {"Morrowlake checks every couple of seconds, so you can grant it now and come straight back. Skipping is "
         "fine: everything else still works, and you can turn it on later in Settings \u203a Capture.",
         std::string(PlatformWording::windowTitlesNote)},
        // Not a phrase where the words run on.
        {"the Machine room", "the Machine room"},
        {"Macintosh", "Macintosh"},
        {"Collecting", "Collecting"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(PlatformWording::text(c.original), c.shown) << c.original;
}

}  // namespace
}  // namespace morrowlake
