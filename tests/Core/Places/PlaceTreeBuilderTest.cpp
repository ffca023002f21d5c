#include "Core/Places/PlaceTreeBuilder.hpp"

#include <algorithm>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Core/Places/PlaceRollup.hpp"
#include "Platform/Linux/Files/BoundedRead.hpp"
#include "Platform/Linux/Files/DirectoryScan.hpp"

#include "Support/TemporaryDirectory.hpp"

using namespace morrowlake;
using morrowlake::testing::TemporaryDirectory;
using morrowlake::testing::writeFile;

namespace {

using Path = std::vector<std::string>;
using TreeSpan = PlaceTreeBuilder::Span;

constexpr int64_t dayStart = 1'704'067'200;  // a midnight
constexpr int64_t dayEnd = dayStart + 86'400;

int64_t clock(int hour, int minute = 0, int second = 0) { return dayStart + hour * 3600 + minute * 60 + second; }

ChangeRow changeRow(std::string root, std::string path, int64_t here, int64_t away = 0, int64_t agent = 0,
                    ChangeFlags flags = {}, int64_t bucket = dayStart) {
    ChangeRow row;
    row.bucketTs = bucket;
    row.root = std::move(root);
    row.path = std::move(path);
    row.here = here;
    row.away = away;
    row.agent = agent;
    row.flags = flags;
    return row;
}

Event windowEvent(int64_t ts, std::optional<int64_t> lastTs, const std::optional<WindowPayload>& payload,
                  std::string source = "org.example.app") {
    Event event;
    event.ts = ts;
    event.kind = EventKind::window;
    event.source = std::move(source);
    event.lastTs = lastTs;
    if (payload) event.payload = nlohmann::json(*payload).dump();
    return event;
}

WindowPayload window(std::string app, std::string title, std::optional<std::string> document = std::nullopt,
                     std::optional<std::string> url = std::nullopt, std::optional<HiddenReason> hidden = std::nullopt) {
    WindowPayload payload;
    payload.app = std::move(app);
    payload.title = std::move(title);
    payload.document = std::move(document);
    payload.url = std::move(url);
    payload.hidden = hidden;
    return payload;
}

AgentWork agentWork(std::string tool, std::string workdir, int64_t start, std::optional<int64_t> end, int64_t last) {
    AgentWork work;
    work.tool = std::move(tool);
    work.workdir = std::move(workdir);
    work.startTs = start;
    work.endTs = end;
    work.lastTs = last;
    return work;
}

const PlaceTree::Node& nodeAt(const PlaceTree& tree, const Path& path) {
    const PlaceTree::Node* node = tree.node(path);
    if (!node) throw std::runtime_error("no node at the path");
    return *node;
}

std::vector<Path> leafPaths(const PlaceTree& tree) {
    std::vector<Path> paths;
    for (const PlaceTree::Leaf& leaf : tree.leaves()) paths.push_back(leaf.path);
    std::sort(paths.begin(), paths.end());
    return paths;
}

PlaceTree changesOf(const std::vector<ChangeRow>& rows, ProjectBoundaries boundaries = ProjectBoundaries::none(),
                    const std::vector<Event>& legacy = {}, PlacePathMapper mapper = PlacePathMapper::standard()) {
    return PlaceTreeBuilder::changes(rows, legacy, dayStart, dayEnd, RootAvailability::all(), std::move(mapper),
                                     std::move(boundaries), std::make_shared<MountTable>(std::vector<MountTable::Mount>{{"/", "ext4"}}, "/nonexistent"));
}

}  // namespace

TEST(PlaceTreeBuilderTest, SlotsCountQuarterHoursFromTheDayStart) {
    EXPECT_EQ(PlaceTreeBuilder::slotCount(dayStart, dayEnd), 96);
    EXPECT_EQ(PlaceTreeBuilder::slotCount(dayStart, dayStart + 23 * 3600), 92);
    EXPECT_EQ(PlaceTreeBuilder::slotCount(dayStart, dayStart + 25 * 3600), 100);
    EXPECT_EQ(PlaceTreeBuilder::slotCount(dayStart, dayStart + 1), 1);
    EXPECT_EQ(PlaceTreeBuilder::slotCount(dayStart, std::nullopt), 96);
    EXPECT_EQ(PlaceTreeBuilder::slotCount(dayStart, dayStart), 96);

    EXPECT_EQ(PlaceTreeBuilder::slot(clock(23, 45), dayStart, dayEnd), 95);
    EXPECT_EQ(PlaceTreeBuilder::slot(dayEnd, dayStart, dayEnd), std::nullopt);
    EXPECT_EQ(PlaceTreeBuilder::slot(dayStart - 899, dayStart, dayEnd), 0);
    EXPECT_EQ(PlaceTreeBuilder::slot(dayStart - 900, dayStart, dayEnd), std::nullopt);
    EXPECT_EQ(PlaceTreeBuilder::slot(clock(10), std::nullopt, dayEnd), std::nullopt);
    EXPECT_EQ(PlaceTreeBuilder::slot(clock(24, 30), dayStart, dayStart + 25 * 3600), 98);
}

TEST(PlaceTreeBuilderTest, SpreadSplitsAnIntervalAtSlotEdges) {
    EXPECT_EQ(PlaceTreeBuilder::spread(clock(10, 7, 30), clock(10, 22, 30), dayStart, dayEnd), (PlaceTree::Slots{{40, 450}, {41, 450}}));
    EXPECT_EQ(PlaceTreeBuilder::spread(dayStart - 100, dayStart + 100, dayStart, dayEnd), (PlaceTree::Slots{{0, 100}}));
    EXPECT_EQ(PlaceTreeBuilder::spread(dayEnd - 10, dayEnd + 500, dayStart, dayEnd), (PlaceTree::Slots{{95, 10}}));
    EXPECT_TRUE(PlaceTreeBuilder::spread(clock(10), clock(10), dayStart, dayEnd).empty());
    EXPECT_TRUE(PlaceTreeBuilder::spread(clock(10), clock(11), std::nullopt, dayEnd).empty());
    EXPECT_TRUE(PlaceTreeBuilder::spread(dayEnd, dayEnd + 10, dayStart, dayEnd).empty());
    PlaceTree::Slots hours = PlaceTreeBuilder::spread(clock(1), clock(3), dayStart, dayEnd);
    EXPECT_EQ(hours.size(), 8u);
    EXPECT_EQ(hours.begin()->first, 4);
}

