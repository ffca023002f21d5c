#include "Collectors/Files/ChangeBucketAggregator.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <tuple>

#include "Core/Changes/ChangeStore.hpp"
#include "Support/TemporaryDirectory.hpp"
#include "Support/TestTime.hpp"

using namespace morrowlake;

namespace {

using Aggregator = ChangeBucketAggregator;

constexpr int64_t created = FileChangeFlags::created;
constexpr int64_t modified = FileChangeFlags::modified;
constexpr int64_t renamed = FileChangeFlags::renamed;
constexpr int64_t isDirFlag = FileChangeFlags::isDir;


// (bucket, path, isDir, here, away, agent, flags) of one root.
using Shape = std::tuple<int64_t, std::string, bool, int64_t, int64_t, int64_t, int64_t>;

std::vector<Shape> shapes(const std::vector<ChangeRow>& rows) {
    std::vector<Shape> result;
    for (const ChangeRow& row : rows) {
        result.emplace_back(row.bucketTs, row.path, row.isDir, row.here, row.away, row.agent, row.flags.rawValue);
    }
    return result;
}

class ChangeBucketAggregatorTest : public ::testing::Test {
protected:
    Aggregator aggregator{{"/r"}, 900, 24, 4096, 512};

    // Counts one change to a path below /r (relative), as the collector does.
    ChangeRow add(Aggregator& target, const std::string& relative, double seconds, bool here = true,
                  int64_t flags = modified, bool agent = false, bool isDirectory = false) {
        return target.add("/r", relative, atUnix(seconds), isDirectory, here, agent, 1, FileChangeFlags{flags});
    }
    ChangeRow add(const std::string& relative, double seconds, bool here = true, int64_t flags = modified,
                  bool agent = false, bool isDirectory = false) {
        return add(aggregator, relative, seconds, here, flags, agent, isDirectory);
    }
};

}  // namespace

