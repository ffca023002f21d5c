#include "Collectors/Files/FileActivityNoisy.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace morrowlake {
namespace {

const Instant now = instantFromUnixSeconds(1'700'000'000);
const int64_t second = 1'700'000'000;

NoisyDirectory marker(std::string root, std::string dir, int64_t until, int64_t bucket = 1'699'999'200) {
    return NoisyDirectory{std::move(root), std::move(dir), until, bucket};
}

std::string deepPath(int levels) {
    std::string path;
    for (int level = 1; level <= levels; ++level) path += (path.empty() ? "" : "/") + ("d" + std::to_string(level));
    return path;
}

TEST(FileActivityNoisyTest, GuardKeyIsTheChangedFolder) {
    struct Case {
        std::string relative;
        bool isDirectory;
        std::string key;
    };
    const std::vector<Case> cases = {
        {"src/main.cpp", false, "src"}, {"a/b/c.txt", false, "a/b"}, {"top.txt", false, "."},
        {"src/lib", true, "src/lib"},   {"", true, "."},             {"", false, "."},
    };
    for (const Case& test : cases)
        EXPECT_EQ(FileActivityNoisy::guardKey(test.relative, test.isDirectory), test.key) << test.relative;
}

TEST(FileActivityNoisyTest, MarkersCoverWholePiecesBelowThem) {
    FileActivityNoisy noisy;
    ASSERT_TRUE(noisy.remember(marker("/r", "build", second + 600)));
    ASSERT_TRUE(noisy.remember(marker("/q", ".", second + 600)));
    struct Case {
        WatchedDirectory directory;
        std::optional<std::string> coveredBy;
    };
    const std::vector<Case> cases = {
        {{"/r", "build"}, "build"},
        {{"/r", "build/obj"}, "build"},
        {{"/r", "buildtools"}, std::nullopt},
        {{"/other", "build"}, std::nullopt},
        {{"/q", "."}, "."},
        {{"/q", "src"}, std::nullopt},
    };
    for (const Case& test : cases) {
        auto found = noisy.activeNoisyEntry(test.directory, now);
        EXPECT_EQ(found ? std::optional<std::string>(found->dir) : std::nullopt, test.coveredBy)
            << test.directory.root << " " << test.directory.dir;
    }
}

TEST(FileActivityNoisyTest, LookupStopsAtSixtyFourLevels) {
    const std::string deep = deepPath(70);
    FileActivityNoisy at64;
    at64.remember(marker("/r", deepPath(64), second + 600));
    EXPECT_TRUE(at64.activeNoisyEntry({"/r", deep}, now));
    FileActivityNoisy at65;
    at65.remember(marker("/r", deepPath(65), second + 600));
    EXPECT_FALSE(at65.activeNoisyEntry({"/r", deep}, now));
}

TEST(FileActivityNoisyTest, PassedMarkersCoverNothingButDeeperLiveOnesDo) {
    FileActivityNoisy noisy;
    noisy.remember(marker("/r", "a", second));  // until == now: no longer live
    EXPECT_FALSE(noisy.activeNoisyEntry({"/r", "a/b"}, now));
    noisy.remember(marker("/r", "a/b", second + 1));
    auto found = noisy.activeNoisyEntry({"/r", "a/b/c"}, now);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->dir, "a/b");

    noisy.takeCheckpoint();
    noisy.expireNoisy(now);
    EXPECT_EQ(noisy.noisyDirectories(), std::vector<NoisyDirectory>{marker("/r", "a/b", second + 1)});
    EXPECT_TRUE(noisy.noisyDirty());
}

TEST(FileActivityNoisyTest, MarkerWithoutRootCoversEveryRootAndTalliesToAnEmptyRoot) {
    FileActivityNoisy noisy;
    noisy.remember(marker("", "node_modules", second + 600));
    auto found = noisy.activeNoisyEntry({"/x", "node_modules/pkg"}, now);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->root, "");
    noisy.tally(found->directory(), 1'699'999'200, true, false);
    noisy.tally(found->directory(), 1'699'999'200, false, true);
    auto rows = noisy.takeTallyRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].root, "");
    EXPECT_EQ(rows[0].path, "node_modules");
    EXPECT_TRUE(rows[0].isDir);
    EXPECT_EQ(rows[0].here, 1);
    EXPECT_EQ(rows[0].away, 1);
    EXPECT_EQ(rows[0].agent, 1);
    EXPECT_TRUE(noisy.noisyPending().empty());
}