TEST(PlaceTreeBuilderTest, ChangeRowsSplitIntoPresentAwayAndAgentWeight) {
    PlaceTree tree = changesOf({
        changeRow("/r", "away-only/f", 0, 4, 0, ChangeFlags::flood),
        changeRow("/r", "agent-away/f", 0, 4, 4, ChangeFlags::flood),
        changeRow("/r", "bulk/f", 40000, 0, 0, ChangeFlags::bulkCopy),
        changeRow("/r", "agent-only/f", 0, 0, 5),
        changeRow("/r", "slotted/f", 9, 0, 0, {}, clock(23, 45)),
    });
    const PlaceTree::Node& awayOnly = nodeAt(tree, {"r", "away-only", "f"});
    EXPECT_EQ(awayOnly.own, PlaceWeight(0, 4, 0, 0));
    EXPECT_DOUBLE_EQ(awayOnly.rank, 0);
    EXPECT_TRUE(awayOnly.flags.isEmpty());

    const PlaceTree::Node& agentAway = nodeAt(tree, {"r", "agent-away", "f"});
    EXPECT_EQ(agentAway.own, PlaceWeight(0, 4, 4, 4));
    EXPECT_DOUBLE_EQ(agentAway.rank, 2);
    EXPECT_EQ(agentAway.flags, ChangeFlags::flood);

    EXPECT_DOUBLE_EQ(nodeAt(tree, {"r", "bulk", "f"}).rank, 100);
    EXPECT_EQ(tree.node({"r", "agent-only"}), nullptr);
    EXPECT_EQ(nodeAt(tree, {"r", "slotted", "f"}).slots, (PlaceTree::Slots{{95, 9}}));
    EXPECT_EQ(nodeAt(tree, {"r", "bulk", "f"}).slots, (PlaceTree::Slots{{0, 40000}}));
}

TEST(PlaceTreeBuilderTest, LegacyFileEventsCountAsPresentChanges) {
    auto fileEvent = [](std::optional<int64_t> samples, std::optional<std::string> key, std::optional<std::string> payload) {
        Event event;
        event.ts = clock(9);
        event.kind = EventKind::file;
        event.source = "files";
        event.samples = samples;
        event.key = std::move(key);
        event.payload = std::move(payload);
        return event;
    };
    const std::string payload = R"({"root":"/r","noisy":false})";
    PlaceTree tree = changesOf({}, ProjectBoundaries::none(),
                               {fileEvent(3, std::string("."), payload), fileEvent(2, std::string("src/a.c"), payload),
                                fileEvent(0, std::string("zero"), payload), fileEvent(std::nullopt, std::string("none"), payload),
                                windowEvent(clock(9), std::nullopt, window("A", "t"))});
    EXPECT_EQ(nodeAt(tree, {"r"}).own, PlaceWeight(3, 0, 0));
    EXPECT_EQ(nodeAt(tree, {"r", "src", "a.c"}).own, PlaceWeight(2, 0, 0));
    EXPECT_EQ(leafPaths(tree).size(), 2u);
    EXPECT_EQ(nodeAt(tree, {"r"}).slots, (PlaceTree::Slots{{36, 5}}));
}

TEST(PlaceTreeBuilderTest, RootsGetUniqueLabelsAndEveryRootLabelIsABoundary) {
    PlaceTree tree = changesOf({changeRow("/a/code", "x.c", 1), changeRow("/b/code/", "y.c", 1), changeRow("/", "etc/hosts", 1)},
                               ProjectBoundaries::fixed({"/etc"}));
    EXPECT_EQ(leafPaths(tree), (std::vector<Path>{{"/", "etc"}, {"a/code", "x.c"}, {"b/code", "y.c"}}));
    EXPECT_TRUE(nodeAt(tree, {"a/code"}).isBoundary);
    EXPECT_TRUE(nodeAt(tree, {"b/code"}).isBoundary);
    EXPECT_TRUE(nodeAt(tree, {"/"}).isBoundary);
    // Below "/" the folder is "/etc", not "//etc", and the unit is cut by components.
    EXPECT_TRUE(nodeAt(tree, {"/", "etc"}).isBoundary);
    EXPECT_FALSE(nodeAt(tree, {"a/code", "x.c"}).isBoundary);
}

TEST(PlaceTreeBuilderTest, AnAgentOnlyOrEmptyDayGivesAnEmptyTree) {
    EXPECT_TRUE(changesOf({}).isEmpty());
    EXPECT_TRUE(changesOf({changeRow("/r", "f", 0, 0, 9)}).isEmpty());
    PlaceTree none = PlaceTreeBuilder::changes({changeRow("/r", "f", 1)}, {}, dayStart, dayEnd, RootAvailability::excluding({"/r"}),
                                               PlacePathMapper::standard(), ProjectBoundaries::none());
    EXPECT_TRUE(none.isEmpty());
}

// A day on disk: nested repositories, a worktree, a generated name, a vanished root.
class PlaceTreeBuilderDiskTest : public ::testing::Test {
protected:
    std::string at(const std::string& relative = "") const {
        return relative.empty() ? folder.path().string() : (folder.path() / relative).string();
    }
    void write(const std::string& relative, const std::string& text = "") const {
        std::filesystem::create_directories((folder.path() / relative).parent_path());
        writeFile(folder.path() / relative, text);
    }
    std::shared_ptr<const MountTable> mounts() const {
        // The test folder as its own mount, so walks without a root stop there.
        return std::make_shared<MountTable>(std::vector<MountTable::Mount>{{"/", "ext4"}, {at(), "ext4"}}, "/nonexistent");
    }
    RootAvailability liveRoots() const {
        RootAvailability::System system;
        // Temporary roots allowed, as in a test data folder.
        system.environment = Environment{{"MORROWLAKE_ALLOW_TEMP_ROOTS", "1"}, {"MORROWLAKE_HOME", at("data")}};
        system.mounts = mounts();
        return RootAvailability::live(system);
    }
    ProjectBoundaries counting() {
        return ProjectBoundaries([this](const std::string& path) {
            ++listings;
            return ProjectBoundaries::readMarkers(path);
        });
    }

