#include "Core/Places/TodayChanges.hpp"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Core/Foundation/AppPaths.hpp"
#include "Core/Settings/FileManager.hpp"
#include "Support/TemporaryDirectory.hpp"

using namespace morrowlake;
using morrowlake::testing::TemporaryDirectory;
using morrowlake::testing::writeFile;

namespace {

constexpr int64_t dayStart = 1'704'067'200;
constexpr int64_t dayEnd = dayStart + 86'400;

// Every node's name, weights, rank, slots, flags and boundary mark, in pre-order.
std::string described(const PlaceTree& tree) {
    std::string text;
    std::vector<std::pair<const PlaceTree::Node*, std::string>> stack{{&tree.root(), ""}};
    while (!stack.empty()) {
        auto [node, path] = stack.back();
        stack.pop_back();
        text += path + " " + std::to_string(node->own.here) + "/" + std::to_string(node->own.away) + "/" +
                std::to_string(node->own.agent) + " r" + std::to_string(node->rank) + " f" +
                std::to_string(node->flags.rawValue) + (node->isBoundary ? " B" : "") + " [";
        for (const auto& [slot, value] : node->slots) text += std::to_string(slot) + ":" + std::to_string(value) + " ";
        text += "]\n";
        const std::vector<const PlaceTree::Node*> children = node->orderedChildren();
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.emplace_back(*it, path + "/" + (*it)->name);
    }
    return text;
}

class TodayChangesTest : public ::testing::Test {
protected:
    TodayChangesTest() {
        for (const char* marker : {"code/app/.git", "code/lib/inner/package.json"}) {
            std::filesystem::create_directories((folder.path() / marker).parent_path());
            writeFile(folder.path() / marker, "");
        }
        std::filesystem::create_directories(folder.path() / "code/notes/deep");
        mounts = std::make_shared<MountTable>(std::vector<MountTable::Mount>{{"/", "ext4"}}, "/nonexistent");
        services.boundaries = [] { return ProjectBoundaries(&ProjectBoundaries::readMarkers); };
        services.mounts = mounts;
    }
    std::string root(const std::string& name = "code") const { return (folder.path() / name).string(); }
    ChangeRow row(int bucket, std::string path, int64_t here, int64_t away = 0, std::string rootName = "code") const {
        ChangeRow made;
        made.bucketTs = dayStart + bucket * 900;
        made.root = root(rootName);
        made.path = std::move(path);
        made.here = here;
        made.away = away;
        made.agent = here % 2;
        return made;
    }
    PlaceTree fullBuild(const std::vector<ChangeRow>& rows) const {
        return PlaceTreeBuilder::changes(rows, {}, dayStart, dayEnd, RootAvailability::all(), services.mapper(),
                                         services.boundaries(), mounts);
    }

    TemporaryDirectory folder;
    std::shared_ptr<const MountTable> mounts;
    TodayChanges::Services services;
    BootClock::time_point clock{std::chrono::hours(1)};
};

}  // namespace

