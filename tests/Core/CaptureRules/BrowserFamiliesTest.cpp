#include "Core/CaptureRules/BrowserFamilies.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "Core/CaptureRules/TextFold.hpp"

namespace morrowlake {
namespace {

TEST(BrowserFamiliesTest, EveryAddressReadingBrowserHasAFamily) {
    const struct {
        const char* bundleID;
        const char* displayName;
        bool usesProviderHint;
    } cases[] = {
        {"com.apple.Safari", "Safari", true},
        {"com.apple.SafariTechnologyPreview", "Safari", true},
        {"com.google.Chrome", "Google Chrome", true},
        {"com.google.Chrome.beta", "Google Chrome", true},
        {"com.google.Chrome.canary", "Google Chrome", true},
        {"company.thebrowser.Browser", "Arc", true},
        {"company.thebrowser.dia", "Dia", true},
        {"org.mozilla.firefox", "Firefox", false},
        {"org.mozilla.firefoxdeveloperedition", "Firefox", false},
        {"com.microsoft.edgemac", "Microsoft Edge", true},
        {"com.brave.Browser", "Brave", true},
        {"com.brave.Browser.beta", "Brave", true},
    };
    for (const auto& c : cases) {
        auto family = BrowserFamilies::family(c.bundleID);
        ASSERT_TRUE(family) << c.bundleID;
        EXPECT_EQ(family->displayName, c.displayName);
        EXPECT_EQ(family->usesProviderHint, c.usesProviderHint) << c.bundleID;
    }
    for (const char* other : {"org.gnome.Terminal", "COM.GOOGLE.CHROME", "", "com.google"}) {
        EXPECT_FALSE(BrowserFamilies::family(other)) << other;
    }
}

TEST(BrowserFamiliesTest, BadgeMarkersAreElevenDistinctFoldedWords) {
    const auto& markers = BrowserFamilies::badgeMarkers();
    EXPECT_EQ(markers.size(), 11u);
    EXPECT_EQ(std::set<std::string>(markers.begin(), markers.end()).size(), markers.size());
    for (const std::string& marker : markers) EXPECT_EQ(TextFold::fold(marker), marker);
    // A badge label as a browser shows it matches after folding.
    EXPECT_NE(std::find(markers.begin(), markers.end(), TextFold::fold("Privé")), markers.end());
    EXPECT_NE(std::find(markers.begin(), markers.end(), TextFold::fold("InPrivate")), markers.end());
}

}  // namespace
}  // namespace morrowlake