    TemporaryDirectory folder;
    int listings = 0;
};

TEST_F(PlaceTreeBuilderDiskTest, ADayOfNestedRepositoriesWorktreesAndGeneratedNames) {
    write("code/app/.git");
    write("code/app/lib/package.json");
    write("code/app/lib/src/x.js");
    write("code/wt/.git", "gitdir: " + at("code/main") + "/.git/worktrees/wt\n");
    write("code/main/.git/HEAD");
    const std::string uuid = "3f2504e0-4f89-41d3-9a66-a1b2c3d4e5f6";
    std::filesystem::create_directories(folder.path() / "data");

    const std::string root = at("code");
    PlaceTree tree = PlaceTreeBuilder::changes(
        {
            changeRow(root, "app/lib/src/x.js", 4),
            changeRow(root, "app/README", 1),
            changeRow(root, "wt/src/y.c", 2),
            changeRow(root, "notes/" + uuid + "/draft.txt", 1),
            changeRow(root, ".claude/worktrees/agent-7/notes/z.md", 1),
            changeRow(at("gone"), "a.txt", 5),
        },
        {}, dayStart, dayEnd, liveRoots(), PlacePathMapper::standard(), counting(), mounts());

    EXPECT_EQ(leafPaths(tree), (std::vector<Path>{{"code", "app"}, {"code", "main"}, {"code", "notes", "draft.txt"},
                                                  {"code", "notes", "z.md"}}));
    EXPECT_EQ(nodeAt(tree, {"code", "app"}).own, PlaceWeight(5, 0, 0));
    EXPECT_EQ(nodeAt(tree, {"code", "main"}).own, PlaceWeight(2, 0, 0));
    EXPECT_EQ(nodeAt(tree, {"code", "notes", "draft.txt"}).own, PlaceWeight(1, 0, 0));
    EXPECT_TRUE(nodeAt(tree, {"code"}).isBoundary);
    EXPECT_TRUE(nodeAt(tree, {"code", "app"}).isBoundary);
    EXPECT_TRUE(nodeAt(tree, {"code", "main"}).isBoundary);
    EXPECT_FALSE(nodeAt(tree, {"code", "notes"}).isBoundary);
    EXPECT_EQ(tree.node({"gone"}), nullptr);
    const int firstListings = listings;
    EXPECT_GT(firstListings, 0);
}

TEST_F(PlaceTreeBuilderDiskTest, ARootThatIsARepositoryTakesEveryRow) {
    write("repo/.git");
    std::filesystem::create_directories(folder.path() / "data");
    PlaceTree tree = PlaceTreeBuilder::changes({changeRow(at("repo"), "a/b.c", 1), changeRow(at("repo"), "c/d/e.c", 2)}, {},
                                               dayStart, dayEnd, liveRoots(), PlacePathMapper::standard(), counting(), mounts());
    EXPECT_EQ(leafPaths(tree), (std::vector<Path>{{"repo"}}));
    EXPECT_EQ(nodeAt(tree, {"repo"}).own, PlaceWeight(3, 0, 0));
}

// A file is never a document package, whatever its name: a folder of spreadsheets rolls up
// as one folder. A folder with such a name still is one, known from its row or its contents.
TEST_F(PlaceTreeBuilderDiskTest, DocumentPackageNamesMakeOnlyFoldersBoundaries) {
    std::vector<ChangeRow> rows;
    for (int i = 0; i < 10; ++i) {
        write("code/sheets/x" + std::to_string(i) + ".numbers");
        rows.push_back(changeRow(at("code"), "sheets/x" + std::to_string(i) + ".numbers", 3));
    }
    write("code/sheets/old/summary.txt");
    rows.push_back(changeRow(at("code"), "sheets/old/summary.txt", 2));
    write("code/talks/Deck.key/slide.xml");
    rows.push_back(changeRow(at("code"), "talks/Deck.key/slide.xml", 4));
    std::filesystem::create_directories(folder.path() / "code/talks/Plan.pages");
    ChangeRow package = changeRow(at("code"), "talks/Plan.pages", 4);
    package.isDir = true;
    rows.push_back(package);
    std::filesystem::create_directories(folder.path() / "data");

    PlaceTree tree = PlaceTreeBuilder::changes(rows, {}, dayStart, dayEnd, liveRoots(), PlacePathMapper::standard(),
                                               counting(), mounts());
    for (int i = 0; i < 10; ++i) {
        const Path file{"code", "sheets", "x" + std::to_string(i) + ".numbers"};
        ASSERT_NE(tree.node(file), nullptr) << file.back();
        EXPECT_FALSE(tree.node(file)->isBoundary) << file.back();
    }
    EXPECT_FALSE(nodeAt(tree, {"code", "sheets"}).isBoundary);
    EXPECT_TRUE(nodeAt(tree, {"code", "talks", "Deck.key"}).isBoundary);
    EXPECT_TRUE(nodeAt(tree, {"code", "talks", "Deck.key"}).isLeaf());
    EXPECT_TRUE(nodeAt(tree, {"code", "talks", "Plan.pages"}).isBoundary);

    // The roll-up names the folder, not single spreadsheets.
    const RolledPlaces rolled = PlaceRollup::roll(tree, PlaceRollup::Configuration::standard, {}, Locale{"en_US"});
    std::string shown;
    bool folderShown = false;
    for (const RolledPlaces::Row& row : rolled.rows) {
        shown += row.label + " (" + std::string(RolledPlaces::Row::caseName(row.kind)) + ")\n";
        folderShown = folderShown || row.path == Path{"code", "sheets"};
        EXPECT_FALSE(row.label.ends_with(".numbers")) << row.label;
    }
    EXPECT_TRUE(folderShown) << shown;
}

