#include "App/Startup/PlatformWording.hpp"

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
        for (const char* word : {"macOS", "Mac ", "Mac\u00a0", "System Settings", "Touch ID", "Login Items", "Dock"})
            EXPECT_EQ(entry.desktop.find(word), std::string_view::npos) << word << " in: " << entry.desktop;
        EXPECT_FALSE(std::string_view(entry.desktop).ends_with("Mac"));
        EXPECT_FALSE(entry.desktop.empty());
    }
    EXPECT_GE(originals.size(), 8u);
}

TEST(PlatformWordingTest, TextsAreLookedUpWholeOrByTheirPrefix) {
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
         "The Wi-Fi name comes from NetworkManager and needs no permission \u2014 Morrowlake collects no coordinates, "
         "router addresses or nearby networks, and names never reach the external API."},
        // Only whole texts: a longer text that merely starts like one is left alone.
        {"open its local API to other programs on this Mac today", "open its local API to other programs on this Mac today"},
        {"Collecting", "Collecting"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(PlatformWording::text(c.original), c.shown) << c.original;
}

}  // namespace
}  // namespace morrowlake
