#include "App/Capture/InstalledApps.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <unordered_set>

#include "Platform/Linux/Desktop/DesktopEntries.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

class InstalledAppsTest : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directories(data.path() / "applications"); }

    void entry(const std::string& id, const std::string& name) {
        std::ofstream(data.path() / "applications" / (id + ".desktop"))
            << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=" << id << "\n";
    }

    InstalledApps apps(std::vector<DeviceApp> running = {}) {
        return InstalledApps(std::make_shared<const platform::desktop::DesktopEntries>(
                                 std::vector<std::filesystem::path>{data.path()}),
                             [running] { return running; });
    }

    testing::TemporaryDirectory data;
};

TEST_F(InstalledAppsTest, DescribeNamesAnApplicationByItsDesktopEntry) {
    entry("org.gnome.Terminal", "Terminal");
    entry("org.example.Builder", "Builder.app");
    entry("org.example.Bare", ".app");
    struct Case {
        std::string id;
        std::string name;
        bool hasIcon;
    };
    for (const Case& row : std::vector<Case>{{"org.gnome.Terminal", "Terminal", true},
                                             {"org.example.Builder", "Builder", true},
                                             {"org.example.Bare", "org.example.Bare", true},
                                             {"org.example.Missing", "org.example.Missing", false}}) {
        SCOPED_TRACE(row.id);
        InstalledApp app = apps().describe(row.id);
        EXPECT_EQ(app.bundleID, row.id);
        EXPECT_EQ(app.name, row.name);
        EXPECT_EQ(app.iconPath.has_value(), row.hasIcon);
        if (row.hasIcon) {
            EXPECT_EQ(*app.iconPath, (data.path() / "applications" / (row.id + ".desktop")).string());
        }
    }
}

TEST_F(InstalledAppsTest, RunningListsEachApplicationOnceSortedByNameWithoutItselfOrTheExcluded) {
    entry("firefox", "Firefox");
    std::vector<DeviceApp> windows = {
        {"org.gnome.Terminal", "terminal"}, {"firefox", "Firefox"},          {"org.gnome.terminal", "Terminal 2"},
        {"com.morrowlake.app", "Morrowlake"}, {"Morrowlake", "Morrowlake"}, {"org.example.Mail", "Mail"},
        {"org.example.Chat", "Chat"},        {"", "Nameless"},               {"org.example.Anon", ""},
        {"firefox", "Firefox again"},
    };
    std::vector<InstalledApp> listed = apps(windows).running({"ORG.EXAMPLE.CHAT"});
    std::vector<std::string> names;
    for (const InstalledApp& app : listed) names.push_back(app.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Firefox", "Mail", "org.example.Anon", "terminal"}));
    ASSERT_EQ(listed.size(), 4u);
    EXPECT_TRUE(listed[0].iconPath.has_value());
    EXPECT_FALSE(listed[1].iconPath.has_value());
    EXPECT_EQ(listed[3].bundleID, "org.gnome.Terminal");  // the first of the two windows
}

TEST_F(InstalledAppsTest, EqualNamesKeepTheDisplaysOrder) {
    std::vector<DeviceApp> windows = {{"b.second", "Editor"}, {"a.first", "editor"}, {"c.third", "Atlas"}};
    std::vector<InstalledApp> listed = apps(windows).running({});
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].bundleID, "c.third");
    EXPECT_EQ(listed[1].bundleID, "b.second");
    EXPECT_EQ(listed[2].bundleID, "a.first");
}

TEST_F(InstalledAppsTest, ChosenDesktopFilesGiveTheirIdentifiersAndOtherFilesNone) {
    entry("org.gnome.Terminal", "Terminal");
    std::ofstream(data.path() / "notes.txt") << "[Desktop Entry]\nName=Notes\n";
    std::ofstream(data.path() / "broken.desktop") << "no group here\n";
    EXPECT_EQ(InstalledApps::identifier(data.path() / "applications" / "org.gnome.Terminal.desktop"),
              std::optional<std::string>("org.gnome.Terminal"));
    EXPECT_EQ(InstalledApps::identifier(data.path() / "notes.txt"), std::nullopt);
    EXPECT_EQ(InstalledApps::identifier(data.path() / "broken.desktop"), std::nullopt);
    EXPECT_EQ(InstalledApps::identifier(data.path() / "missing.desktop"), std::nullopt);
}

TEST_F(InstalledAppsTest, TheIconIsTheDesktopEntrysIconKey) {
    std::ofstream(data.path() / "applications" / "org.gnome.Terminal.desktop")
        << "[Desktop Entry]\nName=Terminal\nIcon=utilities-terminal\n";
    std::ofstream(data.path() / "applications" / "org.example.Drawn.desktop")
        << "[Desktop Entry]\nName=Drawn\nIcon=/opt/drawn/icon.png\n";
    entry("org.example.Plain", "Plain");
    EXPECT_EQ(InstalledApps::iconName(apps().describe("org.gnome.Terminal")), "utilities-terminal");
    EXPECT_EQ(InstalledApps::iconName(apps().describe("org.example.Drawn")), "/opt/drawn/icon.png");
    EXPECT_EQ(InstalledApps::iconName(apps().describe("org.example.Plain")), std::nullopt);
    EXPECT_EQ(InstalledApps::iconName(apps().describe("org.example.Missing")), std::nullopt);
}

TEST_F(InstalledAppsTest, InstalledAppsHashAndCompareOverAllFields) {
    std::unordered_set<InstalledApp> set = {{"a", "A", std::nullopt}, {"a", "A", "/x"}, {"a", "A", std::nullopt}};
    EXPECT_EQ(set.size(), 2u);
}

}  // namespace
}  // namespace morrowlake
