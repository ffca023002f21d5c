#include "Core/Activity/DayResult.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Core/Activity/ActivityArchive.hpp"
#include "Core/Activity/ActivityInvestigation.hpp"
#include "Core/Activity/TodaySlices.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Calendar/OpenSpan.hpp"
#include "Core/Places/MountTable.hpp"
#include "Platform/Linux/Files/DirectoryScan.hpp"
#include "Support/RecordingLogSink.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

using Source = ActivitySlice::Source;

class DayResultTest : public ::testing::Test {
protected:
    Calendar calendar = Calendar::inTimeZone("Europe/Berlin");
    ProjectUnitResolver units{ProjectBoundaries::none(),
                              std::make_shared<MountTable>(std::vector<MountTable::Mount>{{"/", "ext4"}}, "/nonexistent")};
    DayPlacesBuilder::Services services = [] {
        DayPlacesBuilder::Services made;
        made.boundaries = [] { return ProjectBoundaries::none(); };
        return made;
    }();

    int64_t at(const char* day, int hour, int minute = 0) const {
        return LocalDay::range(day, calendar)->start + hour * 3600 + minute * 60;
    }
    static Instant instant(int64_t seconds) { return Instant(std::chrono::seconds(seconds)); }

    static Event event(EventKind kind, int64_t ts, const char* key, std::string payload, std::optional<int64_t> last = {}) {
        static int64_t id = 1;
        Event made;
        made.id = id++;
        made.kind = kind;
        made.ts = ts;
        made.source = kind == EventKind::session ? "session" : "wifi";
        made.key = key;
        made.payload = std::move(payload);
        made.lastTs = last;
        return made;
    }
    DayResult build(const char* day, const ActivityPeriodInput::Day& input, const char* today, int64_t now) {
        return DayResult::build(day, input, today, instant(now), units, RootAvailability::all(), calendar, services);
    }
    static std::vector<Source> sources(const std::vector<ActivitySlice>& slices) {
        std::vector<Source> out;
        for (const ActivitySlice& s : slices) out.push_back(s.source);
        return out;
    }
};

// The whole unrolled tree as text: every node's name, weights, rank, flags and boundary mark.
void appendTreeText(const PlaceTree::Node& node, const std::string& indent, std::string& out) {
    out += indent + node.name + " " + std::to_string(node.subtree.here) + "/" + std::to_string(node.subtree.away) + "/" +
           std::to_string(node.own.here) + " r" + std::to_string(node.rank) + (node.isBoundary ? " B" : "") + "\n";
    for (const auto& [name, child] : node.children) appendTreeText(child, indent + "  ", out);
}

std::string treeText(const PlaceTree& tree) {
    std::string out;
    appendTreeText(tree.root(), "", out);
    return out;
}

