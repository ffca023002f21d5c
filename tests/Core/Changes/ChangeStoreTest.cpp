#include "Core/Changes/ChangeStore.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <limits>
#include <set>
#include <tuple>

#include "Core/Calendar/LocalDay.hpp"
#include "Core/Database/ChangePathsSchema.hpp"
#include "Core/Database/DatabaseError.hpp"
#include "Support/DayKeyRanges.hpp"
#include "Support/QueryPlan.hpp"

using namespace morrowlake;

namespace {

ChangeRow change(int64_t bucket, std::string root, std::string path, bool isDir, int64_t here, int64_t away = 0,
                 int64_t agent = 0, int64_t flags = 0) {
    ChangeRow row;
    row.bucketTs = bucket;
    row.root = std::move(root);
    row.path = std::move(path);
    row.isDir = isDir;
    row.here = here;
    row.away = away;
    row.agent = agent;
    row.flags = ChangeFlags(flags);
    return row;
}

ChangeFlush flushOf(std::vector<ChangeRow> rows, std::vector<ChangeCollapse> collapses = {},
                    std::map<std::string, std::string> checkpoints = {}) {
    ChangeFlush flush;
    flush.rows = std::move(rows);
    flush.collapses = std::move(collapses);
    flush.checkpoints = std::move(checkpoints);
    return flush;
}

// (bucket, root, path, isDir, here, away, agent, flags) without the id.
using Stored = std::tuple<int64_t, std::string, std::string, bool, int64_t, int64_t, int64_t, int64_t>;

Stored stored(const ChangeRow& row) {
    return {row.bucketTs, row.root, row.path, row.isDir, row.here, row.away, row.agent, row.flags.rawValue};
}

class ChangeStoreTest : public ::testing::Test {
protected:
    std::shared_ptr<Database> database = Database::openInMemory();
    ChangeStore store{database, Calendar::inTimeZone("Europe/Berlin")};

    std::vector<Stored> all() {
        std::vector<Stored> rows;
        for (const ChangeRow& row :
             store.changes(std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max())) {
            rows.push_back(stored(row));
        }
        return rows;
    }
    std::set<std::string> paths() {
        std::set<std::string> result;
        for (const Stored& row : all()) result.insert(std::get<1>(row) + ":" + std::get<2>(row));
        return result;
    }
    void sql(const std::string& text, const DatabaseArguments& arguments = {}) {
        database->write([&](Connection& db) { db.execute(text, arguments); });
    }
    std::optional<std::string> checkpoint(const std::string& key) {
        return database->read([&](Connection& db) {
            return db.value<std::string>("SELECT value FROM collector_state WHERE key = ?", {key});
        });
    }
};

}  // namespace

TEST_F(ChangeStoreTest, CommitAddsCountsMergesFlagsAndKeepsTheFirstId) {
    store.commit(flushOf({change(900, "/r", "a/x", false, 1, 0, 0, 1), change(900, "/r", "neg", false, -3, 2, -1)},
                         {}, {{"file.noisy", "[]"}}));
    int64_t firstID = *store.changes(900, 1800).front().id;
    store.commit(flushOf({change(900, "/r", "a/x", true, 2, 1, 1, 4)}, {}, {{"file.noisy", "[1]"}}));

    EXPECT_EQ(all(), (std::vector<Stored>{{900, "/r", "a/x", true, 3, 1, 1, 5}, {900, "/r", "neg", false, 0, 2, 0, 0}}));
    EXPECT_EQ(store.changes(900, 1800).front().id, firstID);
    EXPECT_EQ(checkpoint("file.noisy"), "[1]");

    // A checkpoint alone is a flush worth writing.
    store.commit(flushOf({}, {}, {{"other", "x"}}));
    EXPECT_EQ(checkpoint("other"), "x");
}

TEST_F(ChangeStoreTest, EmptyWritesNeverTouchTheDatabase) {
    ChangeStore detached(nullptr, Calendar::inTimeZone("UTC"));
    EXPECT_NO_THROW(detached.commit(ChangeFlush{}));
    EXPECT_NO_THROW(detached.record(std::vector<ChangeRow>{}));
    EXPECT_EQ(detached.deleteChangesUnderAbsolutePaths({"", " "}), 0);
    EXPECT_EQ(detached.deleteChangesUnderPaths({}, 0), 0);
    EXPECT_EQ(detached.deleteChanges(std::string_view("not a day")), 0);
    EXPECT_TRUE(detached.changes(std::string_view("2024-13")).empty());
}

