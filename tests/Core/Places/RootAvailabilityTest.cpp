#include "Core/Places/RootAvailability.hpp"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Support/TemporaryDirectory.hpp"

using namespace morrowlake;
using morrowlake::testing::ScopedEnvironment;
using morrowlake::testing::TemporaryDirectory;

namespace {

class FakeFileManager final : public FileManager {
public:
    explicit FakeFileManager(std::set<std::string> existing) : existing(std::move(existing)) {}
    bool fileExists(const std::string& path) const override {
        asked.push_back(path);
        return existing.contains(path);
    }
    std::set<std::string> existing;
    mutable std::vector<std::string> asked;
};

struct RootRow {
    std::string root;
    int id;
};

std::vector<int> ids(const std::vector<RootRow>& rows) {
    std::vector<int> result;
    for (const RootRow& row : rows) result.push_back(row.id);
    return result;
}

const std::string& rootOf(const RootRow& row) { return row.root; }

RootAvailability::System system(const FakeFileManager& files, Environment environment = {},
                                std::vector<MountTable::Mount> mounts = {{"/", "ext4"}}) {
    RootAvailability::System result;
    result.fileManager = &files;
    result.environment = std::move(environment);
    result.home = "/home/me";
    result.mounts = std::make_shared<MountTable>(std::move(mounts), "/home/me");
    return result;
}

}  // namespace

TEST(RootAvailabilityTest, AllAndExcludingNeedNoDisk) {
    const std::vector<RootRow> rows{{"/gone", 1}, {"/media/me/Backup/", 2}, {"/media/me/Backup", 3}, {"/gone", 4}};
    EXPECT_EQ(ids(RootAvailability::all().filter(rows, rootOf)), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(ids(RootAvailability::excluding({"/media/me/Backup"}).filter(rows, rootOf)), (std::vector<int>{1, 2, 4}));
}

TEST(RootAvailabilityTest, LiveDropsMissingRootsAndTestsEachRootOnce) {
    FakeFileManager files({"/data/code"});
    const std::vector<RootRow> rows{{"/data/code", 1}, {"/data/gone", 2}, {"/data/code", 3}, {"/data/gone", 4}, {"/data/code/", 5}};
    RootAvailability live = RootAvailability::live(system(files));
    EXPECT_EQ(ids(live.filter(rows, rootOf)), (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(files.asked, (std::vector<std::string>{"/data/code", "/data/gone", "/data/code"}));
}

TEST(RootAvailabilityTest, LiveDropsTemporaryRootsUnlessTheTestDataFolderAllowsThem) {
    FakeFileManager files({"/tmp/scratch", "/data/code"});
    EXPECT_FALSE(RootAvailability::live(system(files)).includes("/tmp/scratch"));
    EXPECT_TRUE(RootAvailability::live(system(files)).includes("/data/code"));
    TemporaryDirectory dataFolder;
    const Environment allowing{{"MORROWLAKE_ALLOW_TEMP_ROOTS", "1"}, {"MORROWLAKE_HOME", dataFolder.path().string()}, {"HOME", "/home/me"}};
    EXPECT_TRUE(RootAvailability::live(system(files, allowing)).includes("/tmp/scratch"));
    Environment almost = allowing;
    almost["MORROWLAKE_ALLOW_TEMP_ROOTS"] = "true";
    EXPECT_FALSE(RootAvailability::live(system(files, almost)).includes("/tmp/scratch"));
}

TEST(RootAvailabilityTest, ATildeRootIsTestedAtItsExpandedPath) {
    ScopedEnvironment home("HOME", "/home/tester");
    FakeFileManager files({"/home/tester/code"});
    EXPECT_TRUE(VanishedRoots::exists("~/code", files));
    EXPECT_EQ(files.asked, (std::vector<std::string>{"/home/tester/code"}));
}

TEST(RootAvailabilityTest, EmptyAndFileSystemRootsAlwaysExist) {
    FakeFileManager files({});
    for (const char* root : {"", "/", " / ", "//"}) EXPECT_TRUE(VanishedRoots::exists(root, files)) << root;
    EXPECT_TRUE(files.asked.empty());
    EXPECT_TRUE(VanishedRoots::vanished({"", "/"}, files).empty());
}

TEST(RootAvailabilityTest, VanishedRootsAreListedAsGivenInTextOrder) {
    FakeFileManager files({"/a/here"});
    EXPECT_EQ(VanishedRoots::vanished({"/b/gone", "/a/gone/", "/a/here"}, files), (std::vector<std::string>{"/a/gone/", "/b/gone"}));
}

TEST(RootAvailabilityTest, RootsOnUnmountedVolumesAreNotPurgeable) {
    FakeFileManager files({"/home/me/code"});
    const MountTable unmounted({{"/", "ext4"}}, "/home/me");
    const MountTable mounted({{"/", "ext4"}, {"/media/me/Backup", "vfat"}, {"/run/media/me/Disk", "exfat"}, {"/mnt/usb", "ext4"}},
                             "/home/me");
    struct Case {
        const char* root;
        bool whileUnmounted;
        bool onceMounted;
    };
    const Case cases[] = {
        {"/media/me/Backup/photos", false, true},
        {"/run/media/me/Disk/x", false, true},
        {"/mnt/usb/x", false, true},
        {"/media/me/Other/x", false, false},  // another volume, still away
        {"/media/me", false, false},          // no volume name
        {"/run/media", false, false},
        {"/home/me/deleted", true, true},
        {"/home/me/code", false, false},      // exists
        {"/mediax/y", true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VanishedRoots::isPurgeable(c.root, files, &unmounted), c.whileUnmounted) << c.root;
        EXPECT_EQ(VanishedRoots::isPurgeable(c.root, files, &mounted), c.onceMounted) << c.root;
    }
}

TEST(RootAvailabilityTest, KeepingUnmountedCountsMissingRootsOnVolumesThatAreAway) {
    FakeFileManager files({"/home/me/code"});
    RootAvailability away = RootAvailability::keepingUnmounted(system(files));
    RootAvailability back = RootAvailability::keepingUnmounted(system(files, {}, {{"/", "ext4"}, {"/media/me/Backup", "vfat"}}));
    EXPECT_TRUE(away.includes("/home/me/code"));
    EXPECT_TRUE(away.includes("/media/me/Backup/photos"));
    EXPECT_FALSE(back.includes("/media/me/Backup/photos"));
    EXPECT_FALSE(away.includes("/home/me/deleted"));
    EXPECT_FALSE(RootAvailability::live(system(files)).includes("/media/me/Backup/photos"));
}