// A day's changes tree asks the resolver its slices were cut with. Over real folders (a
// repository with a nested package, a boundary below a plain folder, a worktree, a symbolic
// link, a root with a trailing slash, a path outside its root, an excluded root), the record,
// its trees and the slices equal those of separate resolvers.
TEST_F(DayResultTest, AChangesTreeSharingTheSlicesResolverEqualsOneWithItsOwn) {
    morrowlake::testing::TemporaryDirectory folder;
    const std::string code = (folder / "code").string();
    const std::string gone = (folder / "gone").string();
    for (const char* made : {"code/repo/.git/worktrees/wt", "code/repo/lib", "code/repo/src", "code/tools/deep/src",
                             "code/wt/src", "code/plain/a/b", "gone/app"})
        std::filesystem::create_directories(folder / made);
    morrowlake::testing::writeFile(folder / "code/repo/lib/package.json", "{}");
    morrowlake::testing::writeFile(folder / "code/tools/deep/Cargo.toml", "");
    morrowlake::testing::writeFile(folder / "code/wt/.git", "gitdir: " + code + "/repo/.git/worktrees/wt\n");
    morrowlake::testing::writeFile(folder / "gone/app/.git", "");
    std::filesystem::create_directory_symlink(folder / "code/tools", folder / "code/link");
    auto mounts = std::make_shared<MountTable>(std::vector<MountTable::Mount>{{"/", "ext4"}}, "/nonexistent");
    DayPlacesBuilder::Services probing;
    probing.boundaries = [] { return ProjectBoundaries(&ProjectBoundaries::readMarkers); };
    probing.mounts = mounts;
    probing.locale = Locale{"en_US"};
    const RootAvailability roots = RootAvailability::excluding({gone});

    auto row = [](int64_t bucket, std::string root, std::string path, bool isDir = false) {
        ChangeRow made;
        made.bucketTs = bucket;
        made.root = std::move(root);
        made.path = std::move(path);
        made.isDir = isDir;
        made.here = 3;
        made.away = 1;
        return made;
    };
    const struct {
        const char* day;
        const char* today;
        int64_t now;
    } days[] = {
        {"2025-06-02", "2025-06-03", at("2025-06-03", 12)},  // finished
        {"2025-06-03", "2025-06-03", at("2025-06-03", 23)},  // today
    };
    for (const auto& day : days) {
        const int64_t nine = at(day.day, 9), ten = at(day.day, 10);
        ActivityPeriodInput::Day input;
        input.changes = {
            row(nine, code, "repo/src/main.c"),      row(nine, code, "repo/lib/index.js"),
            row(nine, code, "tools/deep/src/m.rs"),  row(nine, code, "tools/readme.md"),
            row(nine, code, "wt/src/a.c"),           row(nine, code, "plain/a/b/f.txt"),
            row(nine, code, "plain/a", true),        row(nine, code + "/", "plain/a/b/g.txt"),
            row(nine, code, "link/deep/src/m.rs"),   row(nine, code, "../outside/x.c"),
            row(nine, gone, "app/x.c"),              row(ten, code, "plain/a/b/f.txt"),
            row(ten, code, "repo/src/main.c"),       row(ten, code, "wt/src/b.c"),
            row(ten, code + "/", "tools/deep/Cargo.toml"),
        };
        ProjectUnitResolver shared(probing.boundaries(), mounts);
        const DayResult result = DayResult::build(day.day, input, day.today, instant(day.now), shared, roots, calendar, probing);

        ProjectUnitResolver own(probing.boundaries(), mounts);
        const std::vector<ActivitySlice> slices = ActivityInvestigation::changeSlices(input.changes, own);
        const ActivityDayRecord::Built alone =
            ActivityDayRecord::buildWithTrees(day.day, input, instant(day.now), roots, calendar, probing);
        ASSERT_TRUE(result.slices && result.trees && alone.trees) << day.day;
        EXPECT_EQ(*result.slices, slices) << day.day;
        EXPECT_EQ(result.record, alone.record) << day.day;
        EXPECT_EQ(treeText(result.trees->changes), treeText(alone.trees->changes)) << day.day;
        // The boundaries are in the tree: a fault in a shared answer would show.
        const std::map<std::string, PlaceTree::Node>& top = alone.trees->changes.root().children;
        ASSERT_EQ(top.size(), 1u) << treeText(alone.trees->changes);
        const std::map<std::string, PlaceTree::Node>& below = top.begin()->second.children;
        for (const char* unit : {"repo", "tools"}) {
            ASSERT_TRUE(below.contains(unit)) << treeText(alone.trees->changes);
        }
        EXPECT_TRUE(below.at("repo").isBoundary && below.at("repo").isLeaf()) << treeText(alone.trees->changes);
        EXPECT_FALSE(below.contains("wt")) << treeText(alone.trees->changes);  // folded onto its repository
        EXPECT_TRUE(below.at("tools").children.at("deep").isBoundary) << treeText(alone.trees->changes);
    }
}

