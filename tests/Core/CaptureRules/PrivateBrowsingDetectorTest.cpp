#include "Core/CaptureRules/PrivateBrowsingDetector.hpp"

#include <gtest/gtest.h>

#include "Core/CaptureRules/TextFold.hpp"

namespace morrowlake {
namespace {

using Reason = PrivateBrowsingReason;

TEST(PrivateBrowsingDetectorTest, LabelsAreExact) {
    EXPECT_EQ(Reason::titleMarker("(incognito)").label(), "the title marker \"(incognito)\"");
    EXPECT_EQ(Reason::userMarker("Secret").label(), "your marker \"Secret\"");
    EXPECT_EQ(Reason::alwaysPrivateBrowser().label(), "an always-private browser");
    EXPECT_EQ(Reason::providerHint().label(), "the Private badge in the toolbar");
}

TEST(PrivateBrowsingDetectorTest, RecognisesWindowsInOrder) {
    PrivateBrowsingDetector detector({"Top Secret", "  ", "Ünïcode"});
    const struct {
        const char* bundleID;
        const char* title;
        std::optional<bool> hint;
        PrivateBrowsingVerdict expected;
    } cases[] = {
        {"org.torproject.torbrowser", "Anything", std::nullopt, PrivateBrowsingVerdict::privateBy(Reason::alwaysPrivateBrowser())},
        {"Org.TorProject.TorBrowser", "x", false, PrivateBrowsingVerdict::privateBy(Reason::alwaysPrivateBrowser())},
        // The hint wins over a title marker in the same window.
        {"com.apple.Safari", "News (Incognito)", true, PrivateBrowsingVerdict::privateBy(Reason::providerHint())},
        {"com.google.Chrome", "New Tab - Google Chrome (Incognito)", false,
         PrivateBrowsingVerdict::privateBy(Reason::titleMarker("(incognito)"))},
        {"org.mozilla.firefox", "Page \xE2\x80\x94 Mozilla Firefox Private\xC2\xA0" "Browsing", std::nullopt,
         PrivateBrowsingVerdict::privateBy(Reason::titleMarker("private browsing"))},
        {"com.microsoft.edgemac", "[InPrivate] Start", std::nullopt,
         PrivateBrowsingVerdict::privateBy(Reason::titleMarker("inprivate"))},
        // Built-in markers come before the user's; user markers match folded, labelled as entered.
        {"com.example.editor", "draft top secret plan", std::nullopt,
         PrivateBrowsingVerdict::privateBy(Reason::userMarker("Top Secret"))},
        {"com.example.editor", "unicode notes", std::nullopt, PrivateBrowsingVerdict::privateBy(Reason::userMarker("Ünïcode"))},
        // A blank user marker never matches everything.
        {"com.example.editor", "ordinary title", std::nullopt, PrivateBrowsingVerdict::notPrivate()},
        {"com.google.Chrome", "Incognito mode explained", false, PrivateBrowsingVerdict::notPrivate()},
        {"com.google.Chrome", "", std::nullopt, PrivateBrowsingVerdict::notPrivate()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(detector.evaluate(c.bundleID, c.title, c.hint), c.expected) << c.bundleID << " / " << c.title;
    }
}

TEST(PrivateBrowsingDetectorTest, BuiltInListsAreFoldedAndLowerCase) {
    for (const std::string& marker : PrivateBrowsingDetector::titleMarkers()) EXPECT_EQ(TextFold::fold(marker), marker);
    for (const std::string& id : PrivateBrowsingDetector::alwaysPrivateBundleIDs()) EXPECT_EQ(TextFold::fold(id), id);
}

}  // namespace
}  // namespace morrowlake
