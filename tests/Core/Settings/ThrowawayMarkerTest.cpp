#include "Core/Settings/ThrowawayMarker.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

using testing::TemporaryDirectory;

TEST(ThrowawayMarkerTest, MarksNewOrEmptyFoldersAndAsksAboutOthers) {
    TemporaryDirectory root;
    int asked = 0;
    auto never = [&](const std::string&) { ++asked; return false; };
    auto always = [&](const std::string&) { ++asked; return true; };

    EXPECT_TRUE(ThrowawayMarker::markContainer(root / "new" / "nested", never));
    EXPECT_TRUE(ThrowawayMarker::isMarked(root / "new" / "nested"));
    EXPECT_EQ(asked, 0);

    std::filesystem::create_directories(root / "full");
    testing::writeFile(root / "full" / "work.txt", "keep");
    EXPECT_FALSE(ThrowawayMarker::markContainer(root / "full", never));
    EXPECT_FALSE(ThrowawayMarker::isMarked(root / "full"));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(ThrowawayMarker::markContainer(root / "full", always));
    EXPECT_TRUE(ThrowawayMarker::isMarked(root / "full"));

    // Marked already: nothing is asked.
    asked = 0;
    EXPECT_TRUE(ThrowawayMarker::markContainer(root / "full", never));
    EXPECT_EQ(asked, 0);
}

TEST(ThrowawayMarkerTest, UnwritableFolderStaysUnmarked) {
    if (::geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
    TemporaryDirectory root;
    std::filesystem::create_directories(root / "locked");
    std::filesystem::permissions(root / "locked", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    EXPECT_FALSE(ThrowawayMarker::markContainer(root / "locked", [](const std::string&) { return true; }));
    std::filesystem::permissions(root / "locked", std::filesystem::perms::owner_all);
}

}  // namespace
}  // namespace morrowlake