// Today's result counts its changes tree by what the build measured, and a fold keeps the count
// with the tree: both are what a walk of the tree counts.
TEST_F(DayResultTest, TodaysKeptChangesTreeIsCountedAsAWalkCountsIt) {
    auto change = [&](int minute, std::string path) {
        ChangeRow made;
        made.bucketTs = at("2025-06-03", 9, minute) / 900 * 900;
        made.root = "/nonexistent/code";
        made.path = std::move(path);
        made.here = 2;
        return made;
    };
    ActivityPeriodInput::Day input;
    input.events = {event(EventKind::session, at("2025-06-03", 9), "active_start", R"({"reason":"launch"})")};
    for (int n = 0; n < 40; ++n)
        input.changes.push_back(change(n, "pkg" + std::to_string(n % 7) + "/a-rather-long-folder-name/file" + std::to_string(n) + ".c"));
    // What a walk counts of a result's changes tree, walked where it is (a copy would trim it):
    // a result without its count walks the tree.
    auto walk = [](DayResult& result) {
        result.kept.reset();
        const size_t with = result.approximateBytes();
        result.trees->changes = PlaceTree(PlaceTreeKind::changes);
        return with - result.approximateBytes();
    };
    DayResult built = build("2025-06-03", input, "2025-06-03", at("2025-06-03", 9, 50));
    DayResult again = build("2025-06-03", input, "2025-06-03", at("2025-06-03", 9, 50));
    ASSERT_TRUE(built.kept && built.trees && built.slices);
    const size_t count = built.kept->changesTreeBytes;
    EXPECT_GT(count, 1000u);
    EXPECT_EQ(count, walk(again));

    ActivityPeriodInput::Day others = input;
    others.changes.clear();
    const std::vector<DayResult::SliceList> parts = DayResult::splitAtChanges(*built.slices, *built.kept);
    DayResult folded = DayResult::fold("2025-06-03", others, *built.kept, parts[1], std::move(built.trees->changes),
                                       instant(at("2025-06-03", 9, 55)), units, RootAvailability::all(), calendar,
                                       services);
    ASSERT_TRUE(folded.kept && folded.trees);
    EXPECT_EQ(folded.kept->changesTreeBytes, count);
    EXPECT_EQ(walk(folded), count);
}

// A day's slices and changes tree fold worktrees through the slices resolver's reads: the
// build opens no `.git` file the slices alone would not. A folder made a worktree after one
// build is folded by the next, and both equal the record built on its own.
TEST_F(DayResultTest, TheSlicesAndTheChangesTreeReadEachGitFileOnce) {
    morrowlake::testing::TemporaryDirectory folder;
    const std::string code = (folder / "code").string();
    for (const char* made : {"code/repo/.git/worktrees/wt", "code/repo/.git/worktrees/plain", "code/wt/src/deep", "code/plain/a"})
        std::filesystem::create_directories(folder / made);
    morrowlake::testing::writeFile(folder / "code/wt/.git", "gitdir: " + code + "/repo/.git/worktrees/wt\n");
    auto mounts = std::make_shared<MountTable>(std::vector<MountTable::Mount>{{"/", "ext4"}}, "/nonexistent");
    DayPlacesBuilder::Services reading;
    reading.boundaries = [] { return ProjectBoundaries::none(); };
    reading.mounts = mounts;
    reading.locale = Locale{"en_US"};

    ActivityPeriodInput::Day input;
    for (const char* path : {"wt/src/deep/a.c", "wt/src/b.c", "plain/a/c.txt", "plain/d.txt", "wt/src/deep/a.c"}) {
        ChangeRow row;
        row.bucketTs = at("2025-06-02", input.changes.size() < 3 ? 9 : 10);
        row.root = code;
        row.path = path;
        row.here = 2;
        input.changes.push_back(std::move(row));
    }
    auto opensOf = [](const std::function<void()>& work) {
        const std::uint64_t before = platform::files::opensTried();
        work();
        return platform::files::opensTried() - before;
    };
    for (const bool plainIsWorktree : {false, true}) {
        SCOPED_TRACE(plainIsWorktree);
        if (plainIsWorktree)
            morrowlake::testing::writeFile(folder / "code/plain/.git", "gitdir: " + code + "/repo/.git/worktrees/plain\n");
        ProjectUnitResolver alone(ProjectBoundaries::none(), mounts);
        std::vector<ActivitySlice> slices;
        const std::uint64_t slicesOpens = opensOf([&] { slices = ActivityInvestigation::changeSlices(input.changes, alone); });
        ProjectUnitResolver shared(ProjectBoundaries::none(), mounts);
        DayResult result;
        const std::uint64_t buildOpens = opensOf([&] {
            result = DayResult::build("2025-06-02", input, "2025-06-03", instant(at("2025-06-03", 12)), shared,
                                      RootAvailability::all(), calendar, reading);
        });
        EXPECT_GT(slicesOpens, 0u);
        EXPECT_EQ(buildOpens, slicesOpens);

        const ActivityDayRecord::Built own = ActivityDayRecord::buildWithTrees(
            "2025-06-02", input, instant(at("2025-06-03", 12)), RootAvailability::all(), calendar, reading);
        ASSERT_TRUE(result.slices && result.trees && own.trees);
        EXPECT_EQ(*result.slices, slices);
        EXPECT_EQ(result.record, own.record);
        EXPECT_EQ(treeText(result.trees->changes), treeText(own.trees->changes));
        const std::map<std::string, PlaceTree::Node>& top = result.trees->changes.root().children;
        ASSERT_EQ(top.size(), 1u) << treeText(result.trees->changes);
        const std::map<std::string, PlaceTree::Node>& below = top.begin()->second.children;
        EXPECT_FALSE(below.contains("wt")) << treeText(result.trees->changes);
        EXPECT_EQ(below.contains("plain"), !plainIsWorktree) << treeText(result.trees->changes);
        ASSERT_TRUE(below.contains("repo")) << treeText(result.trees->changes);
        EXPECT_EQ(below.at("repo").children.contains("a"), plainIsWorktree) << treeText(result.trees->changes);
        EXPECT_EQ(slices[2].path, plainIsWorktree ? code + "/repo/a" : code + "/plain/a");
    }
}

