#include "Core/Places/PlaceAppearance.hpp"

#include <gtest/gtest.h>

#include <unordered_set>

#include "Core/Foundation/AppPaths.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

using RowKind = PlaceAppearance::RowKind;
using Path = std::vector<std::string>;

TEST(PlaceAppearanceTest, KindsFollowTheFirstRuleThatApplies) {
    struct Case {
        const char* name;
        Path path;
        RowKind rowKind;
        PlaceTreeKind tree;
        ChangeFlags flags;
        PlaceKind expected;
    };
    const ChangeFlags none;
    const std::vector<Case> cases = {
        {"cluster in agents is cluster, not agent", {"Claude Code"}, RowKind::cluster, PlaceTreeKind::agents, none, PlaceKind::cluster},
        {"other row kind", {"work", "a.c"}, RowKind::other, PlaceTreeKind::changes, none, PlaceKind::other},
        {"background row kind", {"work"}, RowKind::background, PlaceTreeKind::changes, ChangeFlags::bulkCopy, PlaceKind::background},
        {"bulk copy beats flood", {"work", "src"}, RowKind::place, PlaceTreeKind::changes, ChangeFlags::bulkCopy | ChangeFlags::flood, PlaceKind::bulk},
        {"flood alone", {"work", "src"}, RowKind::place, PlaceTreeKind::changes, ChangeFlags::flood, PlaceKind::burst},
        {"coalesced and collapsed fall through", {"work", "src", "a.c"}, RowKind::place, PlaceTreeKind::changes, ChangeFlags::coalesced | ChangeFlags::collapsed, PlaceKind::file},
        {"path Other with row kind place", {"Other"}, RowKind::place, PlaceTreeKind::attention, none, PlaceKind::other},
        {"Other then more goes to the tree rules", {"Other", "b.txt"}, RowKind::place, PlaceTreeKind::changes, none, PlaceKind::file},
        {"path Background", {"Background"}, RowKind::place, PlaceTreeKind::changes, none, PlaceKind::background},
        {"empty path", {}, RowKind::place, PlaceTreeKind::changes, none, PlaceKind::other},
        {"Hidden in attention", {"Hidden"}, RowKind::place, PlaceTreeKind::attention, none, PlaceKind::hidden},
        {"Hidden of any length in websites", {"Hidden", "x", "y"}, RowKind::place, PlaceTreeKind::websites, none, PlaceKind::hidden},
        {"Hidden in agents", {"Hidden", "x"}, RowKind::nodeOther, PlaceTreeKind::agents, none, PlaceKind::hidden},
        {"hidden is case-sensitive", {"hidden"}, RowKind::place, PlaceTreeKind::agents, none, PlaceKind::agent},
        {"agent", {"Codex", "repo"}, RowKind::place, PlaceTreeKind::agents, none, PlaceKind::agent},
        {"website host", {"github.com"}, RowKind::place, PlaceTreeKind::websites, none, PlaceKind::site},
        {"website page", {"github.com", "Pull requests"}, RowKind::place, PlaceTreeKind::websites, none, PlaceKind::page},
        {"app alone", {"Firefox"}, RowKind::place, PlaceTreeKind::attention, none, PlaceKind::app},
        {"app and host", {"Firefox", "example.com"}, RowKind::place, PlaceTreeKind::attention, none, PlaceKind::site},
        {"app, host and title", {"Firefox", "example.com", "Title"}, RowKind::place, PlaceTreeKind::attention, none, PlaceKind::page},
        {"app and a document with a space", {"Preview", "Report Q3.pdf"}, RowKind::place, PlaceTreeKind::attention, none, PlaceKind::document},
        {"app and a capitalised host", {"Firefox", "Example.com"}, RowKind::place, PlaceTreeKind::attention, none, PlaceKind::document},
        {"changes root", {"work"}, RowKind::place, PlaceTreeKind::changes, none, PlaceKind::folder},
        {"changes file", {"work", "src", "main.rs"}, RowKind::place, PlaceTreeKind::changes, none, PlaceKind::file},
        {"changes dot folder", {"work", "src", ".github"}, RowKind::place, PlaceTreeKind::changes, none, PlaceKind::folder},
        {"changes numbered folder", {"work", "build.2"}, RowKind::place, PlaceTreeKind::changes, none, PlaceKind::folder},
        {"nodeOther is a folder whatever its end", {"work", "main.c"}, RowKind::nodeOther, PlaceTreeKind::changes, none, PlaceKind::folder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PlaceAppearance::kind(c.path, c.rowKind, c.tree, c.flags).rawValue(), c.expected.rawValue());
    }
}