// Every node as "path own-here/away [B]" in pre-order: the whole answer of a changes tree.
std::string described(const PlaceTree& tree) {
    std::string text;
    struct Entry {
        const PlaceTree::Node* node;
        std::string path;
    };
    std::vector<Entry> stack{{&tree.root(), ""}};
    while (!stack.empty()) {
        Entry entry = stack.back();
        stack.pop_back();
        text += entry.path + " " + std::to_string(static_cast<int>(entry.node->own.here)) + "/" +
                std::to_string(static_cast<int>(entry.node->own.away)) + (entry.node->isBoundary ? " B" : "") + "\n";
        const std::vector<const PlaceTree::Node*> children = entry.node->orderedChildren();
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back({*it, entry.path + "/" + (*it)->name});
    }
    return text;
}

// Markers at several depths, a worktree, many files per folder and a folder row: the units
// and the tree stay those of a walk that started at every file, while each folder is listed
// at most once, `.git` is read only in folders, and no file is ever opened as a folder.
TEST_F(PlaceTreeBuilderDiskTest, EachFolderIsListedOnceAndNoFileIsOpenedAsAFolder) {
    write("code/alpha/.git");
    write("code/alpha/lib/package.json");
    write("code/beta/x/y/Cargo.toml");
    write("code/wt/.git", "gitdir: " + at("code/alpha") + "/.git/worktrees/wt\n");
    write("code/gamma/Sheet.numbers");
    std::filesystem::create_directories(folder.path() / "data");
    const std::string root = at("code");
    std::vector<ChangeRow> rows;
    auto file = [&](const std::string& relative, int64_t here, int64_t away = 0, int64_t bucket = dayStart) {
        write("code/" + relative);
        rows.push_back(changeRow(root, relative, here, away, 0, {}, bucket));
    };
    for (int i = 0; i < 12; ++i) {
        file("alpha/lib/src/f" + std::to_string(i) + ".c", 1 + i % 3, i % 2, dayStart + 900 * (i % 4));
        file("gamma/deep/er/still/n" + std::to_string(i) + ".txt", 2, 0, dayStart + 900 * (i % 3));
        file("beta/x/y/z/q" + std::to_string(i) + ".rs", 1);
    }
    file("alpha/docs/readme.md", 3);
    file("beta/x/n.txt", 2, 1);
    file("beta/m.txt", 1);
    file("wt/src/k.c", 4);
    file("gamma/Sheet.numbers", 5);
    file("top.txt", 1);
    // The same files again in a later bucket.
    file("alpha/lib/src/f0.c", 2, 0, dayStart + 3600);
    file("beta/m.txt", 1, 0, dayStart + 3600);
    ChangeRow folderRow = changeRow(root, "beta/x", 3);
    folderRow.isDir = true;
    rows.push_back(folderRow);

    std::vector<std::string> probed, read;
    ProjectBoundaries boundaries([&](const std::string& path) {
        probed.push_back(path);
        return ProjectBoundaries::readMarkers(path);
    });
    PlacePathMapper mapper(true, true, WorktreeResolver([&](const std::string& path, size_t limit) {
                               read.push_back(path);
                               return platform::files::readRegularFile(path, limit);
                           }));
    const PlaceTree tree =
        PlaceTreeBuilder::changes(rows, {}, dayStart, dayEnd, liveRoots(), std::move(mapper), std::move(boundaries), mounts());

    // The answer of the walk that probed every file first (56 listings tried, 56 `.git` reads).
    EXPECT_EQ(described(tree),
              " 0/0\n"
              "/code 0/0 B\n"
              "/code/alpha 33/6 B\n"
              "/code/gamma 0/0\n"
              "/code/gamma/deep 0/0\n"
              "/code/gamma/deep/er 0/0\n"
              "/code/gamma/deep/er/still 0/0\n"
              "/code/gamma/deep/er/still/n0.txt 2/0\n"
              "/code/gamma/deep/er/still/n1.txt 2/0\n"
              "/code/gamma/deep/er/still/n10.txt 2/0\n"
              "/code/gamma/deep/er/still/n11.txt 2/0\n"
              "/code/gamma/deep/er/still/n2.txt 2/0\n"
              "/code/gamma/deep/er/still/n3.txt 2/0\n"
              "/code/gamma/deep/er/still/n4.txt 2/0\n"
              "/code/gamma/deep/er/still/n5.txt 2/0\n"
              "/code/gamma/deep/er/still/n6.txt 2/0\n"
              "/code/gamma/deep/er/still/n7.txt 2/0\n"
              "/code/gamma/deep/er/still/n8.txt 2/0\n"
              "/code/gamma/deep/er/still/n9.txt 2/0\n"
              "/code/gamma/Sheet.numbers 5/0\n"
              "/code/beta 0/0\n"
              "/code/beta/x 3/0\n"
              "/code/beta/x/y 12/0 B\n"
              "/code/beta/x/n.txt 2/1\n"
              "/code/beta/m.txt 2/0\n"
              "/code/top.txt 1/0\n");
    for (const std::string& path : probed) EXPECT_FALSE(std::filesystem::is_regular_file(path)) << path;
    for (const std::string& path : read) EXPECT_FALSE(std::filesystem::is_regular_file(std::filesystem::path(path).parent_path())) << path;
    const std::set<std::string> distinctProbed(probed.begin(), probed.end()), distinctRead(read.begin(), read.end());
    EXPECT_EQ(distinctProbed.size(), probed.size());
    EXPECT_EQ(distinctRead.size(), read.size());
    // Listed: the folders from the root down to each row's first boundary, each once; none
    // inside alpha or below beta/x/y.
    std::set<std::string> listedFolders;
    for (const char* relative : {"code", "code/alpha", "code/gamma", "code/gamma/deep", "code/gamma/deep/er",
                                 "code/gamma/deep/er/still", "code/beta", "code/beta/x", "code/beta/x/y"})
        listedFolders.insert(at(relative));
    EXPECT_EQ(distinctProbed, listedFolders);
    // `.git` is read in the folders the rows reach (the worktree's files fold to alpha/src).
    std::set<std::string> folders = listedFolders;
    for (const char* relative : {"code/alpha/lib", "code/alpha/lib/src", "code/alpha/docs", "code/alpha/src", "code/beta/x/y/z"})
        folders.insert(at(relative));
    EXPECT_LE(read.size(), folders.size() + 1);
}

