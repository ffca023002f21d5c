#include "Core/Events/WindowKey.hpp"

#include <gtest/gtest.h>

using morrowlake::WindowKey;

TEST(WindowKeyTest, MakeCutsTheTitleTo200Characters) {
    const std::string accented = "\xC3\xA9";  // é
    std::string title200, title201;
    for (int i = 0; i < 200; ++i) title200 += accented;
    title201 = title200 + "z";
    EXPECT_EQ(WindowKey::make("com.apple.Safari", title200), "com.apple.Safari\x1f" + title200);
    EXPECT_EQ(WindowKey::make("com.apple.Safari", title201), "com.apple.Safari\x1f" + title200);
    EXPECT_EQ(WindowKey::make("com.x", ""), "com.x\x1f");
}

TEST(WindowKeyTest, SplitAtTheFirstSeparatorOnly) {
    struct Case {
        std::string key;
        std::optional<WindowKey::Parts> expected;
    };
    const Case cases[] = {
        {"com.x\x1f" "Inbox", WindowKey::Parts{"com.x", "Inbox"}},
        {"com.x\x1f", WindowKey::Parts{"com.x", ""}},
        {"com.x\x1f" "a\x1f" "b", WindowKey::Parts{"com.x", "a\x1f" "b"}},
        {"\x1f" "title", WindowKey::Parts{"", "title"}},
        {"com.x Inbox", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(WindowKey::split(c.key), c.expected) << c.key;
}