TEST_F(ChangeStoreTest, BucketsInsideAClearedRangeVanishWhileTheRestIsWritten) {
    sql("INSERT INTO history_erased (start_ts, end_ts) VALUES (1000, 1100)");
    store.commit(flushOf({change(0, "/r", "a", false, 1), change(900, "/r", "a", false, 1),
                          change(1800, "/r", "a", false, 1)},
                         {}, {{"k", "v"}}));
    EXPECT_EQ(all(), (std::vector<Stored>{{0, "/r", "a", false, 1, 0, 0, 0}, {1800, "/r", "a", false, 1, 0, 0, 0}}));
    EXPECT_EQ(checkpoint("k"), "v");

    EXPECT_EQ(store.record("/r", "b", 900, false, 1, 0, 0, ChangeFlags()), std::nullopt);
    std::optional<int64_t> id = store.record("/r", "b", 1800, false, 1, 0, 0, ChangeFlags());
    ASSERT_TRUE(id);
    EXPECT_EQ(store.changes(1800, 2700).back().id, id);
    // Updating an existing row inserts nothing.
    EXPECT_EQ(store.record("/r", "b", 1800, false, 1, 0, 0, ChangeFlags()), std::nullopt);
}

TEST_F(ChangeStoreTest, AFailingCheckpointRollsBackTheFoldsAndRowsOfItsFlush) {
    store.record({change(0, "/r", "a/x", false, 1), change(0, "/r", "a/y", false, 2)});
    std::vector<Stored> before = all();
    sql("CREATE TRIGGER refuse_checkpoints BEFORE INSERT ON collector_state BEGIN SELECT RAISE(ABORT, 'full'); END");

    ChangeFlush flush = flushOf({change(0, "/r", "a", true, 5), change(900, "/r", "b", false, 1)},
                                {ChangeCollapse{"/r", "a", 0, false}}, {{"file.noisy", "[]"}});
    EXPECT_THROW(store.commit(flush), DatabaseError);
    EXPECT_EQ(all(), before);
    EXPECT_EQ(checkpoint("file.noisy"), std::nullopt);

    sql("DROP TRIGGER refuse_checkpoints");
    store.commit(flush);
    EXPECT_EQ(all(), (std::vector<Stored>{{0, "/r", "a", true, 8, 0, 0, 1}, {900, "/r", "b", false, 1, 0, 0, 0}}));
}

TEST_F(ChangeStoreTest, FoldsTakeTheirSelectionOfOneBucketAndRoot) {
    auto seed = [&] {
        sql("DELETE FROM changes");
        store.record({change(0, "/r", "a", true, 5, 0, 0, 0), change(0, "/r", "a/x", false, 1, 2, 1, 4),
                      change(0, "/r", "a/b", true, 1, 0, 0, 2), change(0, "/r", "a/b/y", false, 3),
                      change(0, "/r", "top", false, 7), change(0, "/r", "", true, 1),
                      change(900, "/r", "a/z", false, 1), change(0, "/other", "a/x", false, 1)});
    };
    struct Case {
        const char* name;
        bool deep;
        std::string directory;
        int64_t flags;
        int64_t folded;
        std::vector<Stored> bucketZeroOfR;  // rows of /r in bucket 0 afterwards
    };
    const std::vector<Case> cases = {
        {"directory a", false, "a", 0, 1,
         {{0, "/r", "", true, 1, 0, 0, 0}, {0, "/r", "a", true, 6, 2, 1, 5}, {0, "/r", "a/b", true, 1, 0, 0, 2},
          {0, "/r", "a/b/y", false, 3, 0, 0, 0}, {0, "/r", "top", false, 7, 0, 0, 0}}},
        {"subtree a, no flags", true, "a", 0, 3,
         {{0, "/r", "", true, 1, 0, 0, 0}, {0, "/r", "a", true, 10, 2, 1, 6}, {0, "/r", "top", false, 7, 0, 0, 0}}},
        {"directory of the root", false, "", 0, 1,
         {{0, "/r", "", true, 8, 0, 0, 1}, {0, "/r", "a", true, 5, 0, 0, 0}, {0, "/r", "a/b", true, 1, 0, 0, 2},
          {0, "/r", "a/b/y", false, 3, 0, 0, 0}, {0, "/r", "a/x", false, 1, 2, 1, 4}}},
        {"subtree of the root", true, "", 1, 5, {{0, "/r", "", true, 18, 2, 1, 7}}},
    };
    for (const Case& c : cases) {
        seed();
        int64_t folded = c.deep ? store.collapseSubtree("/r", c.directory, 0, ChangeFlags(c.flags))
                                : store.collapseDirectory("/r", c.directory, 0);
        EXPECT_EQ(folded, c.folded) << c.name;
        std::vector<Stored> bucketZero;
        for (const ChangeRow& row : store.changes(0, 900)) {
            if (row.root == "/r") bucketZero.push_back(stored(row));
        }
        EXPECT_EQ(bucketZero, c.bucketZeroOfR) << c.name;
        // Other buckets and roots stay as they were.
        EXPECT_EQ(store.changes(900, 1800).size(), 1u) << c.name;
        EXPECT_EQ(store.changes(0, 900).size() - bucketZero.size(), 1u) << c.name;
        // A second fold finds nothing left to take.
        int64_t again = c.deep ? store.collapseSubtree("/r", c.directory, 0, ChangeFlags(c.flags))
                               : store.collapseDirectory("/r", c.directory, 0);
        EXPECT_EQ(again, 0) << c.name;
    }

    // No file rows: nothing is written, not even an empty directory row.
    EXPECT_EQ(store.collapseDirectory("/r", "empty", 0), 0);
    EXPECT_EQ(store.collapseSubtree("/r", "empty", 0, ChangeFlags::collapsed), 0);
    EXPECT_TRUE(store.changes(0, 900).size() == 2u);
}