TEST_F(ChangeBucketAggregatorTest, MapsPathsOntoTheFirstCoveringRoot) {
    morrowlake::testing::ScopedEnvironment home("HOME", "/home/u");
    Aggregator nested({"/a", "/a/b/", "~/w", "/x/src"}, 900, 24, 4096, 512);
    EXPECT_EQ(nested.roots(), (std::vector<std::string>{"/a", "/a/b", "/home/u/w", "/x/src"}));
    struct Case {
        const char* path;
        std::optional<std::pair<std::string, std::string>> expected;
    };
    const Case cases[] = {
        {"/a", std::make_pair("/a", "")},
        {"/a/", std::make_pair("/a", "")},
        {"/a/b/c", std::make_pair("/a", "b/c")},
        {"~/w/n.txt", std::make_pair("/home/u/w", "n.txt")},
        {"/x/src2/f", std::nullopt},
        {"/X/src/f", std::nullopt},
        {"/elsewhere", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(nested.map(c.path), c.expected) << c.path;

    EXPECT_EQ(Aggregator::normalize("/"), "/");
    EXPECT_EQ(Aggregator::normalize("/p///"), "/p");
    EXPECT_EQ(Aggregator::parent("a/b/c"), "a/b");
    EXPECT_EQ(Aggregator::parent("c"), "");
    EXPECT_EQ(nested.bucketStart(atUnix(1799.9)), 900);
    EXPECT_EQ(nested.bucketStart(atUnix(-1)), -900);
}

TEST_F(ChangeBucketAggregatorTest, TheTwentyFifthFileCollapsesItsDirectory) {
    for (int i = 0; i < 24; ++i) add("src/f" + std::to_string(i), 10, i % 2 == 0);
    EXPECT_EQ(aggregator.pendingRowCount(), 24u);
    add("", 11, true, modified, false, true);  // the root's own directory row

    ChangeRow folded = add("src/f24", 12, true, created, true);
    EXPECT_EQ(std::make_tuple(folded.path, folded.isDir, folded.here, folded.away, folded.agent,
                              folded.flags.rawValue),
              std::make_tuple(std::string("src"), true, int64_t{13}, int64_t{12}, int64_t{1},
                              ChangeFlags::collapsedValue));
    // A file counted before now counts on the directory row too; so does a new one.
    add("src/f3", 13, false);
    add("src/new", 14, true);
    // The next bucket starts afresh.
    add("src/f3", 900, true);

    Aggregator::Drained drained = aggregator.drain();
    EXPECT_EQ(shapes(drained.rows), (std::vector<Shape>{{0, "", true, 1, 0, 0, 0},
                                                        {0, "src", true, 14, 13, 1, 1},
                                                        {900, "src/f3", false, 1, 0, 0, 0}}));
    EXPECT_EQ(drained.collapses, (std::vector<ChangeCollapse>{{"/r", "src", 0, false}}));

    // The collapse holds across drains for the rest of the bucket, but is ordered only once.
    add("src/f1", 20);
    drained = aggregator.drain();
    EXPECT_EQ(shapes(drained.rows), (std::vector<Shape>{{0, "src", true, 1, 0, 0, 1}}));
    EXPECT_TRUE(drained.collapses.empty());
    EXPECT_TRUE(aggregator.drain().rows.empty());
}

TEST_F(ChangeBucketAggregatorTest, OneFileTwiceIsOneRowAndSubfoldersKeepTheirRows) {
    add("a/x", 1, true);
    add("a/x", 2, false);
    add("a/b/y", 3, true, modified, true);
    EXPECT_EQ(shapes(aggregator.drain().rows),
              (std::vector<Shape>{{0, "a/b/y", false, 1, 0, 1, 0}, {0, "a/x", false, 1, 1, 0, 0}}));
}

TEST_F(ChangeBucketAggregatorTest, PastTheDistinctPathBudgetEveryFileCollapsesItsDirectory) {
    Aggregator small({"/r"}, 900, 24, 3, 512);
    add(small, "a/1", 1);
    add(small, "b/1", 1);
    add(small, "c/1", 1);
    // Budget spent: even a file seen before folds into its directory.
    EXPECT_EQ(add(small, "a/1", 2).path, "a");
    EXPECT_EQ(add(small, "d/1", 2).path, "d");
    Aggregator::Drained drained = small.drain();
    EXPECT_EQ(shapes(drained.rows), (std::vector<Shape>{{0, "a", true, 2, 0, 0, 1},
                                                        {0, "b/1", false, 1, 0, 0, 0},
                                                        {0, "c/1", false, 1, 0, 0, 0},
                                                        {0, "d", true, 1, 0, 0, 1}}));
    EXPECT_EQ(drained.collapses,
              (std::vector<ChangeCollapse>{{"/r", "a", 0, false}, {"/r", "d", 0, false}}));
}

TEST_F(ChangeBucketAggregatorTest, BucketsTurnIntoSummariesForTheirThreeReasons) {
    // Too many collapsed directories: the change that makes one collapse too many.
    Aggregator collapses({"/r"}, 900, 1, 4096, 2);
    for (const char* path : {"a/1", "a/2", "b/1", "b/2", "c/1"}) add(collapses, path, 1);
    ChangeRow summary = add(collapses, "c/2", 1);
    EXPECT_EQ(std::make_tuple(summary.path, summary.isDir, summary.here), std::make_tuple(std::string("c"), true, int64_t{1}));
    EXPECT_EQ(collapses.summaries().at({"/r", 0}).flags, ChangeFlags::collapsed);
    EXPECT_EQ(collapses.summaries().at({"/r", 0}).events, 1);

    // Lost events: a summary even when the root is calm.
    Aggregator dropped({"/r"}, 900, 24, 4096, 512);
    add(dropped, "a/x", 1);
    add(dropped, "q", 2, false, FileChangeFlags::mustScanSubDirs | isDirFlag);
    EXPECT_FALSE(dropped.isFlooding("/r"));
    EXPECT_EQ(dropped.summaries().at({"/r", 0}).flags, ChangeFlags::flood | ChangeFlags::coalesced);

    // A flood: the 1001st change within 60 s, and every later bucket while it lasts.
    Aggregator flooded({"/r"}, 900, 24, 4096, 512);
    for (int i = 0; i < 1000; ++i) add(flooded, "a/f" + std::to_string(i % 20), 850 + i % 50);
    EXPECT_TRUE(flooded.summaries().empty());
    add(flooded, "a/g", 899);
    EXPECT_TRUE(flooded.isFlooding("/r/"));
    EXPECT_EQ(flooded.summaries().at({"/r", 0}).flags, ChangeFlags::flood);
    add(flooded, "b/h", 901);
    EXPECT_EQ(flooded.summaries().at({"/r", 900}).flags, ChangeFlags::flood);
    EXPECT_EQ(flooded.summaries().at({"/r", 900}).ancestor, "b");
}

TEST_F(ChangeBucketAggregatorTest, SummaryAnchorsCoverEverythingTheySaw) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, int64_t>> changes;  // relative path, flags
        std::string anchor;
    };
    const int64_t lost = FileChangeFlags::kernelDropped;
    const std::vector<Case> cases = {
        {"two subfolders", {{"a/b/x", lost}, {"a/c/y", modified}}, "a"},
        {"then a root file", {{"a/b/x", lost}, {"a/c/y", modified}, {"z", modified}}, ""},
        {"a directory change", {{"a/b", lost | isDirFlag}}, "a/b"},
        {"a single file", {{"a/b/x", lost}}, "a/b"},
        {"a file below the anchor", {{"a/b/x", lost}, {"a/b/c/d", modified}}, "a/b"},
        {"a look-alike folder", {{"src/x", lost}, {"src2/y", modified}}, ""},
    };
    for (const Case& c : cases) {
        Aggregator summarised({"/r"}, 900, 24, 4096, 512);
        for (const auto& [path, flags] : c.changes) add(summarised, path, 5, true, flags);
        EXPECT_EQ(summarised.summaries().at({"/r", 0}).ancestor, c.anchor) << c.name;
    }
}

