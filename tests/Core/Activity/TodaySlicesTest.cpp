#include "Core/Activity/TodaySlices.hpp"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Core/Places/MountTable.hpp"
#include "Support/TemporaryDirectory.hpp"

using namespace morrowlake;
using morrowlake::testing::TemporaryDirectory;
using morrowlake::testing::writeFile;

namespace {

constexpr int64_t slicesTodayStart = 1'704'067'200;

class TodaySlicesTest : public ::testing::Test {
protected:
    TodaySlicesTest() {
        for (const char* marker : {"code/app/.git", "code/lib/inner/package.json"}) {
            std::filesystem::create_directories((folder.path() / marker).parent_path());
            writeFile(folder.path() / marker, "");
        }
        std::filesystem::create_directories(folder.path() / "code/notes/deep");
        std::filesystem::create_directories(folder.path() / "other");
    }
    ChangeRow row(int bucket, std::string path, int64_t here, int64_t away = 0, std::string root = "code",
                  bool isDir = false) const {
        ChangeRow made;
        made.bucketTs = slicesTodayStart + bucket * 900;
        made.root = (folder.path() / root).string();
        made.path = std::move(path);
        made.here = here;
        made.away = away;
        made.isDir = isDir;
        return made;
    }
    ProjectUnitResolver resolver() const {
        return ProjectUnitResolver(ProjectBoundaries(&ProjectBoundaries::readMarkers), mounts);
    }
    std::vector<ActivitySlice> derived(const std::vector<ChangeRow>& rows) const {
        ProjectUnitResolver fresh = resolver();
        return ActivityInvestigation::changeSlices(rows, fresh);
    }

    TemporaryDirectory folder;
    std::shared_ptr<const MountTable> mounts =
        std::make_shared<MountTable>(std::vector<MountTable::Mount>{{"/", "ext4"}}, "/nonexistent");
    BootClock::time_point clock{std::chrono::hours(1)};
};

}  // namespace

// After each change to the day's rows the cut equals one from the rows alone, and only a new
// day or the memo's lifetime starts from nothing.
TEST_F(TodaySlicesTest, EachCutEqualsOneFromTheRows) {
    std::vector<ChangeRow> rows{row(0, "app/src/a.c", 3), row(0, "notes/n.txt", 1, 1), row(1, "lib/inner/x.js", 2),
                                row(2, "app/README", 1), row(2, "notes/deep", 2, 0, "code", true)};
    std::string day = "2024-01-01";
    struct Change {
        const char* name;
        std::function<void()> apply;
        bool incremental;
    };
    const std::vector<Change> changes{
        {"the first cut", [] {}, false},
        {"the same rows", [] {}, true},
        {"the newest bucket grows", [&] { rows.push_back(row(2, "notes/deep/d.md", 4)); }, true},
        {"a new bucket across the boundary", [&] { rows.push_back(row(3, "app/src/b.c", 2, 1)); }, true},
        {"two new buckets, one file again", [&] { rows.push_back(row(5, "lib/y.c", 1)); rows.push_back(row(6, "app/src/a.c", 5)); }, true},
        {"an earlier bucket changed", [&] { rows[1].here += 3; }, true},
        {"a row that counts nothing", [&] { rows.push_back(row(7, "lib/z.c", 0)); }, true},
        {"a purge of an earlier bucket", [&] { rows.erase(rows.begin(), rows.begin() + 2); }, true},
        {"a row of a new root", [&] { rows.push_back(row(8, "z.txt", 1, 0, "other")); }, true},
        {"the memo's lifetime passed, a project appeared", [&] {
             clock += BoundaryMemo::lifetime;
             writeFile(folder.path() / "code/notes/Cargo.toml", "");
             rows.push_back(row(9, "notes/m.txt", 2));
         }, false},
        {"midnight passed", [&] {
             day = "2024-01-02";
             rows = {row(96, "app/src/a.c", 1), row(97, "notes/n.txt", 1)};
         }, false},
    };
    TodaySlices today([this] { return clock; });
    for (const Change& change : changes) {
        change.apply();
        ProjectUnitResolver units = resolver();
        EXPECT_EQ(today.changeSlices(day, rows, units), derived(rows)) << change.name;
        EXPECT_EQ(today.lastWasIncremental(), change.incremental) << change.name;
    }
}

// Rows out of bucket order and no rows cut as the rows alone do.
TEST_F(TodaySlicesTest, RowsOutOfOrderAndNoRows) {
    TodaySlices today([this] { return clock; });
    const std::vector<ChangeRow> rows{row(2, "app/a.c", 1), row(0, "notes/n.txt", 2), row(1, "app/a.c", 4)};
    ProjectUnitResolver units = resolver();
    EXPECT_EQ(today.changeSlices("2024-01-01", rows, units), derived(rows));
    EXPECT_EQ(today.keptFiles(), 2u);
    EXPECT_TRUE(today.changeSlices("2024-01-01", {}, units).empty());
}

// The attributions one cut kept, handed to another TodaySlices (a later process's), are what its
// next cut of that day starts from: only new files are attributed, and the cut equals one from
// the rows. Another day's, or ones past the memo's lifetime, are not handed on.
TEST_F(TodaySlicesTest, HandedOnAttributionsCarryTheNextCutOfTheirDay) {
    std::vector<ChangeRow> rows{row(0, "app/src/a.c", 3), row(1, "lib/inner/x.js", 2),
                                row(1, "notes/deep", 2, 0, "code", true)};
    TodaySlices first([this] { return clock; });
    ProjectUnitResolver units = resolver();
    first.changeSlices("2024-01-01", rows, units);
    EXPECT_TRUE(first.kept("2024-01-02").empty());
    const TodaySlices::Files files = first.kept("2024-01-01");
    ASSERT_EQ(files.size(), 3u);

    rows.push_back(row(2, "app/src/b.c", 1));
    TodaySlices later([this] { return clock; });
    later.restore("2024-01-01", files);
    ProjectUnitResolver fresh = resolver();
    EXPECT_EQ(later.changeSlices("2024-01-01", rows, fresh), derived(rows));
    EXPECT_TRUE(later.lastWasIncremental());
    EXPECT_EQ(later.keptFiles(), 4u);

    // A file handed on is not attributed again: what was handed on is what its slice carries.
    TodaySlices::Files planted = files;
    std::string key;
    ActivityInvestigation::changeKey(rows[0], key);
    ASSERT_TRUE(planted.count(key));
    planted[key].project = "planted";
    TodaySlices another([this] { return clock; });
    another.restore("2024-01-01", planted);
    ProjectUnitResolver third = resolver();
    const std::vector<ActivitySlice> cut = another.changeSlices("2024-01-01", rows, third);
    ASSERT_FALSE(cut.empty());
    EXPECT_EQ(cut.front().project, "planted");
    EXPECT_EQ(cut.back(), derived(rows).back());

    // Another day starts from nothing; handed on, they live a memo's lifetime from then.
    EXPECT_FALSE(another.changeSlices("2024-01-02", rows, third).empty());
    EXPECT_FALSE(another.lastWasIncremental());
    EXPECT_FALSE(later.kept("2024-01-01").empty());
    clock += BoundaryMemo::lifetime;
    EXPECT_TRUE(later.kept("2024-01-01").empty());
}