TEST(FileActivityNoisyTest, TalliesBecomeRowsOnlyWhileTheirMarkerIsHeld) {
    FileActivityNoisy noisy;
    noisy.remember(marker("/r", ".", second + 600));
    noisy.tally({"/r", "."}, 900, true, false);
    noisy.tally({"/r", "gone"}, 900, true, false);  // never marked
    auto rows = noisy.takeTallyRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].path, "");  // "." is the root's own row
    EXPECT_EQ(rows[0].bucketTs, 900);
    EXPECT_TRUE(noisy.takeTallyRows().empty());  // never counted twice
}

TEST(FileActivityNoisyTest, TableHoldsAtMost512) {
    FileActivityNoisy noisy;
    for (int index = 0; index < 512; ++index)
        ASSERT_TRUE(noisy.remember(marker("/r", "d" + std::to_string(index), second + 600)));
    EXPECT_FALSE(noisy.remember(marker("/r", "one-more", second + 600)));
    EXPECT_FALSE(noisy.activeNoisyEntry({"/r", "one-more"}, now));
    // Re-silencing a held directory with a new end is accepted.
    EXPECT_TRUE(noisy.remember(marker("/r", "d7", second + 1200)));
    EXPECT_EQ(noisy.activeNoisyEntry({"/r", "d7"}, now)->until, second + 1200);
    EXPECT_EQ(noisy.count(), 512u);
}

TEST(FileActivityNoisyTest, RestoreKeepsLiveMarkersWithTheLatestEnds) {
    std::vector<NoisyDirectory> saved;
    for (int index = 0; index < 600; ++index)
        saved.push_back(marker("/r", "d" + std::to_string(index), second + 1 + index));
    saved.push_back(marker("/r", "past", second));
    FileActivityNoisy noisy;
    noisy.remember(marker("/r", "d0", second + 5000));  // held ones win over saved ones
    noisy.takeCheckpoint();

    EXPECT_EQ(noisy.restore(saved, now), 512u);
    EXPECT_FALSE(noisy.noisyDirty());
    EXPECT_EQ(noisy.activeNoisyEntry({"/r", "d0"}, now)->until, second + 5000);
    EXPECT_FALSE(noisy.activeNoisyEntry({"/r", "past"}, now));
    // 600 held before trimming: the 88 earliest ends (d1 … d88) went.
    EXPECT_FALSE(noisy.activeNoisyEntry({"/r", "d1"}, now));
    EXPECT_FALSE(noisy.activeNoisyEntry({"/r", "d88"}, now));
    EXPECT_TRUE(noisy.activeNoisyEntry({"/r", "d89"}, now));
    EXPECT_TRUE(noisy.activeNoisyEntry({"/r", "d599"}, now));
}

TEST(FileActivityNoisyTest, CheckpointIsSortedCompactJSONAndReadsBack) {
    FileActivityNoisy noisy;
    EXPECT_FALSE(noisy.takeCheckpoint());
    noisy.remember(marker("/x", "b", 3600, 900));
    noisy.remember(marker("/y", "a", 7200, 1800));
    auto text = noisy.takeCheckpoint();
    ASSERT_TRUE(text);
    EXPECT_EQ(*text,
              R"([{"bucketStart":1800,"dir":"a","root":"/y","until":7200},)"
              R"({"bucketStart":900,"dir":"b","root":"/x","until":3600}])");
    EXPECT_FALSE(noisy.takeCheckpoint());

    // Any valid form reads back: an escaped slash, a missing root, other key order.
    auto read = nlohmann::json::parse(R"([{"until":10,"dir":"a\/b","bucketStart":0},{"root":"\/r","dir":".","until":5,"bucketStart":1}])")
                    .get<std::vector<NoisyDirectory>>();
    EXPECT_EQ(read, (std::vector<NoisyDirectory>{{"", "a/b", 10, 0}, {"/r", ".", 5, 1}}));
    for (const char* bad : {R"([{"root":"/r","until":1,"bucketStart":1}])", R"([{"dir":"a","until":"1","bucketStart":1}])",
                            R"([{"dir":"a","until":1.5,"bucketStart":1}])", R"({"dir":"a"})"}) {
        EXPECT_ANY_THROW(nlohmann::json::parse(bad).get<std::vector<NoisyDirectory>>()) << bad;
    }
}

TEST(FileActivityNoisyTest, StartOfHourIsLocal) {
    // Kolkata is UTC+5:30: local hours start at half past in UTC.
    Calendar kolkata = Calendar::inTimeZone("Asia/Kolkata");
    Instant at = instantFromUnixSeconds(1'700'000'000);  // 22:13:20 UTC, 03:43:20 local
    EXPECT_EQ(FileActivityNoisy::startOfHour(at, kolkata), 1'700'000'000 - (43 * 60 + 20));
    EXPECT_EQ(FileActivityNoisy::startOfHour(at, Calendar::inTimeZone("UTC")), 1'700'000'000 - (13 * 60 + 20));
}

}  // namespace
}  // namespace morrowlake