// Every node's weights, ranks, flags, slots and boundary mark in pre-order.
std::string everyField(const PlaceTree& tree) {
    std::string text;
    struct Entry {
        const PlaceTree::Node* node;
        std::string path;
    };
    std::vector<Entry> stack{{&tree.root(), ""}};
    while (!stack.empty()) {
        const Entry entry = stack.back();
        stack.pop_back();
        const PlaceTree::Node& n = *entry.node;
        text += entry.path + " own " + std::to_string(n.own.here) + "/" + std::to_string(n.own.away) + "/" +
                std::to_string(n.own.agent) + " sub " + std::to_string(n.subtree.here) + "/" +
                std::to_string(n.subtree.away) + "/" + std::to_string(n.subtree.agent) + " rank " +
                std::to_string(n.rank) + "/" + std::to_string(n.ownRank) + " flags " +
                std::to_string(n.flags.rawValue) + "/" + std::to_string(n.ownFlags.rawValue) + (n.isBoundary ? " B" : "") +
                " slots";
        for (const auto& [slot, value] : n.slots) text += " " + std::to_string(slot) + ":" + std::to_string(value);
        text += "\n";
        for (auto it = n.children.rbegin(); it != n.children.rend(); ++it) stack.push_back({&it->second, entry.path + "/" + it->first});
    }
    return text;
}

// Files that share a folder take its place from the first of them. Every shape of name and
// folder a row may carry gives the tree of one feed per row, where each file takes the whole
// way (mapping, worktree folding, its own unit walk).
TEST_F(PlaceTreeBuilderDiskTest, FilesThroughTheirFolderGiveTheTreeOfOneWalkPerFile) {
    write("code/repo/.git");
    write("code/repo/inner/package.json");
    write("code/plain/deep/keep.txt");
    write("code/wt/.git", "gitdir: " + at("code/repo") + "/.git/worktrees/wt\n");
    write("code/Deck.key/x");
    std::filesystem::create_directories(folder.path() / "data");
    const std::string root = at("code");
    const std::string uuid = "3f2504e0-4f89-41d3-9a66-a1b2c3d4e5f6";
    const std::vector<std::string> folders{"repo/inner/src", "repo", "plain", "plain/deep", "wt/src", "Deck.key",
                                           "plain/./deep", "plain//deep", "plain/deep/", "notes/" + uuid, "trail ",
                                           ".hidden", "..dots", ""};
    const std::vector<std::string> names{"a.c", "b.c", "Sheet.numbers", "Talk.key", "trailing ", "~tilde", ".env",
                                         "...", uuid + ".tmp", "keep.txt", "x"};
    std::vector<ChangeRow> rows;
    int i = 0;
    for (const std::string& folderText : folders) {
        for (const std::string& name : names) {
            const std::string path = folderText.empty() ? name : folderText + (folderText.ends_with('/') ? "" : "/") + name;
            rows.push_back(changeRow(root, path, 1 + i % 4, i % 3, i % 2, {}, dayStart + 900 * (i % 5)));
            ++i;
        }
    }
    // Some files again in later buckets.
    for (size_t r = 0; r < rows.size(); r += 7) {
        ChangeRow again = rows[r];
        again.bucketTs += 3600;
        rows.push_back(again);
    }
    auto built = [&](const std::vector<ChangeRow>& part) {
        return PlaceTreeBuilder::changes(part, {}, dayStart, dayEnd, liveRoots(), PlacePathMapper::standard(),
                                         ProjectBoundaries(&ProjectBoundaries::readMarkers), mounts());
    };
    PlaceTree perFile(PlaceTreeKind::changes);
    for (const ChangeRow& row : rows) perFile.merge(built({row}));
    EXPECT_EQ(everyField(built(rows)), everyField(perFile));

    // Fed in two parts, the second peeked at first as today's open bucket is, with later files
    // of folders the first part worked out: the peek and the finished tree are the same tree.
    const auto half = rows.begin() + static_cast<std::ptrdiff_t>(rows.size() / 2);
    const std::vector<ChangeRow> first(rows.begin(), half), second(half, rows.end());
    PlaceTreeBuilder::ChangesFeed feed({root}, dayStart, dayEnd, liveRoots(), PlacePathMapper::standard(),
                                       ProjectBoundaries(&ProjectBoundaries::readMarkers), mounts());
    feed.add(first);
    EXPECT_EQ(everyField(feed.peek(second)), everyField(perFile));
    feed.add(second);
    EXPECT_EQ(everyField(feed.finish()), everyField(perFile));
}

// A folder listed in this build, whole and without `.git`, has no `.git` file to open: the
// worktree folding of a new folder whose parent the walks listed lists it first (the unit walk
// would list it next anyway) and reads nothing there. The tree stays that of a plain probe.
TEST_F(PlaceTreeBuilderDiskTest, AFolderListedWithoutGitIsNotOpenedForOne) {
    write("code/pkg/m0/f.c");
    write("code/app/.git/HEAD");
    write("code/wt/.git", "gitdir: " + at("code/main") + "/.git/worktrees/wt\n");
    write("code/wt2/.git", "gitdir: " + at("code/main2") + "/.git/worktrees/wt2\n");
    write("code/lib/package.json");
    std::filesystem::create_directories(folder.path() / "data");
    const std::string root = at("code");
    std::vector<ChangeRow> rows;
    auto file = [&](const std::string& relative, int64_t here) {
        write("code/" + relative);
        rows.push_back(changeRow(root, relative, here));
    };
    constexpr int modules = 9;
    for (int i = 0; i < modules; ++i) file("pkg/m" + std::to_string(i) + "/f.c", 1 + i);
    file("app/x/y.c", 2);
    file("wt/src/k.c", 3);
    file("lib/src/z.c", 4);
    file("pkg/m3/g.c", 5);
    // A file directly in a worktree's folder: its listing sees the `.git`, which is read.
    file("wt2/notes.md", 6);

    struct Build {
        std::string tree;
        int listings = 0;
        std::uint64_t opens = 0;
    };
    auto build = [&](bool lister) {
        Build made;
        auto memo = std::make_shared<BoundaryMemo>();
        ProjectBoundaries boundaries =
            lister ? ProjectBoundaries(ProjectBoundaries::Lister([&](const std::string& path) {
                                           ++made.listings;
                                           return ProjectBoundaries::listMarkers(path);
                                       }),
                                       memo)
                   : ProjectBoundaries(
                         [&](const std::string& path) {
                             ++made.listings;
                             return ProjectBoundaries::readMarkers(path);
                         },
                         memo);
        ProjectUnitResolver units(std::move(boundaries), mounts());
        const std::uint64_t before = platform::files::opensTried();
        made.tree = everyField(PlaceTreeBuilder::changes(rows, {}, dayStart, dayEnd, liveRoots(), PlacePathMapper::standard(), units));
        made.opens = platform::files::opensTried() - before;
        return made;
    };
    const Build probed = build(false), listed = build(true);
    EXPECT_EQ(listed.tree, probed.tree);
    EXPECT_NE(listed.tree.find("/code/main/src"), std::string::npos) << listed.tree;
    EXPECT_NE(listed.tree.find("/code/main2/notes.md"), std::string::npos) << listed.tree;
    EXPECT_EQ(listed.listings, probed.listings);
    // Every module but the first is listed before its `.git` is asked for.
    EXPECT_EQ(probed.opens - listed.opens, std::uint64_t{modules - 1});
}

