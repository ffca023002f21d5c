#include "App/Features/Settings/SettingsPane.hpp"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

namespace morrowlake {
namespace {

TEST(SettingsPaneTest, PanesComeInPickerOrderWithTheirLowerCaseNamesAsRawValues) {
    std::vector<std::string> raw;
    std::vector<std::string> titles;
    for (SettingsPane pane : allSettingsPanes) {
        raw.emplace_back(rawValue(pane));
        titles.emplace_back(title(pane));
        EXPECT_EQ(settingsPane(rawValue(pane)), pane);
        EXPECT_EQ(std::hash<SettingsPane>{}(pane), std::hash<std::string_view>{}(rawValue(pane)));
    }
    EXPECT_EQ(raw, (std::vector<std::string>{"general", "capture", "retention", "updates", "access", "privacy", "about"}));
    EXPECT_EQ(titles,
              (std::vector<std::string>{"General", "Capture", "Retention", "Updates", "Access", "Privacy", "About"}));
    EXPECT_EQ(std::unordered_set<SettingsPane>(allSettingsPanes.begin(), allSettingsPanes.end()).size(), 7u);
    EXPECT_FALSE(settingsPane("General"));
    EXPECT_FALSE(settingsPane("network"));
    EXPECT_FALSE(settingsPane("capture "));
    EXPECT_FALSE(settingsPane(""));
}

}  // namespace
}  // namespace morrowlake