TEST_F(ChangeBucketAggregatorTest, BulkCopyNeedsNineTenthsArrivalsAndNoEdit) {
    struct Case {
        int arrivals;
        int edits;
        bool bulk;
    };
    const Case cases[] = {{90, 0, true}, {89, 0, false}, {90, 1, false}, {99, 0, true}};
    for (const Case& c : cases) {
        Aggregator summarised({"/r"}, 900, 24, 4096, 512);
        add(summarised, "a/start", 1, true, FileChangeFlags::userDropped);
        for (int i = 0; i < 99; ++i) {
            int64_t flags = i < c.arrivals ? (i % 2 ? created : renamed)
                            : i < c.arrivals + c.edits ? modified
                                                       : FileChangeFlags::removed;
            add(summarised, "a/f" + std::to_string(i), 2, true, flags);
        }
        ChangeRow row = summarised.drain().rows.back();
        EXPECT_EQ(row.flags.contains(ChangeFlags::bulkCopy), c.bulk) << c.arrivals << " " << c.edits;
        EXPECT_TRUE(row.flags.contains(ChangeFlags::collapsed | ChangeFlags::coalesced | ChangeFlags::flood));
    }
}

TEST_F(ChangeBucketAggregatorTest, DrainsAbsorbRowsUnderTheAnchorAndOrderDeepFoldsOnce) {
    add("a/b/x", 1, true);
    add("a/c/y", 2, false, modified, true);
    add("other/z", 3, true);
    add("a/b/x", 900, true);  // another bucket
    ChangeBucketAggregator::Drained first = aggregator.drain();
    EXPECT_EQ(first.rows.size(), 4u);

    add("a/b/x", 10, true);
    add("a/b/w", 11, false, FileChangeFlags::kernelDropped);  // summary anchored at a/b
    add("a/b/v", 12, true);
    add("a/b/x", 910, true);
    Aggregator::Drained second = aggregator.drain();
    EXPECT_EQ(shapes(second.rows), (std::vector<Shape>{{0, "a/b", true, 2, 1, 0, 7},
                                                       {900, "a/b/x", false, 1, 0, 0, 0}}));
    EXPECT_EQ(second.collapses, (std::vector<ChangeCollapse>{{"/r", "a/b", 0, true}}));
    EXPECT_FALSE(aggregator.hasUndrainedCounts());
    EXPECT_EQ(aggregator.pendingRowCount(), 1u);

    // Nothing new: a zero row and no new order. A change elsewhere widens the anchor.
    Aggregator::Drained quiet = aggregator.drain();
    EXPECT_EQ(shapes(quiet.rows), (std::vector<Shape>{{0, "a/b", true, 0, 0, 0, 7}}));
    EXPECT_TRUE(quiet.collapses.empty());
    add("a/c/y", 13, true);
    EXPECT_TRUE(aggregator.hasUndrainedCounts());
    Aggregator::Drained widened = aggregator.drain();
    EXPECT_EQ(shapes(widened.rows), (std::vector<Shape>{{0, "a", true, 1, 0, 0, 7}}));
    EXPECT_EQ(widened.collapses, (std::vector<ChangeCollapse>{{"/r", "a", 0, true}}));
}