TEST_F(ChangeStoreTest, PrefixesMatchWholeComponentsLiterallyAndCaseSensitively) {
    // Each folder has a look-alike that a wildcard, case-blind or partial-name match would take.
    const std::vector<std::pair<std::string, std::string>> folders = {
        {"50%_off", "50Xoff"}, {"a_b", "aXb"}, {"Docs", "docs"}, {"src", "src2"}, {"back\\slash", "backXslash"}};
    auto seed = [&] {
        sql("DELETE FROM changes");
        for (const auto& [folder, lookAlike] : folders) {
            store.record({change(0, "/r", folder + "/f", false, 1), change(0, "/r", lookAlike + "/f", false, 1),
                          change(0, "/r", folder, true, 1), change(0, "/r", lookAlike, true, 1)});
        }
    };
    for (const auto& [folder, lookAlike] : folders) {
        seed();
        EXPECT_EQ(store.fileCount("/r", folder, 0), 1) << folder;
        EXPECT_EQ(store.collapseDirectory("/r", folder, 0), 1) << folder;
        EXPECT_EQ(store.fileCount("/r", lookAlike, 0), 1) << folder;

        seed();
        EXPECT_EQ(store.collapseSubtree("/r", folder, 0, ChangeFlags::collapsed), 1) << folder;
        EXPECT_EQ(paths().count("/r:" + lookAlike + "/f"), 1u) << folder;

        seed();
        std::vector<ChangeRow> page = store.page(0, 900, std::vector<ChangeStore::Scope>{{"/r", folder}}, {}, 100);
        std::set<std::string> paged;
        for (const ChangeRow& row : page) paged.insert(row.path);
        EXPECT_EQ(paged, (std::set<std::string>{folder, folder + "/f"})) << folder;

        EXPECT_EQ(store.deleteChangesUnderAbsolutePaths({"/r/" + folder}), 2) << folder;
        EXPECT_EQ(paths().count("/r:" + lookAlike), 1u) << folder;
        EXPECT_EQ(paths().count("/r:" + lookAlike + "/f"), 1u) << folder;

        seed();
        EXPECT_EQ(store.deleteChangesUnderPaths({"/r/" + folder + "/"}, 0), 2) << folder;
        EXPECT_EQ(paths().count("/r:" + lookAlike + "/f"), 1u) << folder;
    }
}

TEST_F(ChangeStoreTest, RangeReadsByDayUseTheStoresCalendar) {
    Calendar berlin = Calendar::inTimeZone("Europe/Berlin");
    // 2024-03-31 is 23 hours long in Berlin: 22:30 UTC on the 30th is already the 31st there.
    LocalDay::Range day = *LocalDay::range("2024-03-31", berlin);
    ASSERT_EQ(day.end - day.start, 23 * 3600);
    store.record({change(day.start - 900, "/r", "a", false, 1), change(day.start, "/r", "a", false, 1),
                  change(day.start + 900, "/r", "b", false, 1, 1, 1), change(day.end - 900, "/r", "c", true, 2),
                  change(day.end, "/r", "a", false, 1)});

    EXPECT_EQ(store.changes(std::string_view("2024-03-31")).size(), 3u);
    EXPECT_EQ(store.changes("2024-03-30", "2024-03-31").size(), 4u);
    EXPECT_TRUE(store.changes("2024-03-31", "2024-03-30").empty());
    EXPECT_TRUE(store.changes("2024-03-31", "garbage").empty());
    EXPECT_EQ(store.dayKeysWithChanges(), (std::vector<std::string>{"2024-03-30", "2024-03-31", "2024-04-01"}));
    EXPECT_EQ(store.count(), 5);
    EXPECT_EQ(store.earliestBucket(), day.start - 900);

    std::map<std::string, DayFingerprint> fingerprints = store.fingerprintsByDay();
    ASSERT_EQ(fingerprints.size(), 3u);
    EXPECT_EQ(fingerprints["2024-03-31"], (DayFingerprint{3, day.end - 900, 1 + 3 + 2, 1}));
    EXPECT_EQ(fingerprints["2024-03-30"], (DayFingerprint{1, day.start - 900, 1, 0}));

    EXPECT_EQ(store.deleteChanges(std::string_view("2024-03-31")), 3);
    EXPECT_EQ(store.deleteChanges(std::string_view("2024-99-99x")), 0);
    EXPECT_EQ(store.deleteChanges(day.end), 1);
    EXPECT_EQ(store.count(), 1);
}

