#include "App/Features/MainWindow/SidebarFooterRows.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/Features/MainWindow/Navigator.hpp"

namespace morrowlake {
namespace {

TEST(SidebarFooterRowsTest, TheWindowCaptureRowSaysInLinuxWordsWhereItLeads) {
    const SidebarFooterRows rows =
        SidebarFooterRows::make(CaptureSummary(CaptureSummary::collecting), true,
                                {{CollectorKind::window, CollectorStatus::makeMissingPermission("Accessibility")}},
                                false, MainWindowSection::activity);
    ASSERT_TRUE(rows.accessibility);
    EXPECT_EQ(rows.accessibility->title, "Why apps & websites are missing");
    EXPECT_EQ(rows.accessibilityHint, "Opens Settings \u203a Capture, which says what window capture needs here");
}

TEST(SidebarFooterRowsTest, OpeningSettingsAtAnAnchorNamesItBeforeThePaneAndTheSection) {
    Navigator navigator(MainWindowSection::activity);
    std::vector<Navigator::Field> fields;
    QObject::connect(&navigator, &Navigator::changed, [&fields](Navigator::Field field) { fields.push_back(field); });
    openSettings(navigator, SettingsPane::capture, std::string(windowCaptureAnchor));
    EXPECT_EQ(fields, (std::vector<Navigator::Field>{Navigator::Field::settingsAnchor, Navigator::Field::settingsPane,
                                                      Navigator::Field::section}));
    EXPECT_EQ(navigator.settingsAnchor.get(), std::optional<std::string>("window-capture"));

    // Without an anchor the one already asked for stays.
    fields.clear();
    openSettings(navigator, SettingsPane::capture);
    EXPECT_TRUE(fields.empty());
    EXPECT_EQ(navigator.settingsAnchor.get(), std::optional<std::string>("window-capture"));
}

}  // namespace
}  // namespace morrowlake