TEST(PlaceTreeBuilderMarkingTest, TheVisitLimitMarksTheSameChildrenWhateverTheRowOrder) {
    std::vector<ChangeRow> rows;
    std::set<std::string> all;
    for (int i = 0; i < 2500; ++i) {
        const std::string name = "p" + std::to_string(i);
        rows.push_back(changeRow("/r", name + "/f", 1 + i % 7));
        all.insert("/r/" + name);
    }
    auto marked = [&](const std::vector<ChangeRow>& ordered) {
        PlaceTree tree = changesOf(ordered, ProjectBoundaries::fixed(all));
        std::vector<std::string> names;
        for (const PlaceTree::Node* child : nodeAt(tree, {"r"}).orderedChildren())
            names.push_back(child->name + (child->isBoundary ? "+" : "-"));
        return names;
    };
    std::vector<std::string> first = marked(rows);
    std::shuffle(rows.begin(), rows.end(), std::mt19937(7));
    EXPECT_EQ(marked(rows), first);
    // The first 1999 children in rank order are marked, the rest are not.
    ASSERT_EQ(first.size(), 2500u);
    EXPECT_EQ(std::count_if(first.begin(), first.end(), [](const std::string& n) { return n.ends_with('+'); }), 1999);
    EXPECT_TRUE(first[1998].ends_with('+'));
    EXPECT_TRUE(first[1999].ends_with('-'));
}

TEST(PlaceTreeBuilderMarkingTest, MarkingDescendsAtMost24Components) {
    // The only boundary is the folder `level` deep, so it is the unit and the deepest node.
    auto markedAt = [](int level) {
        std::string deep;
        std::string boundary;
        for (int i = 1; i <= level + 3; ++i) {
            deep += "/d" + std::to_string(i);
            if (i == level) boundary = "/r" + deep;
        }
        PlaceTree tree = changesOf({changeRow("/r", deep.substr(1) + "/f", 1)}, ProjectBoundaries::fixed({boundary}), {},
                                   PlacePathMapper::raw());
        Path path{"r"};
        for (int i = 1; i <= level; ++i) path.push_back("d" + std::to_string(i));
        EXPECT_TRUE(tree.node(path) && tree.node(path)->isLeaf()) << level;
        return tree.node(path) && tree.node(path)->isBoundary;
    };
    EXPECT_TRUE(markedAt(23));   // a node of 24 components is still tested
    EXPECT_FALSE(markedAt(24));  // its children are not
}

TEST(PlaceTreeBuilderAttentionTest, ASampleCoversItsPollIntervalInsideTheActiveSpans) {
    const std::vector<Event> events{windowEvent(clock(10), clock(10, 0, 40), window("Editor", "main.c"))};
    PlaceTree tree = PlaceTreeBuilder::attention(events, {{clock(10, 0, 30), clock(11)}}, 20, dayStart, dayEnd, false);
    EXPECT_EQ(nodeAt(tree, {"Editor"}).own, PlaceWeight(30, 0, 0, 0));
    EXPECT_DOUBLE_EQ(nodeAt(tree, {"Editor"}).rank, 30);
    EXPECT_EQ(nodeAt(tree, {"Editor"}).slots, (PlaceTree::Slots{{40, 30}}));
    // No spans, or spans elsewhere: nothing counts.
    EXPECT_TRUE(PlaceTreeBuilder::attention(events, {}, 20, dayStart, dayEnd, false).isEmpty());
    EXPECT_TRUE(PlaceTreeBuilder::attention(events, {{clock(12), clock(13)}}, 20, dayStart, dayEnd, false).isEmpty());
}

TEST(PlaceTreeBuilderAttentionTest, SpansAreClippedInPiecesAndCountOnceWhenTheyOverlap) {
    const std::vector<Event> events{windowEvent(clock(10), clock(10, 10), window("Editor", "t"))};
    // Unsorted, overlapping and touching spans: 10:00-10:04 and 10:06-10:10:20 are present.
    const std::vector<TreeSpan> spans{{clock(10, 6), clock(10, 8)}, {clock(10, 1), clock(10, 4)}, {clock(9), clock(10, 2)},
                                  {clock(10, 8), clock(10, 10, 20)}, {clock(10, 3), clock(10, 3)}};
    PlaceTree tree = PlaceTreeBuilder::attention(events, spans, 20, std::nullopt, std::nullopt, false);
    EXPECT_EQ(nodeAt(tree, {"Editor"}).own, PlaceWeight(240 + 260, 0, 0, 0));
    EXPECT_TRUE(nodeAt(tree, {"Editor"}).slots.empty());
}