TEST_F(ChangeBucketAggregatorTest, ExpireKeepsTheBucketOfBeforeAndLater) {
    const double tenFortyFive = 36 * 900;  // 09:00 + 45 min, in buckets since 1970
    add(aggregator, "a/x", tenFortyFive - 1, true, FileChangeFlags::mustScanSubDirs);
    add(aggregator, "b/x", tenFortyFive + 1, true, FileChangeFlags::mustScanSubDirs);
    aggregator.drain();
    aggregator.expire(atUnix(tenFortyFive + 300), atUnix(tenFortyFive + 2100));
    EXPECT_EQ(aggregator.summaries().size(), 1u);
    EXPECT_TRUE(aggregator.summaries().contains({"/r", static_cast<int64_t>(tenFortyFive)}));

    Aggregator empty({"/r"}, 900, 24, 4096, 512);
    Aggregator::Drained drained = empty.drain();
    EXPECT_TRUE(drained.rows.empty());
    EXPECT_TRUE(drained.collapses.empty());
    EXPECT_EQ(empty.retainedPathCount(), 0u);
}

TEST_F(ChangeBucketAggregatorTest, ExpireTicksGuardsSoAQuietFloodEnds) {
    for (int i = 0; i < 1001; ++i) add("a/f", 100);
    ASSERT_TRUE(aggregator.isFlooding("/r"));
    aggregator.drain();
    aggregator.expire(atUnix(100), atUnix(200));
    EXPECT_TRUE(aggregator.isFlooding("/r"));
    aggregator.expire(atUnix(100), atUnix(280));  // calm since 160, the last event's second + 60
    EXPECT_FALSE(aggregator.isFlooding("/r"));
}

TEST_F(ChangeBucketAggregatorTest, RelabelMovesHereCountsNotedSinceTheDeparture) {
    add("a/x", 36005, true);  // 10:00:05
    add("a/x", 36005, true);
    add("a/y", 36006, true);
    add("a/x", 36006, true);
    add("a/z", 36007, false);
    EXPECT_EQ(aggregator.hereLedger().size(), 3u);
    EXPECT_EQ(aggregator.hereLedger().front().count, 2);

    EXPECT_EQ(aggregator.relabel(atUnix(36006.9)), 2);
    EXPECT_EQ(aggregator.hereLedger().size(), 1u);
    EXPECT_EQ(aggregator.relabel(atUnix(36006)), 0);
    EXPECT_EQ(aggregator.relabel(atUnix(36005)), 2);
    EXPECT_EQ(shapes(aggregator.drain().rows),
              (std::vector<Shape>{{36000, "a/x", false, 0, 3, 0, 0}, {36000, "a/y", false, 0, 1, 0, 0},
                                  {36000, "a/z", false, 0, 1, 0, 0}}));
    EXPECT_EQ(aggregator.relabel(atUnix(0)), 0);
}