TEST_F(ChangeStoreTest, RangeFormsGiveTheWholeFormsEntriesOfTheirDays) {
    // Buckets over three weeks across the clock change, three empty days, directory rows and
    // negative counts.
    const int64_t first = LocalDay::range("2024-03-27", store.calendar())->start;
    std::vector<ChangeRow> rows;
    for (int64_t bucket = first + 8 * 3600; bucket < first + 21 * 86400; bucket += 900 * 7) {
        const int64_t day = (bucket - first) / 86400;
        if (day >= 6 && day <= 8) continue;
        rows.push_back(change(bucket, "/r", "a/" + std::to_string(bucket % 5), bucket % 3 == 0, bucket % 4, 1, 0));
        rows.push_back(change(bucket, "/s", "b", false, -2, 0, 1));
    }
    store.record(rows);
    using morrowlake::testing::daysWithin;
    const auto prints = store.fingerprintsByDay();
    const auto keys = store.dayKeysWithChanges();
    ASSERT_GE(keys.size(), 17u);
    ASSERT_EQ(std::count(keys.begin(), keys.end(), "2024-04-03"), 0);
    // The day-by-day seek gives the keys of the statement it replaces.
    std::set<std::string> oldKeys;
    database->read([&](Connection& db) {
        db.forEach("SELECT DISTINCT bucket_ts FROM changes", {}, [&](const Row& row) {
            const double bucket = static_cast<double>(row.get<int64_t>(0));
            oldKeys.insert(LocalDay::dayKey(instantFromUnixSeconds(bucket), store.calendar()));
        });
    });
    EXPECT_EQ(keys, std::vector<std::string>(oldKeys.begin(), oldKeys.end()));
    for (const auto& span : morrowlake::testing::berlinSpring2024Spans()) {
        SCOPED_TRACE(std::string(span.from) + " to " + span.to);
        EXPECT_EQ(store.fingerprintsByDay(span.from, span.to), daysWithin(prints, span.from, span.to));
        EXPECT_EQ(store.dayKeysWithChanges(span.from, span.to), daysWithin(keys, span.from, span.to));
    }
    for (const char* bad : morrowlake::testing::badDayKeys()) {
        SCOPED_TRACE(bad);
        EXPECT_TRUE(store.fingerprintsByDay(bad, "2024-04-30").empty());
        EXPECT_TRUE(store.dayKeysWithChanges("2024-03-01", bad).empty());
    }
    EXPECT_TRUE(store.fingerprintsByDay("2024-04-01", "2024-03-30").empty());
}

TEST_F(ChangeStoreTest, TheRootsOfARangeAreThoseOfItsDaysRowsOnly) {
    const int64_t first = LocalDay::range("2024-03-30", store.calendar())->start;
    const int64_t second = LocalDay::range("2024-03-31", store.calendar())->start;
    const int64_t third = LocalDay::range("2024-04-01", store.calendar())->start;
    store.record({change(first + 3600, "/r", "a", false, 1), change(second + 3600, "/t", "b", false, 0),
                  change(second + 7200, "/s", "c", true, 2), change(third - 1, "/r", "d", false, 1),
                  change(third, "/u", "e", false, 1)});
    using Roots = std::vector<std::string>;
    EXPECT_EQ(store.roots("2024-03-31", "2024-03-31"), (Roots{"/r", "/s", "/t"}));
    EXPECT_EQ(store.roots("2024-03-30", "2024-04-01"), (Roots{"/r", "/s", "/t", "/u"}));
    EXPECT_EQ(store.roots("2024-04-01", "2024-04-02"), Roots{"/u"});
    EXPECT_EQ(store.roots("2024-04-01", "2024-03-30"), Roots{});
    for (const char* bad : morrowlake::testing::badDayKeys()) EXPECT_TRUE(store.roots(bad, "2024-04-01").empty()) << bad;
}

TEST_F(ChangeStoreTest, EmptyTableReadsGiveNothing) {
    EXPECT_EQ(store.count(), 0);
    EXPECT_EQ(store.earliestBucket(), std::nullopt);
    EXPECT_TRUE(store.fingerprintsByDay().empty());
    EXPECT_TRUE(store.dayKeysWithChanges().empty());
    EXPECT_TRUE(store.roots().empty());
}