TEST(PlaceAppearanceTest, StoredPlacesAndRolledRowsUseTheSameRule) {
    const DayPlaces::Place place("main.c", {"work", "main.c"}, RowKind::place, 3, 0, 0, 0, "", {}, ChangeFlags::flood, 0);
    EXPECT_EQ(PlaceAppearance::kind(place, PlaceTreeKind::changes), PlaceKind::burst);
    RolledPlaces::Row row;
    row.path = {"work", "main.c"};
    EXPECT_EQ(PlaceAppearance::kind(row, PlaceTreeKind::changes), PlaceKind::file);
    row.kind = RowKind::cluster;
    EXPECT_EQ(PlaceAppearance::kind(row, PlaceTreeKind::changes), PlaceKind::cluster);
}

TEST(PlaceAppearanceTest, FileAndHostTests) {
    struct Case {
        const char* text;
        bool isFile;
        bool isHost;
    };
    const std::vector<Case> cases = {
        {"main.c", true, true},
        {"photo.JPEG", true, false},
        {"archive.7z", true, true},
        {".git", false, true},
        {"Makefile", false, false},
        {"build.2", false, true},
        {"notes.2024", false, true},
        {"a.abcdefghijklm", false, true},  // 13 letters
        {"a.abcdefghijkl", true, true},    // 12 letters
        {"trailing.", false, true},
        {"a.b-c", false, true},
        {"r\u00E9sum\u00E9.caf\u00E9", true, true},
        {"index.html", true, true},
        {"Example.com", true, false},
        {"Read me.txt", true, false},
        {"a/b.c", true, false},
        {"example.com", true, true},
        {"localhost", false, false},
        {"\u00C9cole.fr", true, false},  // É lower-cases to é
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PlaceAppearance::looksLikeFile(c.text), c.isFile);
        EXPECT_EQ(PlaceAppearance::looksLikeHost(c.text), c.isHost);
    }
}

TEST(PlaceAppearanceTest, MemberKindsGoByTree) {
    EXPECT_EQ(PlaceAppearance::memberKind("anything", PlaceTreeKind::attention), PlaceKind::page);
    EXPECT_EQ(PlaceAppearance::memberKind("github.com", PlaceTreeKind::websites), PlaceKind::page);
    EXPECT_EQ(PlaceAppearance::memberKind("repo", PlaceTreeKind::agents), PlaceKind::agent);
    EXPECT_EQ(PlaceAppearance::memberKind("main.c", PlaceTreeKind::changes), PlaceKind::file);
    EXPECT_EQ(PlaceAppearance::memberKind("src", PlaceTreeKind::changes), PlaceKind::folder);
}

TEST(PlaceAppearanceTest, AbsolutePathsComeFromTheRootWithThatLabel) {
    testing::ScopedEnvironment home("HOME", "/home/u");
    EXPECT_EQ(PlaceAppearance::absolutePath({"work"}, {"/srv/other"}), std::nullopt);
    EXPECT_EQ(PlaceAppearance::absolutePath({}, {"~/work/"}), std::nullopt);
    EXPECT_EQ(PlaceAppearance::absolutePath({"work"}, {}), std::nullopt);
    EXPECT_EQ(PlaceAppearance::absolutePath({"work", "src", "a.c"}, {"~/work/"}), "/home/u/work/src/a.c");
    EXPECT_EQ(PlaceAppearance::absolutePath({"work"}, {"/srv/other", "~/work/"}), "/home/u/work");
    // Two roots ending alike are told apart by their longer labels.
    EXPECT_EQ(PlaceAppearance::absolutePath({"b/code", "x"}, {"/a/code", "/b/code"}), "/b/code/x");
}

TEST(PlaceAppearanceTest, KindsKnowTheirRawValuesSymbolsAndLabels) {
    ASSERT_EQ(PlaceKind::allCases().size(), 14u);
    EXPECT_EQ(PlaceKind::allCases().front(), PlaceKind::folder);
    EXPECT_EQ(PlaceKind::allCases().back(), PlaceKind::network);
    std::unordered_set<PlaceKind> seen;
    int named = 0;
    for (PlaceKind kind : PlaceKind::allCases()) {
        EXPECT_EQ(PlaceKind::fromRawValue(kind.rawValue()), kind);
        seen.insert(kind);
        named += kind.isNamed();
        EXPECT_EQ(kind.isExpandable(), kind == PlaceKind::cluster);
    }
    EXPECT_EQ(seen.size(), 14u);
    EXPECT_EQ(named, 9);
    EXPECT_EQ(PlaceKind::fromRawValue("Folder"), std::nullopt);
    EXPECT_EQ(PlaceKind(PlaceKind::cluster).label(), "folders");
    EXPECT_EQ(PlaceKind(PlaceKind::bulk).label(), "copied in bulk");
    EXPECT_EQ(PlaceKind(PlaceKind::other).label(), "folded");
    EXPECT_EQ(PlaceKind(PlaceKind::network).label(), "Wi-Fi network");
    EXPECT_EQ(PlaceKind(PlaceKind::background).symbol(), "arrow.triangle.2.circlepath");
    EXPECT_EQ(PlaceKind(PlaceKind::page).symbol(), "text.page");
}

}  // namespace
}  // namespace morrowlake