// Today folded forward tick by tick, each fold from the one before, equals a build from all of
// its rows at that moment: while only the open span's end moves, and as rows arrive, grow,
// change in place and close the span.
TEST_F(DayResultTest, TodayFoldedAtEachTickEqualsItsBuildFromRows) {
    const char* const day = "2025-06-03";
    auto window = [&](int64_t ts, const char* source, std::string payload, int64_t last) {
        Event made = event(EventKind::window, ts, "", std::move(payload), last);
        made.key.reset();
        made.source = source;
        made.samples = 1;
        return made;
    };
    const std::string editor = R"({"app":"Editor","title":"main.c","document":"/nonexistent/code/app/src/main.c"})";
    const std::string browser = R"({"app":"Browser","title":"Docs","url":"https://docs.example.org/guide/start"})";
    ActivityPeriodInput::Day input;
    input.events = {
        event(EventKind::wifi, at(day, 7), "Home", R"({"state":"connected","ssid":"Home"})", at(day, 9)),
        event(EventKind::session, at(day, 8), "active_start", R"({"reason":"launch"})"),
        event(EventKind::session, at(day, 8, 40), "active_end", R"({"reason":"idle"})"),
        event(EventKind::session, at(day, 9), "active_start", R"({"reason":"launch"})"),
    };
    for (int64_t ts = at(day, 8); ts < at(day, 9, 10); ts += 60)
        input.events.push_back(window(ts, (ts / 60) % 3 ? "org.example.Editor" : "org.example.Browser",
                                      (ts / 60) % 3 ? editor : browser, ts + 40));
    input.agents = {AgentWork(1, "codex", "/nonexistent/code/app", "s", at(day, 8, 30), std::nullopt, at(day, 9, 5), 1)};
    ChangeRow row;
    row.bucketTs = at(day, 8, 15);
    row.root = "/nonexistent/code";
    row.path = "app/src/main.c";
    row.here = 3;
    input.changes = {row};
    int64_t now = at(day, 9, 10) + 5;
    input.heartbeat = now - 5;

    DayResult last = build(day, input, day, now);
    ASSERT_TRUE(last.kept && last.slices && last.trees);
    DayResult::SliceList changeSlices = DayResult::splitAtChanges(*last.slices, *last.kept)[1];
    auto beat = [&](int64_t seconds) {
        return [&, seconds] {
            now += seconds;
            input.heartbeat = now - 5;
        };
    };
    struct Tick {
        const char* name;
        std::function<void()> change;
    };
    const Tick ticks[] = {
        {"the end moved within a bucket", beat(30)},
        {"again", beat(30)},
        {"into the next bucket", [&] { now = (now / 900 + 1) * 900 + 10; input.heartbeat = now - 5; }},
        {"the heartbeat left behind past the idle threshold", [&] { now += OpenSpan::staleAfterSeconds + 90; }},
        {"the heartbeat back", beat(30)},
        {"a window row written late, long before the open tail",
         [&] {
             input.events.push_back(window(at(day, 9, 2) + 30, "org.example.Other", browser, at(day, 9, 2) + 50));
             beat(30)();
         }},
        {"a settled window row growing in place up to now",
         [&] {
             for (Event& event : input.events)
                 if (event.kind == EventKind::window && event.ts == at(day, 9, 4)) event.lastTs = now;
             beat(30)();
         }},
        {"an earlier part of the open span cut out by rows written late",
         [&] {
             input.events.push_back(event(EventKind::session, at(day, 9, 3), "active_end", R"({"reason":"idle"})"));
             input.events.push_back(event(EventKind::session, at(day, 9, 6), "active_start", R"({"reason":"launch"})"));
             beat(30)();
         }},
        {"the open agent's last activity moving on", [&] { input.agents.front().lastTs = now; beat(30)(); }},
        {"a closed agent row written late", [&] {
             input.agents.push_back(AgentWork(2, "claude", "/nonexistent/code/lib", "t", at(day, 8, 10), at(day, 8, 50),
                                              at(day, 8, 50), 2));
             beat(30)();
         }},
        {"a new window row in the open bucket",
         [&] {
             input.events.push_back(window(now, "org.example.Editor",
                                           R"({"app":"Editor","title":"util.c","document":"/nonexistent/code/lib/util.c"})",
                                           now + 20));
             beat(30)();
         }},
        {"the newest window row growing in place",
         [&] {
             input.events.back().lastTs = now + 25;
             input.events.back().samples = 2;
             beat(30)();
         }},
        {"a window row's payload changed in place",
         [&] {
             for (Event& event : input.events)
                 if (event.kind == EventKind::window && event.ts == at(day, 9, 1))
                     event.payload = R"({"app":"Editor","title":"","hidden":"private"})";
             beat(30)();
         }},
        {"the same window text under another source",
         [&] {
             input.events.push_back(window(now, "org.example.Other", browser, now + 20));
             beat(30)();
         }},
        {"the agent closing", [&] { input.agents.front().endTs = now; beat(30)(); }},
        {"the span closed by a new row",
         [&] {
             input.events.push_back(event(EventKind::session, now + 10, "active_end", R"({"reason":"idle"})"));
             beat(30)();
         }},
        {"a tick with nothing open", beat(30)},
        {"a span opening again",
         [&] {
             input.events.push_back(event(EventKind::session, now, "active_start", R"({"reason":"launch"})"));
             input.events.push_back(window(now, "org.example.Editor", editor, now + 15));
             beat(30)();
         }},
        {"past midnight", [&] { now = at("2025-06-04", 0) + 40; input.heartbeat = now - 5; }},
    };
    for (const Tick& tick : ticks) {
        SCOPED_TRACE(tick.name);
        tick.change();
        ActivityPeriodInput::Day others = input;
        others.changes.clear();
        DayResult folded = DayResult::fold(day, others, std::move(*last.kept), changeSlices, std::move(last.trees->changes),
                                           instant(now), units, RootAvailability::all(), calendar, services);
        ProjectUnitResolver fresh{ProjectBoundaries::none(),
                                  std::make_shared<MountTable>(std::vector<MountTable::Mount>{{"/", "ext4"}}, "/nonexistent")};
        // Built as a day before today, it is cut without anything kept for a fold.
        const DayResult built = DayResult::build(day, input, "2025-06-05", instant(now), fresh, RootAvailability::all(),
                                                 calendar, services);
        ASSERT_TRUE(folded.kept && folded.trees && built.slices && built.trees && !built.kept);
        ASSERT_EQ(folded.parts.size(), 3u);
        std::vector<ActivitySlice> slices;
        for (const DayResult::SliceList& part : folded.parts) slices.insert(slices.end(), part->begin(), part->end());
        EXPECT_EQ(slices, *built.slices);
        EXPECT_EQ(folded.record, built.record);
        EXPECT_EQ(folded.wifi, built.wifi);
        for (PlaceTreeKind kind : PlaceTreeKind::allCases())
            EXPECT_EQ(treeText((*folded.trees)[kind]), treeText((*built.trees)[kind])) << static_cast<int>(kind.value);
        changeSlices = folded.parts[1];
        last = std::move(folded);
    }
}

