#include "Core/CaptureRules/ThrowawayDirectories.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "Core/CaptureRules/ThrowawayMarker.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

std::string deepPath(int depth) {
    std::string path = "/limit";
    for (int i = 1; i <= depth; ++i) path += "/d" + std::to_string(i);
    return path;
}

TEST(ThrowawayDirectoriesTest, WalksUpAtMostTwentyFourDirectoriesStrictlyBelowTheLimit) {
    std::vector<std::string> asked;
    std::set<std::string> marked{"/limit/d1", "/limit"};
    ThrowawayDirectories prober([&](const std::string& directory) {
        asked.push_back(directory);
        return marked.count(directory) > 0;
    });

    // 24 levels below the limit: the walk reaches d1 as its 24th directory.
    EXPECT_EQ(prober.container(deepPath(24), "/limit"), "/limit/d1");
    EXPECT_EQ(asked.size(), 24u);
    EXPECT_EQ(asked.front(), deepPath(24));

    // 25 levels: d1 would be the 25th and is never asked.
    asked.clear();
    EXPECT_EQ(prober.container(deepPath(25), "/limit"), std::nullopt);
    EXPECT_EQ(asked.size(), 1u);  // only d25 is new; the other 23 come from the cache
    EXPECT_EQ(asked.front(), deepPath(25));

    // The limit itself is never a container, and paths not below it are not looked at.
    asked.clear();
    EXPECT_EQ(prober.container("/limit", "/limit"), std::nullopt);
    EXPECT_EQ(prober.container("/limited/d1", "/limit"), std::nullopt);
    EXPECT_EQ(prober.container("/other/d1", "/limit"), std::nullopt);
    EXPECT_TRUE(asked.empty());

    // Surrounding slashes do not matter.
    EXPECT_EQ(prober.container("/limit/d1/x/", "limit/"), "/limit/d1");
}

TEST(ThrowawayDirectoriesTest, CachesEachAnswerAcrossThreads) {
    std::atomic<int> calls{0};
    ThrowawayDirectories prober([&](const std::string& directory) {
        ++calls;
        return directory == "/r/a/t";
    });
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] {
            for (int j = 0; j < 100; ++j) EXPECT_EQ(prober.container("/r/a/t/x/y", "/r"), "/r/a/t");
        });
    }
    for (auto& thread : threads) thread.join();
    // Three directories; a race may ask one twice, never more than once per thread.
    EXPECT_GE(calls.load(), 3);
    EXPECT_LE(calls.load(), 3 * 8);
}

TEST(ThrowawayDirectoriesTest, LiveProbeFindsMarkersAndBrowserProfiles) {
    testing::TemporaryDirectory root;
    std::filesystem::create_directories(root / "run" / "deep");
    std::filesystem::create_directories(root / "profile" / "Default");
    std::filesystem::create_directories(root / "plain" / "x");
    testing::writeFile(root / "run" / ThrowawayMarker::fileName, "");
    testing::writeFile(root / "profile" / "Local State", "{}");

    auto live = ThrowawayDirectories::live();
    const std::string base = root.path().string();
    EXPECT_EQ(live->container(base + "/run/deep/file.txt", base), base + "/run");
    EXPECT_EQ(live->container(base + "/profile/Default", base), base + "/profile");
    EXPECT_EQ(live->container(base + "/plain/x/file.txt", base), std::nullopt);
}

}  // namespace
}  // namespace morrowlake