TEST_F(ChangeStoreTest, PagesWalkTheRangeByBucketAndIdWithinScopes) {
    store.record({change(0, "/a", "x", false, 1), change(0, "/b", "y", false, 1), change(900, "/a", "z", false, 1),
                  change(900, "/b", "w/v", false, 1), change(1800, "/a", "late", false, 1)});
    auto pathsOf = [](const std::vector<ChangeRow>& rows) {
        std::vector<std::string> result;
        for (const ChangeRow& row : rows) result.push_back(row.root + ":" + row.path);
        return result;
    };
    using Scopes = std::vector<ChangeStore::Scope>;

    EXPECT_TRUE(store.page(0, 1800, Scopes{}, {}, 10).empty());
    EXPECT_EQ(pathsOf(store.page(0, 1800, std::nullopt, {}, 10)),
              (std::vector<std::string>{"/a:x", "/b:y", "/a:z", "/b:w/v"}));
    EXPECT_EQ(store.page(0, 1800, std::nullopt, {}, 0).size(), 1u);
    EXPECT_EQ(pathsOf(store.page(0, 1800, Scopes{{"/a", ""}, {"/b", "w"}}, {}, 10)),
              (std::vector<std::string>{"/a:x", "/a:z", "/b:w/v"}));

    // Walking page by page visits every row once.
    std::vector<std::string> walked;
    std::optional<ChangeStore::PageAfter> after;
    while (true) {
        std::vector<ChangeRow> page = store.page(0, 2700, std::nullopt, after, 2);
        if (page.empty()) break;
        for (const std::string& path : pathsOf(page)) walked.push_back(path);
        after = ChangeStore::PageAfter{page.back().bucketTs, *page.back().id};
    }
    EXPECT_EQ(walked, (std::vector<std::string>{"/a:x", "/b:y", "/a:z", "/b:w/v", "/a:late"}));
}

TEST_F(ChangeStoreTest, DeletingUnderAbsolutePathsTakesRootsOrSubtrees) {
    auto seed = [&] {
        sql("DELETE FROM changes");
        store.record({change(0, "/Users/a/proj", "build", true, 1), change(0, "/Users/a/proj", "build/out.o", false, 1),
                      change(0, "/Users/a/proj", "build2/x", false, 1), change(0, "/Users/a/proj", "src/x", false, 1),
                      change(0, "/Users/a/other", "build/x", false, 1)});
    };
    struct Case {
        std::vector<std::string> targets;
        int64_t deleted;
        std::set<std::string> left;
    };
    const std::set<std::string> everything = {"/Users/a/proj:build", "/Users/a/proj:build/out.o",
                                              "/Users/a/proj:build2/x", "/Users/a/proj:src/x",
                                              "/Users/a/other:build/x"};
    const std::vector<Case> cases = {
        {{" /Users/a/proj/build/ "}, 2, {"/Users/a/proj:build2/x", "/Users/a/proj:src/x", "/Users/a/other:build/x"}},
        {{"/Users/a/proj"}, 4, {"/Users/a/other:build/x"}},
        {{"/Users/a/", "/Users/a"}, 5, {}},
        {{"/Users/a/pro"}, 0, everything},
        {{"/", ""}, 5, {}},
    };
    for (const Case& c : cases) {
        seed();
        EXPECT_EQ(store.deleteChangesUnderAbsolutePaths(c.targets), c.deleted) << c.targets.front();
        EXPECT_EQ(paths(), c.left) << c.targets.front();
    }
    seed();
    EXPECT_EQ(store.deleteChangesForRoot("/Users/a/other"), 1);
    EXPECT_EQ(store.roots(), (std::vector<std::string>{"/Users/a/proj"}));
}

// The distinct roots come from a walk of the folder index: each root once, in text order,
// whether its rows are files, directories or both.
TEST_F(ChangeStoreTest, RootsAreDistinctAndInTextOrder) {
    EXPECT_TRUE(store.roots().empty());
    store.record({change(0, "/b", "x", false, 1), change(0, "/a", "", true, 1), change(900, "/b", "y", true, 1),
                  change(900, "/a", "z", false, 1), change(0, "/B", "x", false, 1), change(0, "/a/b", "x", false, 1)});
    sql("INSERT INTO changes (bucket_ts, root, path, is_dir) VALUES (1800, '/c', 'x', 7)");
    EXPECT_EQ(store.roots(), (std::vector<std::string>{"/B", "/a", "/a/b", "/b", "/c"}));
}

TEST_F(ChangeStoreTest, DeletingUnderPathsSinceLeavesOlderBuckets) {
    store.record({change(0, "/r", "secret/a", false, 1), change(900, "/r", "secret/a", false, 1),
                  change(900, "/r", "secret", true, 1), change(900, "/r", "", true, 1),
                  change(900, "/r", "secretive", false, 1)});
    EXPECT_EQ(store.deleteChangesUnderPaths({"/r/secret//", "/elsewhere"}, 900), 2);
    EXPECT_EQ(paths(), (std::set<std::string>{"/r:secret/a", "/r:", "/r:secretive"}));
    EXPECT_EQ(store.changes(0, 900).size(), 1u);
    EXPECT_EQ(store.deleteChangesUnderPaths({"/r"}, 900), 2);
    EXPECT_EQ(store.deleteChangesUnderPaths({"/nothing"}, 0), 0);
}

TEST_F(ChangeStoreTest, AbsolutePathsNameDirectoryRowsAndOneFilePerFolder) {
    store.record({change(0, "/r", "", true, 1), change(0, "/r", "a", true, 1), change(0, "/r", "a/y", false, 1),
                  change(900, "/r", "a/x", false, 1), change(0, "/r", "b/c/z", false, 1),
                  change(0, "/r", "top", false, 1)});
    std::vector<std::string> found = store.absolutePaths();
    EXPECT_EQ(std::set<std::string>(found.begin(), found.end()),
              (std::set<std::string>{"/r", "/r/a", "/r/a/x", "/r/b/c/z", "/r/top"}));
}