// Heavy today's slices are cut beside the two parts of its record. Over real folders (a
// package marker, a worktree, documents in focus, an agent's working folder, a Wi-Fi network),
// as the period store builds it (today's keepers of its changes tree and change slices) and
// without them, the result equals its parts cut and built one after another: the slices as a
// build of a day before today cuts them, the record from its changes part, what it keeps of its
// change rows and where its change slices lie, and a fold from what it kept a tick later.
TEST_F(DayResultTest, AHeavyTodayEqualsItsPartsBuiltInTurn) {
    morrowlake::testing::TemporaryDirectory folder;
    const std::string code = (folder / "code").string();
    for (const char* made : {"code/repo/.git/worktrees/wt", "code/repo/src", "code/lib/deep", "code/wt/src", "code/docs"})
        std::filesystem::create_directories(folder / made);
    morrowlake::testing::writeFile(folder / "code/lib/Cargo.toml", "");
    morrowlake::testing::writeFile(folder / "code/wt/.git", "gitdir: " + code + "/repo/.git/worktrees/wt\n");
    auto mounts = std::make_shared<MountTable>(std::vector<MountTable::Mount>{{"/", "ext4"}}, "/nonexistent");
    DayPlacesBuilder::Services probing;
    probing.boundaries = [] { return ProjectBoundaries(&ProjectBoundaries::readMarkers); };
    probing.mounts = mounts;
    probing.locale = Locale{"en_US"};

    const char* const day = "2025-06-03";
    ActivityPeriodInput::Day input;
    input.events = {
        event(EventKind::wifi, at(day, 7), "Home", R"({"state":"connected","ssid":"Home"})", at(day, 9)),
        event(EventKind::session, at(day, 8), "active_start", R"({"reason":"launch"})"),
        event(EventKind::session, at(day, 12), "active_end", R"({"reason":"idle"})"),
        event(EventKind::session, at(day, 13), "active_start", R"({"reason":"launch"})"),
    };
    const char* documents[] = {"repo/src/main.c", "lib/deep/x.rs", "wt/src/a.c"};
    for (int64_t ts = at(day, 8); ts < at(day, 19); ts += 60) {
        const bool browsing = (ts / 60) % 4 == 0;
        Event window = event(EventKind::window, ts, "",
                             browsing ? R"({"app":"Browser","title":"Docs","url":"https://docs.example.org/guide"})"
                                      : R"({"app":"Editor","title":"t","document":")" + code + "/" +
                                            documents[(ts / 60) % 3] + "\"}",
                             ts + 40);
        window.key.reset();
        window.source = browsing ? "org.example.Browser" : "org.example.Editor";
        window.samples = 1;
        input.events.push_back(std::move(window));
    }
    input.agents = {AgentWork(1, "codex", code + "/wt", "s", at(day, 8, 30), at(day, 10), at(day, 10), 1)};
    const char* folders[] = {"repo/src", "lib/deep", "lib", "wt/src", "docs"};
    for (int n = 0; n < 1200; ++n) {
        ChangeRow row;
        row.bucketTs = (at(day, 8) + n * 30) / 900 * 900;
        row.root = code;
        row.path = std::string(folders[n % 5]) + "/f" + std::to_string(n % 97) + ".txt";
        row.here = 1 + n % 3;
        row.away = n % 2;
        input.changes.push_back(std::move(row));
    }
    const int64_t now = at(day, 19, 30);
    input.heartbeat = now - 5;  // the last span still open
    ActivityPeriodInput::Day later = input;
    later.heartbeat = now + 25;
    ActivityPeriodInput::Day laterOthers = later;
    laterOthers.changes.clear();
    ASSERT_TRUE(ActivityDayRecord::buildsInParts(day, input, instant(now), calendar));

    const struct {
        const char* name;
        bool keepers;
    } cases[] = {{"as the period store builds it", true}, {"without keepers", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DayPlacesBuilder::Services services = probing;
        if (c.keepers) services.today = std::make_shared<TodayChangesKeeper>();
        TodaySlices todaySlices;
        ProjectUnitResolver shared(probing.boundaries(), mounts);
        const DayResult result = DayResult::build(day, input, day, instant(now), shared, RootAvailability::all(), calendar,
                                                  services, c.keepers ? &todaySlices : nullptr);

        ProjectUnitResolver own(probing.boundaries(), mounts);
        const DayResult cut =
            DayResult::build(day, input, "2025-06-05", instant(now), own, RootAvailability::all(), calendar, probing);
        std::optional<DayPlacesBuilder::ChangesBuild> part =
            DayPlacesBuilder::changes(day, input.events, input.changes, instant(now), PlaceRollup::Configuration::standard,
                                      std::nullopt, calendar, RootAvailability::all(), probing);
        ASSERT_TRUE(part);
        const ActivityDayRecord::Built inTurn = ActivityDayRecord::buildWithTrees(
            day, input, ActivityDayRecord::Changes{true, part->changes, DayStatsBuilder::changeTotals(input.changes)},
            std::move(part->tree), instant(now), calendar, probing);
        ASSERT_TRUE(result.slices && result.kept && result.trees && cut.slices && inTurn.trees && inTurn.changes);
        EXPECT_EQ(*result.slices, *cut.slices);
        EXPECT_EQ(result.record, inTurn.record);
        EXPECT_EQ(result.kept->record, *inTurn.changes);
        for (PlaceTreeKind kind : PlaceTreeKind::allCases())
            EXPECT_EQ(treeText((*result.trees)[kind]), treeText((*inTurn.trees)[kind])) << static_cast<int>(kind.value);
        ProjectUnitResolver changesAlone(probing.boundaries(), mounts);
        EXPECT_EQ(*DayResult::splitAtChanges(*result.slices, *result.kept)[1],
                  ActivityInvestigation::changeSlices(input.changes, changesAlone));
        // Every part has something of its own: a fault in any of them would show.
        const std::vector<Source> kinds = sources(*result.slices);
        for (Source source : {Source::focus, Source::agent, Source::changes, Source::presence, Source::wifi})
            EXPECT_NE(std::find(kinds.begin(), kinds.end(), source), kinds.end()) << static_cast<int>(source);
        const std::map<std::string, PlaceTree::Node>& top = result.trees->changes.root().children;
        ASSERT_EQ(top.size(), 1u) << treeText(result.trees->changes);
        const std::map<std::string, PlaceTree::Node>& below = top.begin()->second.children;
        EXPECT_TRUE(below.contains("lib") && below.at("lib").isBoundary) << treeText(result.trees->changes);
        EXPECT_FALSE(below.contains("wt")) << treeText(result.trees->changes);  // folded onto its repository
        EXPECT_FALSE(result.trees->attention.isEmpty());
        EXPECT_FALSE(result.trees->agents.isEmpty());

        const std::vector<DayResult::SliceList> parts = DayResult::splitAtChanges(*result.slices, *result.kept);
        const DayResult folded = DayResult::fold(day, laterOthers, *result.kept, parts[1], result.trees->changes,
                                                 instant(now + 30), shared, RootAvailability::all(), calendar, services);
        ProjectUnitResolver fresh(probing.boundaries(), mounts);
        const DayResult rebuilt =
            DayResult::build(day, later, "2025-06-05", instant(now + 30), fresh, RootAvailability::all(), calendar, probing);
        ASSERT_TRUE(rebuilt.slices);
        ASSERT_EQ(folded.parts.size(), 3u);
        std::vector<ActivitySlice> slices;
        for (const DayResult::SliceList& slicePart : folded.parts) slices.insert(slices.end(), slicePart->begin(), slicePart->end());
        EXPECT_EQ(slices, *rebuilt.slices);
        EXPECT_EQ(folded.record, rebuilt.record);
    }
}

