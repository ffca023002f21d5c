#include "App/Features/Settings/SettingsPane.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace morrowlake {
namespace {

TEST(SettingsPaneTest, PanesComeInPickerOrderWithTheirLowerCaseNamesAsRawValues) {
    std::vector<std::string> raw;
    for (SettingsPane pane : allSettingsPanes) {
        raw.emplace_back(rawValue(pane));
        EXPECT_EQ(settingsPane(rawValue(pane)), pane);
    }
    EXPECT_EQ(raw, (std::vector<std::string>{"general", "capture", "retention", "updates", "access", "privacy", "about"}));
    EXPECT_FALSE(settingsPane("General"));
    EXPECT_FALSE(settingsPane("network"));
    EXPECT_FALSE(settingsPane(""));
}

}  // namespace
}  // namespace morrowlake