TEST_F(ChangeBucketAggregatorTest, RelabelFollowsFoldsIntoDirectoriesAndSummaries) {
    Aggregator small({"/r"}, 900, 2, 4096, 512);
    add(small, "a/1", 10, true, modified, true);
    add(small, "a/2", 10, true);
    add(small, "a/3", 11, true);  // folds a/1 and a/2 into a
    add(small, "b/1", 12, true);
    add(small, "c/1", 13, false, FileChangeFlags::userDropped);  // summary absorbs nothing yet
    add(small, "c/2", 14, true);
    EXPECT_EQ(small.relabel(atUnix(10)), 5);
    Aggregator::Drained drained = small.drain();
    // b/1 lies outside the summary's anchor c and keeps its row.
    EXPECT_EQ(shapes(drained.rows), (std::vector<Shape>{{0, "a", true, 0, 3, 1, 1},
                                                        {0, "b/1", false, 0, 1, 0, 0},
                                                        {0, "c", true, 0, 2, 0, 7}}));
}

TEST_F(ChangeBucketAggregatorTest, TheLedgerStopsAtItsLimit) {
    Aggregator wide({"/r"}, 900, 24, 100000, 512);
    for (int i = 0; i < 4100; ++i) add(wide, "d" + std::to_string(i % 200) + "/f" + std::to_string(i), 50 + i / 10);
    EXPECT_EQ(wide.hereLedger().size(), 4096u);
    EXPECT_EQ(wide.relabel(atUnix(0)), 4096);
    int64_t stillHere = 0;
    for (const ChangeRow& row : wide.drain().rows) stillHere += row.here;
    EXPECT_EQ(stillHere, 4);
}

// The aggregator's drains committed by the store, flush after flush, as the collector runs them.
TEST_F(ChangeBucketAggregatorTest, TwoFlushesThroughTheStoreFoldWhatWasStoredBefore) {
    std::shared_ptr<Database> database = Database::openInMemory();
    ChangeStore store(database, Calendar::inTimeZone("UTC"));
    auto flush = [&] {
        Aggregator::Drained drained = aggregator.drain();
        ChangeFlush batch;
        batch.rows = std::move(drained.rows);
        batch.collapses = std::move(drained.collapses);
        store.commit(batch);
        EXPECT_FALSE(aggregator.hasUndrainedCounts());
    };
    auto storedShapes = [&] { return shapes(store.changes(0, std::numeric_limits<int64_t>::max())); };

    struct Step {
        const char* name;
        std::vector<std::tuple<std::string, double, bool, int64_t>> changes;  // path, time, here, flags
        std::vector<Shape> stored;
    };
    std::vector<std::tuple<std::string, double, bool, int64_t>> twentyFour;
    for (int i = 0; i < 24; ++i) twentyFour.emplace_back("src/f" + std::to_string(i), 10, i < 20, modified);
    const std::vector<Step> steps = {
        {"24 files keep their rows", twentyFour, {}},
        {"the 25th folds the stored rows",
         {{"src/f24", 20, true, created}, {"docs/a", 21, true, modified}},
         {{0, "docs/a", false, 1, 0, 0, 0}, {0, "src", true, 21, 4, 0, 1}}},
        {"a summary absorbs stored and pending rows",
         {{"docs/b", 30, true, modified}, {"x", 31, false, FileChangeFlags::kernelDropped}},
         {{0, "", true, 23, 5, 0, 7}}},
        {"an unchanged anchor adds on top", {{"docs/c", 40, true, modified}}, {{0, "", true, 24, 5, 0, 7}}},
    };
    for (const Step& step : steps) {
        for (const auto& [path, seconds, here, flags] : step.changes) add(path, seconds, here, flags);
        flush();
        if (!step.stored.empty()) {
            EXPECT_EQ(storedShapes(), step.stored) << step.name;
        } else {
            EXPECT_EQ(store.count(), 24) << step.name;
        }
    }
}