TEST_F(DayResultTest, TodayWithoutRowsHasAnEmptySliceList) {
    const DayResult result = build("2025-06-03", {}, "2025-06-03", at("2025-06-03", 12));
    ASSERT_TRUE(result.slices);
    EXPECT_TRUE(result.slices->empty());
    EXPECT_FALSE(result.record.isLive);
}

TEST_F(DayResultTest, RawDaysGetSourceThenPresenceThenWiFiSlices) {
    ActivityPeriodInput::Day input;
    input.events = {
        event(EventKind::wifi, at("2025-06-02", 20), "Home", R"({"state":"connected","ssid":"Home"})", at("2025-06-03", 13)),
        event(EventKind::wifi, at("2025-06-03", 8), "off", R"({"state":"poweredOff"})", at("2025-06-03", 8, 30)),
        event(EventKind::session, at("2025-06-03", 9), "active_start", R"({"reason":"launch"})"),
        event(EventKind::session, at("2025-06-03", 9, 30), "active_end", R"({"reason":"idle"})"),
        event(EventKind::session, at("2025-06-03", 10), "active_start", R"({"reason":"launch"})"),
        event(EventKind::session, at("2025-06-03", 10, 30), "active_end", R"({"reason":"idle"})"),
    };
    input.agents = {AgentWork(1, "codex", "/w", "s", at("2025-06-03", 9), at("2025-06-03", 9, 10), std::nullopt, 0)};
    const int64_t now = at("2025-06-03", 12);
    const DayResult result = build("2025-06-03", input, "2025-06-03", now);
    ASSERT_TRUE(result.slices);
    EXPECT_EQ(sources(*result.slices), (std::vector<Source>{Source::agent, Source::presence, Source::presence, Source::wifi}));
    const ActivitySlice& wifi = result.slices->back();
    EXPECT_EQ(wifi.app, "Home");
    EXPECT_EQ(wifi.start, at("2025-06-03", 0));
    EXPECT_EQ(wifi.end, now);
    EXPECT_EQ((*result.slices)[1].app, "At your Mac");
    EXPECT_EQ(result.wifi.intervals.size(), 2u);
    EXPECT_TRUE(result.record.isLive);
    EXPECT_TRUE(result.trees);
}