TEST(PlaceTreeBuilderAttentionTest, HiddenAndUntitledWindowsGoToHiddenAndNeverToWebsites) {
    const std::vector<TreeSpan> day{{dayStart, dayEnd}};
    const std::vector<Event> events{
        windowEvent(clock(9), std::nullopt, window("Browser", "Bank", std::nullopt, "https://bank.example", HiddenReason::site)),
        windowEvent(clock(10), std::nullopt, window("Browser", "", std::nullopt, "https://example.org")),
        windowEvent(clock(11), std::nullopt, std::nullopt),
        [] {
            Event broken = windowEvent(clock(12), std::nullopt, std::nullopt);
            broken.payload = "{not json";
            return broken;
        }(),
    };
    PlaceTree attention = PlaceTreeBuilder::attention(events, day, 20, dayStart, dayEnd, false);
    EXPECT_EQ(leafPaths(attention), (std::vector<Path>{{"Hidden"}}));
    EXPECT_EQ(nodeAt(attention, {"Hidden"}).own, PlaceWeight(80, 0, 0, 0));
    EXPECT_TRUE(PlaceTreeBuilder::attention(events, day, 20, dayStart, dayEnd, true).isEmpty());
}

TEST(PlaceTreeBuilderAttentionTest, BrowsersCountByNameAndSiteAndEditorsByDocumentProject) {
    TemporaryDirectory folder;
    std::filesystem::create_directories(folder / "r/app/src");
    writeFile(folder / "r/app/.git", "");
    auto mounts = std::make_shared<MountTable>(std::vector<MountTable::Mount>{{"/", "ext4"}, {folder.path().string(), "ext4"}}, "/nonexistent");
    const std::string document = "file://" + (folder / "r/app/src/main.c").string();
    const std::vector<TreeSpan> day{{dayStart, dayEnd}};
    const std::vector<Event> events{
        windowEvent(clock(9), std::nullopt, window("Browser", "PR", std::nullopt, "https://github.com/o/r/pull/1")),
        windowEvent(clock(10), std::nullopt, window("Editor", "main.c", document)),
        windowEvent(clock(11), std::nullopt, window("Editor", "loose", (folder / "r/loose.txt").string())),
        windowEvent(clock(12), std::nullopt, window("", "untitled app", std::string("https://example.org/doc")), "org.example.viewer"),
        windowEvent(clock(13), std::nullopt, window("Terminal", "zsh", std::string("relative/doc"))),
    };
    PlaceTree attention = PlaceTreeBuilder::attention(events, day, 20, dayStart, dayEnd, false, mounts);
    EXPECT_EQ(leafPaths(attention), (std::vector<Path>{{"Browser"}, {"Editor", "app"}, {"Editor", "loose.txt"}, {"Terminal"},
                                                       {"org.example.viewer"}}));
    PlaceTree websites = PlaceTreeBuilder::attention(events, day, 20, dayStart, dayEnd, true, mounts);
    EXPECT_EQ(leafPaths(websites), (std::vector<Path>{{"github.com", "o/r"}}));
    EXPECT_EQ(websites.kind(), PlaceTreeKind::websites);
    EXPECT_EQ(attention.kind(), PlaceTreeKind::attention);
}

TEST(PlaceTreeBuilderAttentionTest, ADocumentInAHomeThatIsARepositoryCountsUnderTheHome) {
    TemporaryDirectory home;
    writeFile(home / ".git", "");
    std::filesystem::create_directories(home / "Documents");
    auto mounts = std::make_shared<MountTable>(std::vector<MountTable::Mount>{{"/", "ext4"}}, home.path().string());
    ProjectUnitResolver units(ProjectBoundaries::live(), mounts);
    EXPECT_EQ(PlaceTreeBuilder::attentionPath(window("Writer", "Letter", (home / "Documents/letter.odt").string()), "w", units),
              (Path{"Writer", home.path().filename().string()}));
}

TEST(PlaceTreeBuilderAttentionTest, BothTreesInOnePassEqualTheirSeparateBuilds) {
    TemporaryDirectory folder;
    std::filesystem::create_directories(folder / "r/app/src");
    writeFile(folder / "r/app/.git", "");
    auto mounts = std::make_shared<MountTable>(std::vector<MountTable::Mount>{{"/", "ext4"}, {folder.path().string(), "ext4"}}, "/nonexistent");
    Event broken = windowEvent(clock(9, 30), std::nullopt, std::nullopt);
    broken.payload = "{not json";
    Event session = windowEvent(clock(9, 40), std::nullopt, window("Editor", "x"));
    session.kind = EventKind::session;
    // Hidden, untitled, unreadable, other kinds, sites, documents, and samples outside the spans.
    const std::vector<Event> events{
        windowEvent(clock(9), clock(9, 5), window("Browser", "Bank", std::nullopt, "https://bank.example", HiddenReason::site)),
        windowEvent(clock(9, 10), std::nullopt, window("Browser", "", std::nullopt, "https://example.org")),
        broken,
        session,
        windowEvent(clock(10), clock(10, 3), window("Browser", "PR", std::nullopt, "https://github.com/o/r/pull/1")),
        windowEvent(clock(10, 20), std::nullopt, window("Editor", "main.c", "file://" + (folder / "r/app/src/main.c").string())),
        windowEvent(clock(11), std::nullopt, window("Editor", "loose", (folder / "r/loose.txt").string())),
        windowEvent(clock(12), std::nullopt, window("", "untitled app", std::string("https://example.org/doc")), "org.example.viewer"),
        windowEvent(clock(13, 0, 50), clock(13, 2), window("Browser", "Docs", std::nullopt, "https://docs.google.com/document/d/x")),
        windowEvent(clock(15), std::nullopt, window("Browser", "Away", std::nullopt, "https://away.example")),
    };
    const std::vector<TreeSpan> spans{{clock(9), clock(12, 30)}, {clock(13, 1), clock(14)}};
    for (const std::optional<int64_t>& start : {std::optional<int64_t>(dayStart), std::optional<int64_t>()}) {
        const std::optional<int64_t> end = start ? std::optional<int64_t>(dayEnd) : std::nullopt;
        const PlaceTreeBuilder::AttentionTrees both = PlaceTreeBuilder::attentionTrees(events, spans, 20, start, end, mounts);
        for (const bool websites : {false, true}) {
            const PlaceTree alone = PlaceTreeBuilder::attention(events, spans, 20, start, end, websites, mounts);
            const PlaceTree& shared = websites ? both.websites : both.attention;
            EXPECT_EQ(shared.kind(), alone.kind());
            ASSERT_EQ(shared.leaves(), alone.leaves()) << websites;
            EXPECT_FALSE(alone.leaves().empty());
            for (const PlaceTree::Leaf& leaf : alone.leaves()) {
                EXPECT_EQ(nodeAt(shared, leaf.path).slots, nodeAt(alone, leaf.path).slots);
                EXPECT_EQ(nodeAt(shared, leaf.path).rank, nodeAt(alone, leaf.path).rank);
            }
            EXPECT_EQ(shared.root().slots, alone.root().slots);
            EXPECT_EQ(shared.root().subtree, alone.root().subtree);
        }
    }
}