// After each change to the day's rows the kept tree equals a full build, and only the
// changes that leave the folded buckets as they were are folded in.
TEST_F(TodayChangesTest, EachRebuildEqualsAFullBuild) {
    std::vector<ChangeRow> rows{row(0, "app/src/a.c", 3), row(0, "notes/n.txt", 1, 1), row(1, "lib/inner/x.js", 2),
                                row(2, "app/README", 1)};
    struct Change {
        const char* name;
        std::function<void()> apply;
        bool incremental;
    };
    const std::vector<Change> changes{
        {"the first build", [] {}, false},
        {"the same rows", [] {}, true},
        {"the newest bucket grows", [&] { rows.push_back(row(2, "notes/deep/d.md", 4)); }, true},
        {"a new bucket", [&] { rows.push_back(row(3, "app/src/b.c", 2, 1)); }, true},
        {"two new buckets", [&] { rows.push_back(row(5, "lib/y.c", 1)); rows.push_back(row(6, "app/src/a.c", 5)); }, true},
        {"an earlier bucket changed", [&] { rows[1].here += 3; }, false},
        {"a new bucket after the rebuild", [&] { rows.push_back(row(7, "notes/m.txt", 2)); }, true},
        {"a purge of an earlier bucket", [&] { rows.erase(rows.begin(), rows.begin() + 2); }, false},
        {"a row of a new root", [&] { rows.push_back(row(8, "z.txt", 1, 0, "other")); }, false},
        {"a new bucket again", [&] { rows.push_back(row(9, "app/src/c.c", 1)); }, true},
        {"the memo's lifetime passed", [&] { clock += BoundaryMemo::lifetime; rows.push_back(row(10, "lib/z.c", 1)); }, false},
    };
    std::filesystem::create_directories(folder.path() / "other");
    TodayChanges today(dayStart, dayEnd, RootAvailability::all(), services, [this] { return clock; });
    for (const Change& change : changes) {
        change.apply();
        const PlaceTree kept = today.tree(rows);
        EXPECT_EQ(described(kept), described(fullBuild(rows))) << change.name;
        EXPECT_EQ(today.lastWasIncremental(), change.incremental) << change.name;
    }
}

TEST_F(TodayChangesTest, RowsOutOfBucketOrderAndNoRowsBuildInFull) {
    TodayChanges today(dayStart, dayEnd, RootAvailability::all(), services, [this] { return clock; });
    std::vector<ChangeRow> rows{row(2, "app/a.c", 1), row(0, "notes/n.txt", 2)};
    EXPECT_EQ(described(today.tree(rows)), described(fullBuild(rows)));
    EXPECT_FALSE(today.lastWasIncremental());
    EXPECT_EQ(described(today.tree({})), described(fullBuild({})));
    EXPECT_FALSE(today.lastWasIncremental());
}

namespace {

// Folders that exist while the test says so.
struct ListedRoots : FileManager {
    std::set<std::string> paths;
    bool fileExists(const std::string& path) const override { return paths.count(path) != 0; }
};

}  // namespace

// A root that leaves the availability (or comes back) while its rows stay builds in full.
TEST_F(TodayChangesTest, ARootLeavingTheAvailabilityBuildsInFull) {
    ListedRoots files;
    files.paths = {"/home/user/code", "/home/user/other"};
    const RootAvailability roots = RootAvailability::live({&files, Environment{}, std::string("/home/user"), mounts});
    auto at = [&](int bucket, const std::string& rootPath, const std::string& path) {
        ChangeRow made;
        made.bucketTs = dayStart + bucket * 900;
        made.root = rootPath;
        made.path = path;
        made.here = 2;
        return made;
    };
    std::vector<ChangeRow> rows{at(0, "/home/user/code", "a.c"), at(0, "/home/user/other", "b.c"),
                                at(1, "/home/user/code", "c.c")};
    auto full = [&] {
        return PlaceTreeBuilder::changes(rows, {}, dayStart, dayEnd, roots, services.mapper(), services.boundaries(), mounts);
    };
    TodayChanges today(dayStart, dayEnd, roots, services, [this] { return clock; });
    struct Step {
        const char* name;
        std::function<void()> apply;
        bool incremental;
    };
    const std::vector<Step> steps{
        {"the first build", [] {}, false},
        {"a new bucket", [&] { rows.push_back(at(2, "/home/user/code", "d.c")); }, true},
        {"a root gone", [&] { files.paths.erase("/home/user/other"); }, false},
        {"a new bucket without it", [&] { rows.push_back(at(3, "/home/user/other", "e.c")); }, true},
        {"the root back", [&] { files.paths.insert("/home/user/other"); }, false},
    };
    for (const Step& step : steps) {
        step.apply();
        EXPECT_EQ(described(today.tree(rows)), described(full())) << step.name;
        EXPECT_EQ(today.lastWasIncremental(), step.incremental) << step.name;
    }
}