TEST_F(DayResultTest, DaysWithoutRawRowsReadTheirArchive) {
    ActivitySlice stored;
    stored.source = Source::focus;
    stored.start = at("2025-06-01", 9);
    stored.end = at("2025-06-01", 10);
    stored.app = "Editor";
    ActivityPeriodInput::Day archived;
    archived.archive = ActivityArchive::encode({stored});
    archived.summary = DaySummary();
    archived.summary->activeMinutes = 60;

    const DayResult past = build("2025-06-01", archived, "2025-06-03", at("2025-06-03", 12));
    EXPECT_EQ(past.slices, std::vector<ActivitySlice>{stored});
    EXPECT_FALSE(past.record.isLive);
    EXPECT_EQ(past.record.activeMinutes, 60);
    EXPECT_FALSE(past.trees);

    ActivityPeriodInput::Day storedOnly;
    storedOnly.summary = DaySummary();
    const DayResult missing = build("2025-06-01", storedOnly, "2025-06-03", at("2025-06-03", 12));
    EXPECT_FALSE(missing.slices);
    EXPECT_EQ(missing.record.activeMinutes, 0);

    ActivityPeriodInput::Day future;
    future.events.push_back(event(EventKind::session, at("2025-06-05", 9), "active_start", "{}"));
    EXPECT_FALSE(build("2025-06-05", future, "2025-06-03", at("2025-06-03", 12)).slices);
}

TEST_F(DayResultTest, ACorruptArchiveIsLoggedOnceAndCountsAsMissing) {
    testing::ScopedLogRecording recording;
    ActivityPeriodInput::Day input;
    input.archive = R"({"groups":[{"context":{"source":"radio"},"intervals":[]}]})";
    DayResult result;
    ASSERT_NO_THROW(result = build("2025-06-01", input, "2025-06-03", at("2025-06-03", 12)));
    EXPECT_FALSE(result.slices);
    size_t lines = 0;
    for (const std::string& format : recording.sink->formats()) {
        if (format.find("activity archive") != std::string::npos) ++lines;
    }
    EXPECT_EQ(lines, 1u);
}

}  // namespace
}  // namespace morrowlake