TEST_F(ChangeStoreTest, BucketBoundsAreTheEndsOfTheIndex) {
    EXPECT_FALSE(store.bucketBounds());
    store.record("/r", "a", 9000, false, 1, 0, 0, ChangeFlags());
    store.record("/r", "b", 1800, false, 1, 0, 0, ChangeFlags());
    store.record("/s", "c", 4500, true, 0, 0, 1, ChangeFlags());
    EXPECT_EQ(store.bucketBounds(), (std::pair<int64_t, int64_t>{1800, 9000}));
    auto plan = morrowlake::testing::queryPlan(
        *database, "SELECT (SELECT MIN(bucket_ts) FROM changes), (SELECT MAX(bucket_ts) FROM changes)");
    EXPECT_TRUE(morrowlake::testing::historyScans(plan).empty());
}

namespace {

// The statements the rewritten readers replace, as they read before.
constexpr const char* oldAbsolutePathsSQL =
    "SELECT CASE WHEN path = '' THEN root ELSE root || '/' || path END FROM changes\n"
    "WHERE is_dir = 1\n"
    "UNION\n"
    "SELECT CASE WHEN MIN(path) = '' THEN root ELSE root || '/' || MIN(path) END FROM changes\n"
    "WHERE is_dir = 0\n"
    "GROUP BY root, rtrim(path, replace(path, '/', ''))";

std::pair<std::string, DatabaseArguments> oldPageStatement(int64_t from, int64_t to,
                                                           const std::optional<std::vector<ChangeStore::Scope>>& scopes,
                                                           std::optional<ChangeStore::PageAfter> after,
                                                           int64_t limit) {
    std::string sql = "SELECT * FROM changes WHERE bucket_ts >= ? AND bucket_ts < ?";
    DatabaseArguments arguments{from, to};
    if (scopes) {
        std::string clauses;
        for (const ChangeStore::Scope& scope : *scopes) {
            if (!clauses.empty()) clauses += " OR ";
            if (scope.relative.empty()) {
                clauses += "root = ?";
                arguments.emplace_back(scope.root);
            } else {
                std::string prefix = scope.relative + "/";
                clauses += "(root = ? AND (path = ? OR substr(path, 1, length(?)) = ?))";
                arguments.insert(arguments.end(), {scope.root, scope.relative, prefix, prefix});
            }
        }
        sql += " AND (" + clauses + ")";
    }
    if (after) {
        sql += " AND (bucket_ts > ? OR (bucket_ts = ? AND id > ?))";
        arguments.insert(arguments.end(), {after->ts, after->ts, after->id});
    }
    sql += " ORDER BY bucket_ts ASC, id ASC LIMIT ?";
    arguments.emplace_back(std::max<int64_t>(limit, 1));
    return {sql, arguments};
}

// Rows a long history holds: many rows in one bucket, nested folders, directory rows, a file
// row at a root itself, texts two roots share ("/r" + "a/b" and "/r/a" + "b"), wildcard and
// non-ASCII names, a flag value outside 0 and 1.
std::vector<ChangeRow> historyRows() {
    std::vector<ChangeRow> rows;
    const char* paths[] = {"", "a", "a/b", "a/b/c.txt", "a/x.txt", "a/b/d.txt", "a_b/e", "a%b/f", "Docs/g",
                           "docs/h", "ü/ö.txt", "top.txt", "b", "deep/er/still/file"};
    for (int64_t bucket = 0; bucket < 12; ++bucket) {
        for (int i = 0; i < 14; ++i) {
            if ((bucket + i) % 3 == 0) continue;
            const bool isDir = i == 1 || i == 2 || i == 12 || (i == 0 && bucket % 2 == 0);
            rows.push_back(change(bucket * 900, "/r", paths[i], isDir, 1 + i, bucket % 2, 0));
            if (i % 4 == 0) rows.push_back(change(bucket * 900, "/r/a", paths[i], i == 0, 1));
        }
        rows.push_back(change(bucket * 900, "/s", "z/" + std::to_string(bucket % 3), false, 1));
    }
    return rows;
}

}  // namespace

TEST_F(ChangeStoreTest, RewrittenAbsolutePathsGiveTheRowsOfTheOldStatement) {
    auto old = [&] {
        std::vector<std::string> paths = database->read([](Connection& db) {
            std::vector<std::string> values;
            for (const Row& row : db.rows(oldAbsolutePathsSQL)) values.push_back(row.get<std::string>(0));
            return values;
        });
        std::sort(paths.begin(), paths.end());
        return paths;
    };
    auto now = [&] {
        std::vector<std::string> paths = store.absolutePaths();
        std::sort(paths.begin(), paths.end());
        return paths;
    };
    EXPECT_TRUE(now().empty());
    store.record(historyRows());
    sql("INSERT INTO changes (bucket_ts, root, path, is_dir) VALUES (99999, '/r', 'odd/flag', 2)");
    ASSERT_GT(old().size(), 12u);
    EXPECT_EQ(now(), old());
    // A directory row and file rows only in one folder, and no directory rows at all.
    sql("DELETE FROM changes WHERE root <> '/s'");
    EXPECT_EQ(now(), old());
    sql("INSERT INTO changes (bucket_ts, root, path, is_dir) VALUES (0, '/t', 'only', 1)");
    EXPECT_EQ(now(), old());
}

