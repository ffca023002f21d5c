#include "Core/Events/WindowPreview.hpp"

#include <gtest/gtest.h>

namespace morrowlake {
namespace {

IgnoreRules keywordRules() {
    return IgnoreRules({}, {}, {"secret"}, {}, {}, true, {}, "/home/tester");
}

WindowSample sample(std::string title) {
    return WindowSample{"Editor", "org.example.Editor", std::move(title), "/home/tester/a.txt", std::nullopt, std::nullopt, {}};
}

TEST(WindowPreviewTest, PermissionAndAbsentWindow) {
    WindowPreview blocked = WindowPreview::make(sample("x"), keywordRules(), false);
    EXPECT_EQ(blocked, WindowPreview::needsAccessibility());
    EXPECT_FALSE(blocked.isPermitted);
    EXPECT_FALSE(blocked.hasWindow);
    EXPECT_EQ(blocked.app, "");

    WindowPreview none = WindowPreview::make(std::nullopt, keywordRules(), true);
    EXPECT_TRUE(none.isPermitted);
    EXPECT_FALSE(none.hasWindow);
    EXPECT_EQ(none.storedTitle, "");
    EXPECT_EQ(none.hidden, std::nullopt);
}

TEST(WindowPreviewTest, VisibleWindowKeepsTitleCutHiddenWindowKeepsReason) {
    std::string longTitle;
    for (int i = 0; i < 250; ++i) longTitle += "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD";  // one character, two code points
    WindowPreview visible = WindowPreview::make(sample(longTitle), keywordRules(), true);
    EXPECT_TRUE(visible.hasWindow);
    EXPECT_EQ(visible.app, "Editor");
    EXPECT_EQ(visible.bundleID, "org.example.Editor");
    EXPECT_EQ(visible.hidden, std::nullopt);
    EXPECT_EQ(visible.storedTitle, longTitle.substr(0, 200 * 8));

    WindowPreview hidden = WindowPreview::make(sample("My SECRET plan"), keywordRules(), true);
    EXPECT_TRUE(hidden.hasWindow);
    EXPECT_EQ(hidden.app, "Editor");
    EXPECT_EQ(hidden.storedTitle, "");
    EXPECT_EQ(hidden.hidden, HiddenReason::keyword);
}

}  // namespace
}  // namespace morrowlake
