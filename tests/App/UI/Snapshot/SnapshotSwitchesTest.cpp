#include "App/UI/Snapshot/SnapshotSwitches.hpp"

#include <gtest/gtest.h>

#include <pwd.h>

#include <string>
#include <vector>

#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

const std::filesystem::path current = "/work/here";

std::string homeOf(const char* user) {
    struct passwd* entry = ::getpwnam(user);
    return entry && entry->pw_dir ? entry->pw_dir : "";
}

TEST(SnapshotSwitchesTest, TheFolderIsTheArgumentAfterTheFirstSnapshotSwitch) {
    testing::ScopedEnvironment home("HOME", "/home/someone");
    const std::string root = homeOf("root");
    ASSERT_FALSE(root.empty());
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::optional<std::filesystem::path> folder;
    };
    const Case cases[] = {
        {"no switch", {"morrowlake"}, std::nullopt},
        {"the switch last", {"morrowlake", "--snapshot-compact", "--snapshot"}, std::nullopt},
        {"absolute", {"morrowlake", "--snapshot", "/tmp/out"}, "/tmp/out"},
        {"relative", {"morrowlake", "--snapshot", "out"}, "/work/here/out"},
        {"relative with dots", {"morrowlake", "--snapshot", "./a/../out/"}, "/work/here/out"},
        {"home", {"morrowlake", "--snapshot", "~/x"}, "/home/someone/x"},
        {"home alone", {"morrowlake", "--snapshot", "~"}, "/home/someone"},
        {"another user's home", {"morrowlake", "--snapshot", "~root/x"}, std::filesystem::path(root) / "x"},
        {"a switch after it is the folder", {"morrowlake", "--snapshot", "--snapshot-compact"}, "/work/here/--snapshot-compact"},
        {"the first of two counts", {"morrowlake", "--snapshot", "first", "--snapshot", "second"}, "/work/here/first"},
        {"position does not matter", {"morrowlake", "--snapshot-settings", "--snapshot", "/o", "x"}, "/o"},
        {"case matters", {"morrowlake", "--Snapshot", "/o"}, std::nullopt},
        {"a whole argument only", {"morrowlake", "--snapshot=/o"}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SnapshotSwitches::directory(c.arguments, current), c.folder);
        EXPECT_EQ(SnapshotSwitches::read(c.arguments, current).folder, c.folder);
    }
}

TEST(SnapshotSwitchesTest, WithoutHomeTheTildeTakesThePasswordEntry) {
    testing::ScopedEnvironment home("HOME", nullptr);
    struct passwd* entry = ::getpwuid(::getuid());
    ASSERT_TRUE(entry && entry->pw_dir);
    EXPECT_EQ(SnapshotSwitches::directory({"morrowlake", "--snapshot", "~/x"}, current),
              std::filesystem::path(entry->pw_dir) / "x");
}

TEST(SnapshotSwitchesTest, CompanionsArePresentWhereverTheyStandAndOnlyExactly) {
    SnapshotSwitches compact = SnapshotSwitches::read({"morrowlake", "--snapshot", "--snapshot-compact"}, current);
    EXPECT_TRUE(compact.compact);
    EXPECT_FALSE(compact.menuOnly);

    SnapshotSwitches every = SnapshotSwitches::read(
        {"morrowlake", "--snapshot-export", "--snapshot-diagnostics", "--snapshot-settings", "--snapshot-onboarding",
         "--snapshot-menu-only", "--snapshot-compact", "--snapshot", "out"},
        current);
    SnapshotSwitches expected;
    expected.folder = "/work/here/out";
    expected.compact = expected.menuOnly = expected.onboarding = expected.settings = expected.diagnostics =
        expected.exportStage = true;
    EXPECT_EQ(every, expected);

    // Alone they are read, but without a folder there is no run for them to shape.
    SnapshotSwitches alone = SnapshotSwitches::read({"morrowlake", "--snapshot-menu-only", "--snapshot-settings"}, current);
    EXPECT_FALSE(alone.folder);
    EXPECT_TRUE(alone.menuOnly);

    SnapshotSwitches near = SnapshotSwitches::read({"morrowlake", "--snapshot-Compact", "--snapshot-menu", "-snapshot-export"},
                                                   current);
    EXPECT_EQ(near, SnapshotSwitches{});
}

}  // namespace
}  // namespace morrowlake
