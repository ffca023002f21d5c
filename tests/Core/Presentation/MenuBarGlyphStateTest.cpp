#include "Core/Presentation/MenuBarGlyphState.hpp"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace morrowlake {
namespace {

TEST(MenuBarGlyphStateTest, AssetNamesAndLabels) {
    struct Case {
        bool paused, update;
        const char* asset;
        const char* label;
    };
    const Case cases[] = {
        {false, false, "MenuBarIcon", "Morrowlake"},
        {true, false, "MenuBarIconPaused", "Morrowlake, capture paused"},
        {false, true, "MenuBarIconUpdate", "Morrowlake, update available"},
        {true, true, "MenuBarIconPausedUpdate", "Morrowlake, capture paused, update available"},
    };
    for (const Case& c : cases) {
        MenuBarGlyphState state{c.paused, c.update};
        EXPECT_EQ(state.assetName(), c.asset);
        EXPECT_EQ(state.accessibilityLabel(), c.label);
    }
    // Each name is an icon the tray loads from Resources/.
    const auto resources =
        std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path() / "Resources";
    for (const Case& c : cases) {
        EXPECT_TRUE(std::filesystem::is_regular_file(resources / (std::string(c.asset) + ".svg"))) << c.asset;
    }
    EXPECT_DOUBLE_EQ(MenuBarGlyphState::updateDotCentre.first, 14.1);
    EXPECT_DOUBLE_EQ(MenuBarGlyphState::updateDotCentre.second, 2.4);
    EXPECT_DOUBLE_EQ(MenuBarGlyphState::updateDotRadius, 2.4);
}

TEST(MenuBarGlyphStateTest, UpdateReminderStoresTrimmedVersionAndItsTexts) {
    UpdateReminder reminder;
    EXPECT_FALSE(reminder.isShowing());
    EXPECT_EQ(reminder.rowTitle(), std::nullopt);
    EXPECT_EQ(reminder.rowAccessibilityLabel(), std::nullopt);
    EXPECT_EQ(reminder.dockBadge(), std::nullopt);

    reminder.apply(UpdateReminder::Found{" 2.4\n", false});
    ASSERT_TRUE(reminder.isShowing());
    EXPECT_EQ(reminder.version, "2.4");
    EXPECT_EQ(reminder.rowTitle(), "Update to 2.4\u2026");
    EXPECT_EQ(reminder.rowAccessibilityLabel(), "Morrowlake 2.4 is available. Show the update.");
    EXPECT_EQ(reminder.dockBadge(), "\u2193");
    EXPECT_STREQ(UpdateReminder::dockBadgeText, "\u2193");

    reminder.apply(UpdateReminder::Found{"2.5", false});
    EXPECT_EQ(reminder.version, "2.5");
}

TEST(MenuBarGlyphStateTest, UpdateReminderClears) {
    struct Case {
        const char* name;
        UpdateReminder::Event event;
    };
    const Case cases[] = {
        {"blank version", UpdateReminder::Found{" \u00a0\t\n", false}},
        {"empty version", UpdateReminder::Found{"", false}},
        {"updater shows it", UpdateReminder::Found{"2.6", true}},
        {"looked", UpdateReminder::Looked{}},
        {"ended", UpdateReminder::Ended{}},
    };
    for (const Case& c : cases) {
        UpdateReminder reminder;
        reminder.apply(UpdateReminder::Found{"2.4", false});
        reminder.apply(c.event);
        EXPECT_FALSE(reminder.isShowing()) << c.name;
        EXPECT_EQ(reminder.dockBadge(), std::nullopt) << c.name;
    }
    UpdateReminder idle;
    idle.apply(UpdateReminder::Looked{});
    EXPECT_FALSE(idle.isShowing());
}

TEST(MenuBarGlyphStateTest, EventEquality) {
    using E = UpdateReminder::Event;
    EXPECT_EQ(E(UpdateReminder::Found{"2.4", false}), E(UpdateReminder::Found{"2.4", false}));
    EXPECT_NE(E(UpdateReminder::Found{"2.4", false}), E(UpdateReminder::Found{"2.4", true}));
    EXPECT_NE(E(UpdateReminder::Found{"2.4", false}), E(UpdateReminder::Found{"2.5", false}));
    EXPECT_EQ(E(UpdateReminder::Looked{}), E(UpdateReminder::Looked{}));
    EXPECT_NE(E(UpdateReminder::Looked{}), E(UpdateReminder::Ended{}));
}

}  // namespace
}  // namespace morrowlake
