#include "Core/CaptureRules/ThrowawayMarker.hpp"

#include <gtest/gtest.h>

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

TEST(ThrowawayMarkerTest, FolderThatCannotBeMadeStaysUnmarked) {
    TemporaryDirectory root;
    testing::writeFile(root / "occupied", "");  // a file where the folder should be
    EXPECT_FALSE(ThrowawayMarker::markContainer(root / "occupied", [](const std::string&) { return true; }));
    EXPECT_FALSE(ThrowawayMarker::markContainer(root / "occupied" / "below", [](const std::string&) { return true; }));
    EXPECT_EQ(testing::readFile(root / "occupied"), "");
}

}  // namespace
}  // namespace morrowlake