TEST(PlaceTreeBuilderAttentionTest, DocumentsOnAFuseMountAreNeverListed) {
    TemporaryDirectory folder;
    std::filesystem::create_directories(folder / "proj");
    writeFile(folder / "proj/.git", "");
    auto mounts = std::make_shared<MountTable>(std::vector<MountTable::Mount>{{"/", "ext4"}, {folder.path().string(), "fuse.sshfs"}},
                                               "/nonexistent");
    int listings = 0;
    ProjectUnitResolver units(ProjectBoundaries([&](const std::string& path) {
                                  ++listings;
                                  return ProjectBoundaries::readMarkers(path);
                              }),
                              mounts);
    EXPECT_EQ(PlaceTreeBuilder::attentionPath(window("Editor", "a", (folder / "proj/a.txt").string()), "e", units),
              (Path{"Editor", "a.txt"}));
    EXPECT_EQ(listings, 0);
}

TEST(PlaceTreeBuilderAgentsTest, IntervalsSplitIntoPresentAndAwaySeconds) {
    const std::vector<TreeSpan> spans{{clock(10, 5), clock(10, 8, 20)}};
    PlaceTree tree = PlaceTreeBuilder::agents({agentWork("claude", "/nonexistent/proj", clock(10), clock(10, 10), clock(10, 10))},
                                              spans, std::nullopt, clock(12), dayStart, dayEnd, PlacePathMapper::standard());
    const PlaceTree::Node& node = nodeAt(tree, {"Claude Code", "proj"});
    EXPECT_EQ(node.own, PlaceWeight(200, 400, 600, 400));
    EXPECT_DOUBLE_EQ(node.rank, 600);
    EXPECT_EQ(node.slots, (PlaceTree::Slots{{40, 600}}));
}

TEST(PlaceTreeBuilderAgentsTest, OpenIntervalsCountHalfAnHourPastTheirLastActivityAtMostUntilNow) {
    auto seconds = [](int64_t now, std::optional<PlaceTreeBuilder::Range> range = std::nullopt) {
        PlaceTree tree = PlaceTreeBuilder::agents({agentWork("codex", "/nonexistent/p", clock(9), std::nullopt, clock(10))}, {}, range,
                                                  now, dayStart, dayEnd, PlacePathMapper::standard());
        const PlaceTree::Node* node = tree.node({"Codex", "p"});
        return node ? node->own.agent : 0.0;
    };
    EXPECT_DOUBLE_EQ(seconds(clock(12)), 5400);
    EXPECT_DOUBLE_EQ(seconds(clock(10, 10)), 4200);
    EXPECT_DOUBLE_EQ(seconds(clock(12), PlaceTreeBuilder::Range{clock(9, 30), clock(10)}), 1800);
    EXPECT_DOUBLE_EQ(seconds(clock(8)), 0);  // ends before it starts: skipped
}

TEST(PlaceTreeBuilderAgentsTest, WorkdirsFoldOntoRepositoriesAndGetUniqueLabels) {
    TemporaryDirectory folder;
    std::filesystem::create_directories(folder / "main/.git");
    std::filesystem::create_directories(folder / "wt");
    writeFile(folder / "wt/.git", "gitdir: " + (folder / "main").string() + "/.git/worktrees/wt\n");
    std::filesystem::create_directories(folder / "other/main");
    auto mounts = std::make_shared<MountTable>(std::vector<MountTable::Mount>{{"/", "ext4"}, {folder.path().string(), "ext4"}}, "/nonexistent");
    const std::vector<AgentWork> work{
        agentWork("claude", (folder / "wt").string(), clock(9), clock(9, 10), clock(9, 10)),
        agentWork("claude", (folder / "main/src").string(), clock(10), clock(10, 5), clock(10, 5)),
        agentWork("claude", (folder / "other/main").string(), clock(11), clock(11, 1), clock(11, 1)),
        agentWork("gemini", "", clock(12), clock(12, 1), clock(12, 1)),
    };
    PlaceTree tree = PlaceTreeBuilder::agents(work, {}, std::nullopt, clock(13), dayStart, dayEnd, PlacePathMapper::standard(), mounts);
    const std::string base = folder.path().filename().string();
    EXPECT_EQ(leafPaths(tree), (std::vector<Path>{{"Claude Code", base + "/main"}, {"Claude Code", "other/main"}, {"gemini", "\u2014"}}));
    EXPECT_DOUBLE_EQ(nodeAt(tree, {"Claude Code", base + "/main"}).own.agent, 900);
    EXPECT_TRUE(PlaceTreeBuilder::agents({}, {}, std::nullopt, clock(13), dayStart, dayEnd, PlacePathMapper::standard()).isEmpty());
}

TEST(PlaceTreeBuilderTest, APathOf2048ComponentsIsBuiltWithoutDeepRecursion) {
    std::string deep;
    for (int i = 0; i < 2048; ++i) deep += (i ? "/" : "") + std::string("d");
    PlaceTree tree = changesOf({changeRow("/nonexistent-root", deep + "/f.c", 2)}, ProjectBoundaries::live());
    ASSERT_EQ(tree.leaves().size(), 1u);
    EXPECT_EQ(tree.leaves()[0].path.size(), 1u + 2048u + 1u);
    EXPECT_EQ(tree.root().subtree, PlaceWeight(2, 0, 0));
}