TEST_F(ChangeStoreTest, RewrittenPagesGiveTheRowsOfTheOldStatement) {
    store.record(historyRows());
    using Scopes = std::vector<ChangeStore::Scope>;
    const std::vector<std::optional<Scopes>> scopeCases{
        std::nullopt, Scopes{{"/r", ""}}, Scopes{{"/r", "a"}, {"/s", ""}}, Scopes{{"/r/a", "a_b"}, {"/r", "Docs"}}};
    std::vector<std::optional<ChangeStore::PageAfter>> afters{std::nullopt, ChangeStore::PageAfter{-5, 0},
                                                               ChangeStore::PageAfter{99999, 0}};
    for (const ChangeRow& row : store.changes(0, 99999)) afters.push_back(ChangeStore::PageAfter{row.bucketTs, *row.id});
    int compared = 0;
    for (const auto& scopes : scopeCases)
        for (const auto& after : afters)
            for (auto [from, to] : std::vector<std::pair<int64_t, int64_t>>{{0, 99999}, {1800, 6300}, {2700, 2700}})
                for (int64_t limit : {0, 3, 50}) {
                    auto [sqlText, arguments] = oldPageStatement(from, to, scopes, after, limit);
                    const std::vector<ChangeRow> expected = database->read([&](Connection& db) {
                        std::vector<ChangeRow> rows;
                        for (const Row& row : db.rows(sqlText, arguments)) rows.push_back(ChangeRow::fromRow(row));
                        return rows;
                    });
                    compared += expected.empty() ? 0 : 1;
                    ASSERT_EQ(store.page(from, to, scopes, after, limit), expected)
                        << from << " to " << to << " after " << (after ? after->ts : -1) << "/"
                        << (after ? after->id : -1) << " limit " << limit;
                }
    EXPECT_GT(compared, 1000);
}

TEST_F(ChangeStoreTest, ReadersSeekThroughIndexes) {
    store.record(historyRows());
    morrowlake::testing::StatementLog log(*database);
    using Scopes = std::vector<ChangeStore::Scope>;
    store.page(0, 9000, std::nullopt, std::nullopt, 10);
    store.page(0, 9000, std::nullopt, ChangeStore::PageAfter{900, 12}, 10);
    store.page(0, 9000, Scopes{{"/r", "a"}, {"/s", ""}}, ChangeStore::PageAfter{900, 12}, 10);
    store.absolutePaths();
    store.roots();
    store.changes(std::string_view("1970-01-01"));
    store.fingerprintsByDay("1970-01-01", "1970-01-02");
    store.dayKeysWithChanges("1970-01-01", "1970-01-02");
    store.dayKeysWithChanges();
    ASSERT_GE(log.statements().size(), 9u);
    bool sawFolders = false;
    for (const std::string& statement : log.statements()) {
        SCOPED_TRACE(statement);
        const std::vector<std::string> plan = morrowlake::testing::queryPlan(*database, statement);
        EXPECT_EQ(morrowlake::testing::historyScans(plan), std::vector<std::string>{});
        for (const std::string& line : plan) {
            sawFolders = sawFolders || line.find("SEARCH change_paths USING PRIMARY KEY") != std::string::npos;
            if (statement.find("FROM changes WHERE (bucket_ts, id) > (?, ?)") != std::string::npos) {
                EXPECT_EQ(line.find("TEMP B-TREE"), std::string::npos) << line;
            }
        }
    }
    EXPECT_TRUE(sawFolders);
}

namespace {

// The stored paths as the rows before the seal give them: (is_dir, root, folder, path) and the
// number of rows.
constexpr const char* pathsOfTheRowsSQL =
    "SELECT is_dir, root, rtrim(path, replace(path, '/', '')), path, COUNT(*) FROM changes "
    "WHERE bucket_ts < (SELECT until FROM change_paths_sealed) GROUP BY 1, 2, 3, 4 ORDER BY 1, 2, 3, 4";
constexpr const char* storedPathsSQL =
    "SELECT is_dir, root, folder, path, row_count FROM change_paths ORDER BY 1, 2, 3, 4";

int64_t currentBucket() {
    const int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    return now - now % 900;
}

}  // namespace

