#include "Core/Days/DayStats.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Days/DayRecordError.hpp"
#include "Support/DayRecordPrinting.hpp"

namespace morrowlake {
namespace {

using AppStat = DayStats::AppStat;
using DirectoryStat = DayStats::DirectoryStat;

DayStats withLists(std::vector<AppStat> apps, std::vector<DirectoryStat> dirs) {
    return DayStats(2, 1'700'000'000, DayFingerprint{1, 2, 3, 4}, 10, {}, std::nullopt, std::nullopt, 1, 1, 0, 0, 0,
                    std::move(apps), {}, 0, std::move(dirs), 0);
}

std::vector<AppStat> apps(int count, const std::string& prefix = "app") {
    std::vector<AppStat> result;
    for (int i = 0; i < count; ++i) {
        result.emplace_back(prefix + std::to_string(i) + std::string(30, 'n'), "com.example." + std::string(40, 'b') + std::to_string(i), 100 - i);
    }
    return result;
}

std::vector<DirectoryStat> dirs(int count) {
    std::vector<DirectoryStat> result;
    for (int i = 0; i < count; ++i) result.emplace_back("project/" + std::string(50, 'd') + std::to_string(i), 100 - i);
    return result;
}

TEST(DayStatsTest, MissingKeysTakeTheirDefaults) {
    const DayStats stats = DayStats::fromJSON("{}");
    EXPECT_EQ(stats.schema, 1);
    EXPECT_EQ(stats.activeMinutesByHour, std::vector<int64_t>(24, 0));
    EXPECT_FALSE(stats.eventsMaxTs || stats.fingerprint || stats.firstActiveTs || stats.lastActiveTs);
    EXPECT_EQ(stats.activeMinutes + stats.sessions + stats.longestSessionMinutes + stats.windowEvents +
                  stats.windowSamples + stats.hiddenMinutes + stats.fileChanges + stats.noisyDirectories,
              0);
    EXPECT_TRUE(stats.topApps.empty() && stats.promptCounts.empty() && stats.topDirectories.empty());
    // Null is the same as a missing key.
    EXPECT_EQ(DayStats::fromJSON("{\"schema\":null,\"fp\":null,\"apps\":null,\"by_hour\":null}"), stats);
}

TEST(DayStatsTest, ReadingEstablishesTheInvariants) {
    std::string thirty = "[";
    for (int i = 0; i < 30; ++i) thirty += (i ? "," : "") + std::to_string(i);
    thirty += "]";
    std::vector<int64_t> first24;
    for (int i = 0; i < 24; ++i) first24.push_back(i);
    EXPECT_EQ(DayStats::fromJSON("{\"by_hour\":" + thirty + "}").activeMinutesByHour, first24);

    std::vector<int64_t> padded(24, 0);
    padded[0] = 4;
    padded[2] = 6;
    EXPECT_EQ(DayStats::fromJSON("{\"by_hour\":[4,-5,6]}").activeMinutesByHour, padded);

    std::string ten = "[";
    for (int i = 0; i < 10; ++i) ten += std::string(i ? "," : "") + "{\"n\":\"a" + std::to_string(i) + "\",\"b\":\"\",\"m\":" + std::to_string(i) + "}";
    ten += "]";
    const DayStats ranked = DayStats::fromJSON("{\"apps\":" + ten + "}");
    ASSERT_EQ(ranked.topApps.size(), 8u);
    EXPECT_EQ(ranked.topApps.front().name, "a9");
    EXPECT_EQ(ranked.topApps.back().name, "a2");
    EXPECT_EQ(ranked.topApps.back().id(), "a2");  // no bundle identifier: the name

    EXPECT_EQ(DayStats::fromJSON("{\"prompts\":{\"claude\":3,\"codex\":0}}").promptCounts,
              (std::map<std::string, int64_t>{{"claude", 3}}));
    // Stored entries keep their texts whole.
    const std::string longName(60, 'x');
    EXPECT_EQ(DayStats::fromJSON("{\"apps\":[{\"n\":\"" + longName + "\",\"b\":\"b\",\"m\":1}]}").topApps.front().name,
              longName);
}

TEST(DayStatsTest, ValuesThatDoNotReadFailTheRecord) {
    const char* cases[] = {
        "not json",
        "[]",
        "{\"active_minutes\":2.5}",
        "{\"max_ts\":9223372036854775808}",
        "{\"sessions\":\"3\"}",
        "{\"by_hour\":{}}",
        "{\"by_hour\":[1,true]}",
        "{\"apps\":[{\"n\":\"A\",\"m\":3}]}",
        "{\"apps\":[{\"n\":\"A\",\"b\":\"a\",\"m\":null}]}",
        "{\"dirs\":[{\"p\":7,\"c\":3}]}",
        "{\"prompts\":[]}",
        "{\"prompts\":{\"claude\":1.5}}",
        "{\"fp\":{\"e\":1,\"t\":2,\"s\":3}}",
        "{\"fp\":{\"e\":1,\"t\":2,\"s\":3,\"h\":0.5}}",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        EXPECT_THROW(DayStats::fromJSON(text), DayRecordError);
    }
    // Whole numbers written as decimals and the extremes of 64 bits still read.
    EXPECT_EQ(DayStats::fromJSON("{\"active_minutes\":3.0}").activeMinutes, 3);
    EXPECT_EQ(DayStats::fromJSON("{\"max_ts\":9223372036854775807}").eventsMaxTs, INT64_MAX);
    EXPECT_EQ(DayStats::fromJSON("{\"max_ts\":-9223372036854775808}").eventsMaxTs, INT64_MIN);
}

TEST(DayStatsTest, ARecordReadsBackAsItself) {
    const std::vector<int64_t> hours{0, 0, 0, 0, 0, 0, 0, 0, 0, 55, 20, 0, 0, 0, 55};
    const DayStats stats(2, 1'714'990'000, DayFingerprint{12, 1'714'990'000, 340, 2}, 130, hours, 1'714'960'000,
                         1'714'990'000, 3, 55, 40, 300, 7,
                         {{"Éditeur — ünïcode", "org.example.editor", 60}, {"Terminal", "com.example.term", 30}},
                         {{"claude", 4}, {"codex", 1}}, 80, {{"proj/src/app", 50}, {"docs", 30}}, 1);
    const std::string text = stats.jsonString();
    EXPECT_EQ(DayStats::fromJSON(text), stats);
    EXPECT_EQ(text.find("\\/"), std::string::npos);
    EXPECT_NE(text.find("\"proj/src/app\""), std::string::npos);
    // Sorted keys, inside entries and the fingerprint too.
    EXPECT_EQ(text.rfind("{\"active_minutes\":130,\"apps\":[{\"b\":\"org.example.editor\",\"m\":60,\"n\":", 0), 0u);
    EXPECT_NE(text.find("\"fp\":{\"e\":12,\"h\":2,\"s\":340,\"t\":1714990000}"), std::string::npos);
    EXPECT_EQ(stats.peakHour(), 9);
    EXPECT_EQ(stats.promptTotal(), 5);
    EXPECT_EQ(stats.prompts("codex"), 1);
    EXPECT_EQ(stats.prompts("cursor"), 0);
}

TEST(DayStatsTest, EntriesAreCutAndMadeValidText) {
    const AppStat app(std::string(50, 'a'), std::string(70, 'b'), -3);
    EXPECT_EQ(app.name, std::string(40, 'a'));
    EXPECT_EQ(app.bundleID, std::string(64, 'b'));
    EXPECT_EQ(app.minutes, 0);
    // Characters, not bytes: 70 "é" keep 64 of them.
    std::string accents;
    for (int i = 0; i < 70; ++i) accents += "é";
    const DirectoryStat dir(accents, -1);
    EXPECT_EQ(dir.path.size(), 64u * 2);
    EXPECT_EQ(dir.changes, 0);

    // A name with an invalid byte reads back as U+FFFD, equal to the record written.
    const DayStats stats = withLists({AppStat("Bad\xff" "Name", "com.bad", 5)}, {});
    EXPECT_EQ(stats.topApps.front().name, "Bad\xEF\xBF\xBDName");
    EXPECT_EQ(DayStats::fromJSON(stats.jsonString()), stats);
}

TEST(DayStatsTest, RankingByCountThenName) {
    const std::vector<AppStat> ranked =
        DayStats::ranked({{"beta", "b", 15}, {"Zeta", "z", 15}, {"alpha", "a", 15}, {"top", "t", 20}, {"none", "n", 0}}, 8);
    EXPECT_EQ(ranked, (std::vector<AppStat>{{"top", "t", 20}, {"Zeta", "z", 15}, {"alpha", "a", 15}, {"beta", "b", 15}}));
    // Stable among entries equal in count and name.
    const std::vector<AppStat> equal = DayStats::ranked({{"same", "first", 3}, {"same", "second", 3}}, 8);
    EXPECT_EQ(equal.front().bundleID, "first");
    std::vector<AppStat> many;
    for (int i = 0; i < 12; ++i) many.emplace_back(i % 2 ? "b" : "a", std::to_string(i), i < 10 ? 5 : 6);
    std::vector<std::string> kept;
    for (const AppStat& app : DayStats::ranked(many, 8)) kept.push_back(app.bundleID);
    EXPECT_EQ(kept, (std::vector<std::string>{"10", "11", "0", "2", "4", "6", "8", "1"}));
    EXPECT_EQ(DayStats::ranked({{"a", 2}, {"b", 3}, {"c", 1}}, 2),
              (std::vector<DirectoryStat>{{"b", 3}, {"a", 2}}));
}

TEST(DayStatsTest, FittingRemovesFoldersAndApplicationsInTurns) {
    const DayStats eightAndEight = withLists(apps(8), dirs(8));
    ASSERT_GT(eightAndEight.encodedByteCount(), DayStats::maxEncodedBytes);
    // Walk the bound down: each step removes the entry the rule names.
    std::vector<std::pair<size_t, size_t>> steps;
    for (size_t bound = eightAndEight.encodedByteCount(); bound > 200; bound -= 10) {
        const DayStats fitted = eightAndEight.fitted(bound);
        std::pair<size_t, size_t> sizes{fitted.topApps.size(), fitted.topDirectories.size()};
        if (steps.empty() || steps.back() != sizes) steps.push_back(sizes);
    }
    const std::vector<std::pair<size_t, size_t>> expected{{8, 8}, {8, 7}, {7, 7}, {7, 6}, {6, 6}, {6, 5}, {5, 5},
                                                          {5, 4}, {4, 4}, {4, 3}, {3, 3}, {3, 2}, {2, 2}, {2, 1},
                                                          {1, 1}, {1, 0}, {0, 0}};
    EXPECT_EQ(steps, expected);

    const DayStats eightAndTwo = withLists(apps(8), dirs(2));
    std::vector<std::pair<size_t, size_t>> fewer;
    for (size_t bound = eightAndTwo.encodedByteCount(); bound > 200; bound -= 10) {
        const DayStats fitted = eightAndTwo.fitted(bound);
        std::pair<size_t, size_t> sizes{fitted.topApps.size(), fitted.topDirectories.size()};
        if (fewer.empty() || fewer.back() != sizes) fewer.push_back(sizes);
    }
    EXPECT_EQ(fewer, (std::vector<std::pair<size_t, size_t>>{{8, 2}, {7, 2}, {6, 2}, {5, 2}, {4, 2}, {3, 2}, {2, 2},
                                                             {2, 1}, {1, 1}, {1, 0}, {0, 0}}));

    // The stored text fits; a record too large without lists is returned as it is.
    EXPECT_LE(eightAndEight.jsonString().size(), DayStats::maxEncodedBytes);
    EXPECT_EQ(DayStats::fromJSON(eightAndEight.jsonString()), eightAndEight.fitted(DayStats::maxEncodedBytes));
    const DayStats bare = withLists({}, {});
    EXPECT_EQ(bare.fitted(10), bare);
}

TEST(DayStatsTest, DerivedValues) {
    EXPECT_FALSE(DayStats::empty().peakHour());
    EXPECT_TRUE(DayStats::empty().isEmpty());
    EXPECT_FALSE(DayStats::empty().hasDetail());

    DayStats onlySessions;
    onlySessions.sessions = 1;
    EXPECT_TRUE(onlySessions.hasDetail());
    EXPECT_TRUE(onlySessions.isEmpty());

    DayStats prompts;
    prompts.promptCounts = {{"claude", 2}};
    EXPECT_TRUE(prompts.hasDetail());
    EXPECT_FALSE(prompts.isEmpty());

    const DayStats made(2, std::nullopt, std::nullopt, 0, {0, 0, 0}, std::nullopt, std::nullopt, 0, 0, 0, 0, 0, {},
                        {{"claude", 0}, {"codex", -2}}, 0, {}, 0);
    EXPECT_TRUE(made.promptCounts.empty());
    EXPECT_EQ(made.activeMinutesByHour.size(), 24u);
}

}  // namespace
}  // namespace morrowlake
