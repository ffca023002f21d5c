#include "Platform/Linux/Inotify/InotifyBudget.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Support/TemporaryDirectory.hpp"

namespace morrowlake::platform::inotify {
namespace {

namespace fs = std::filesystem;
using morrowlake::testing::TemporaryDirectory;
using morrowlake::testing::writeFile;

TEST(InotifyBudgetTest, CountsFoldersBelowARootUntilTheBound) {
    TemporaryDirectory folder;
    const fs::path root = folder / "root";
    for (const char* below : {"a/b/c", "a/d", "e"}) fs::create_directories(root / below);
    writeFile(root / "a" / "file.txt", "not a folder");
    // A link to a folder is not followed: the watch would not follow it either.
    fs::create_directory_symlink(root / "a", root / "link");

    const InotifyBudget::FolderCount all = InotifyBudget::countFolders(root.string(), 100);
    EXPECT_EQ(all.folders, 6u) << "root, a, a/b, a/b/c, a/d, e";
    EXPECT_FALSE(all.stopped);

    const InotifyBudget::FolderCount bounded = InotifyBudget::countFolders(root.string(), 3);
    EXPECT_TRUE(bounded.stopped);
    EXPECT_EQ(bounded.folders, 4u) << "one past the bound, then it stops";

    EXPECT_EQ(InotifyBudget::countFolders((root / "a" / "file.txt").string(), 100).folders, 0u);
    EXPECT_EQ(InotifyBudget::countFolders((folder / "missing").string(), 100).folders, 0u);
}

TEST(InotifyBudgetTest, ReadsTheUsersWatchLimit) {
    TemporaryDirectory folder;
    struct Case {
        const char* text;
        std::optional<std::size_t> limit;
    } cases[] = {{"65536\n", 65536}, {"8192", 8192}, {"", std::nullopt}, {"zero\n", std::nullopt}, {"0\n", std::nullopt}};
    for (const Case& c : cases) {
        writeFile(folder / "limit", c.text);
        EXPECT_EQ(InotifyBudget::maxUserWatches(folder / "limit"), c.limit) << c.text;
    }
    EXPECT_EQ(InotifyBudget::maxUserWatches(folder / "missing"), std::nullopt);
    // The running kernel's, where /proc has it.
    if (fs::exists(InotifyBudget::limitFile)) {
        EXPECT_GT(InotifyBudget::maxUserWatches().value_or(0), 0u);
    }
}

}  // namespace
}  // namespace morrowlake::platform::inotify