// Each write keeps the counted paths those of the rows before the seal, and the readers give
// what the statements of the whole table give, rows after the seal included.
TEST_F(ChangeStoreTest, TheStoredPathsFollowEveryWriteOfTheRows) {
    auto table = [&](const char* text) {
        return database->read([&](Connection& db) {
            std::vector<std::tuple<int64_t, std::string, std::string, std::string, int64_t>> rows;
            for (const Row& row : db.rows(text))
                rows.emplace_back(row.get<int64_t>(0), row.get<std::string>(1), row.get<std::string>(2),
                                  row.get<std::string>(3), row.get<int64_t>(4));
            return rows;
        });
    };
    auto texts = [&](const std::string& text) {
        std::vector<std::string> values = database->read([&](Connection& db) {
            std::vector<std::string> found;
            for (const Row& row : db.rows(text)) found.push_back(row.get<std::string>(0));
            return found;
        });
        std::sort(values.begin(), values.end());
        return values;
    };
    auto sorted = [](std::vector<std::string> values) {
        std::sort(values.begin(), values.end());
        return values;
    };
    const int64_t now = currentBucket();
    const std::vector<std::pair<std::string, std::function<void()>>> writes{
        {"rows of a long history", [&] { store.record(historyRows()); }},
        {"rows of the current quarter hour",
         [&] {
             store.record({change(now, "/r", "a/b/c.txt", false, 1), change(now, "/r", "a/b/a.txt", false, 1),
                           change(now, "/r", "fresh", true, 1), change(now, "/new", "only/now", false, 1),
                           change(now, "/new", "only/a", false, 1), change(now - 900, "/r", "a/x.txt", false, 1)});
         }},
        {"an upsert of a file row as a directory", [&] { store.record({change(900, "/s", "z/1", true, 1)}); }},
        {"a folded directory", [&] { store.collapseDirectory("/r", "a/b", 1800); }},
        {"a folded subtree", [&] { store.collapseSubtree("/r", "a", 2700, ChangeFlags::collapsed); }},
        {"a folded directory of the current quarter hour", [&] { store.collapseDirectory("/r", "a/b", now); }},
        {"a flush with folds, rows and a checkpoint",
         [&] {
             store.commit(flushOf({change(3600, "/r", "a/b/c.txt", false, 2), change(99000, "/n", "new/x", false, 1)},
                                  {ChangeCollapse{"/r", "deep/er", 3600, true}}, {{"files", "1"}}));
         }},
        {"a failed flush",
         [&] {
             sql("CREATE TRIGGER fail_checkpoint BEFORE INSERT ON collector_state BEGIN SELECT RAISE(ABORT, 'no'); END");
             EXPECT_THROW(store.commit(flushOf({change(99900, "/f", "gone", false, 1)}, {}, {{"k", "v"}})),
                          DatabaseError);
             sql("DROP TRIGGER fail_checkpoint");
         }},
        {"rows inside an erased range",
         [&] {
             sql("INSERT INTO history_erased (start_ts, end_ts) VALUES (200000, 201000)");
             store.record({change(200700, "/e", "erased", false, 1)});
         }},
        {"moved paths, roots and kinds",
         [&] {
             sql("UPDATE changes SET path = 'moved/' || path WHERE root = '/r' AND bucket_ts = 4500");
             sql("UPDATE changes SET root = '/q' WHERE root = '/r/a' AND bucket_ts < 3000");
             sql("UPDATE changes SET is_dir = 1 - is_dir WHERE root = '/s'");
             sql("UPDATE changes SET here = here + 1");
         }},
        {"rows moved across the seal",
         [&] {
             sql("UPDATE changes SET bucket_ts = ? WHERE root = '/r' AND bucket_ts = 5400", {now - 1800});
             sql("UPDATE changes SET bucket_ts = 6300 WHERE root = '/new' AND path = 'only/a'");
         }},
        {"the seal moved past the current quarter hour",
         [&] { database->write([&](Connection& db) { EXPECT_TRUE(ChangePathsSchema::seal(db, now + 900)); }); }},
        {"rows after the new seal", [&] { store.record({change(now + 900, "/later", "x/y", false, 1)}); }},
        {"rows deleted under paths", [&] { store.deleteChangesUnderPaths({"/r/Docs", "/r/a%b"}, 0); }},
        {"subtrees deleted under absolute paths", [&] { store.deleteChangesUnderAbsolutePaths({"/r/a", "/q"}); }},
        {"old buckets deleted", [&] { store.deleteChanges(int64_t{5400}); }},
        {"a root deleted", [&] { store.deleteChangesForRoot("/s"); }},
        {"everything deleted", [&] { sql("DELETE FROM changes"); }},
    };
    for (const auto& [name, write] : writes) {
        SCOPED_TRACE(name);
        write();
        ASSERT_EQ(table(storedPathsSQL), table(pathsOfTheRowsSQL));
        EXPECT_EQ(sorted(store.absolutePaths()), texts(oldAbsolutePathsSQL));
        EXPECT_EQ(store.roots(), texts("SELECT DISTINCT root FROM changes"));
    }
    EXPECT_TRUE(table(storedPathsSQL).empty());
}
