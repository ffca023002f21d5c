#include "Core/Activity/TrackerEntry.hpp"

#include <gtest/gtest.h>

#include <unordered_set>

namespace morrowlake {
namespace {

using Kind = TrackerEntry::Kind;
using Source = ActivitySlice::Source;

ActivitySlice slice(Source source, std::string app = "", std::string bundleID = "", std::string website = "",
                    std::string path = "", std::string project = "", std::optional<std::string> unit = std::nullopt) {
    ActivitySlice made;
    made.source = source;
    made.start = 100;
    made.end = 200;
    made.app = std::move(app);
    made.bundleID = std::move(bundleID);
    made.website = std::move(website);
    made.path = std::move(path);
    made.project = std::move(project);
    made.unit = std::move(unit);
    return made;
}

ActivitySlice site(std::string website) { return slice(Source::focus, "Browser", "org.browser", std::move(website)); }
ActivitySlice folder(std::string path, Source source = Source::changes) {
    return slice(source, "", "", "", std::move(path));
}

struct MatchCase {
    const char* name;
    TrackerEntry entry;
    ActivitySlice slice;
    bool matches;
};

TEST(TrackerEntryTest, MatchingFollowsTheRuleOfEachKind) {
    const std::string nfdCafe = "Cafe\xCC\x81";   // "Café" with a combining accent
    const std::string nfcCafe = "Caf\xC3\xA9";     // "Café" composed
    const std::vector<MatchCase> cases{
        {"app by bundle id", {Kind::app, "com.example.editor", ""}, slice(Source::focus, "Editor", "com.example.editor"), true},
        {"app by name", {Kind::app, "Editor", ""}, slice(Source::focus, "Editor", "com.example.editor"), true},
        {"app not on a microphone slice", {Kind::app, "Editor", ""}, slice(Source::microphone, "Editor", "com.example.editor"), false},
        {"app not on a camera slice", {Kind::app, "Editor", ""}, slice(Source::camera, "Editor"), false},
        {"app not on an awake slice", {Kind::app, "Editor", ""}, slice(Source::awake, "Editor"), false},
        {"app name is case-sensitive", {Kind::app, "editor", ""}, slice(Source::focus, "Editor"), false},
        {"microphone by name", {Kind::microphone, "Editor", ""}, slice(Source::microphone, "Editor"), true},
        {"microphone not on focus", {Kind::microphone, "Editor", ""}, slice(Source::focus, "Editor"), false},
        {"camera by id", {Kind::camera, "com.meet", ""}, slice(Source::camera, "Meet", "com.meet"), true},
        {"awake by id", {Kind::awake, "com.player", ""}, slice(Source::awake, "Player", "com.player"), true},
        {"website equal", {Kind::website, "b.c", ""}, site("b.c"), true},
        {"website subdomain", {Kind::website, "b.c", ""}, site("a.b.c"), true},
        {"website deep subdomain", {Kind::website, "b.c", ""}, site("x.y.b.c"), true},
        {"website not a bare suffix", {Kind::website, "b.c", ""}, site("ab.c"), false},
        {"website top-level label", {Kind::website, "c", ""}, site("x.y.c"), true},
        {"website on any source", {Kind::website, "b.c", ""}, slice(Source::changes, "", "", "b.c"), true},
        {"website empty entry matches an empty website", {Kind::website, "", ""}, slice(Source::focus, "Editor"), true},
        {"website empty entry against a site", {Kind::website, "", ""}, site("b.c"), false},
        {"folder equal", {Kind::folder, "/a/src", ""}, folder("/a/src"), true},
        {"folder below", {Kind::folder, "/a/src", ""}, folder("/a/src/app/x"), true},
        {"folder sibling with the same start", {Kind::folder, "/a/src", ""}, folder("/a/src2"), false},
        {"folder root matches any absolute path", {Kind::folder, "/", ""}, folder("/a"), true},
        {"folder root matches itself", {Kind::folder, "/", ""}, folder("/"), true},
        {"folder root not a relative path", {Kind::folder, "/", ""}, folder("a/b"), false},
        {"folder empty entry matches an absolute path", {Kind::folder, "", ""}, folder("/a"), true},
        {"folder empty entry matches an empty path", {Kind::folder, "", ""}, slice(Source::focus, "Editor"), true},
        {"folder empty entry not a relative path", {Kind::folder, "", ""}, folder("a/b"), false},
        {"folder with a trailing slash", {Kind::folder, "/a/b/", ""}, folder("/a/b/c"), false},
        {"folder with a trailing slash after a doubled slash", {Kind::folder, "/a/b/", ""}, folder("/a/b//c"), true},
        {"project by unit", {Kind::project, "/w/app", ""}, slice(Source::focus, "Editor", "", "", "/w/app/src", "app", "/w/app"), true},
        {"project by path without a unit", {Kind::project, "/w/app", ""}, slice(Source::focus, "Editor", "", "", "/w/app", "other"), true},
        {"project path ignored when a unit exists", {Kind::project, "/w/app", ""}, slice(Source::focus, "E", "", "", "/w/app", "x", "/w"), false},
        {"project by name", {Kind::project, "app", ""}, slice(Source::changes, "", "", "", "/w/app", "app", "/w/app"), true},
        {"agent lower-cased", {Kind::agent, "codex", ""}, slice(Source::agent, "Codex"), true},
        {"agent upper-cased entry", {Kind::agent, "CODEX", ""}, slice(Source::agent, "Codex"), true},
        {"agent only on agent slices", {Kind::agent, "Codex", ""}, slice(Source::focus, "Codex"), false},
        {"agent beyond ASCII", {Kind::agent, "\xC3\x89QUIPE", ""}, slice(Source::agent, "\xC3\xA9quipe"), true},
        {"wifi exact", {Kind::wifi, "Home", ""}, slice(Source::wifi, "Home"), true},
        {"wifi case differs", {Kind::wifi, "home", ""}, slice(Source::wifi, "Home"), false},
        {"presence active", {Kind::presence, "active", ""}, slice(Source::presence, "At your Mac"), true},
        {"presence active not passive", {Kind::presence, "active", ""}, slice(Source::passive), false},
        {"presence passive", {Kind::presence, "passive", ""}, slice(Source::passive), true},
        {"presence passive not active", {Kind::presence, "passive", ""}, slice(Source::presence), false},
        {"presence other value is active", {Kind::presence, "whatever", ""}, slice(Source::presence), true},
        {"presence empty value is active", {Kind::presence, "", ""}, slice(Source::presence), true},
        {"presence empty value not passive", {Kind::presence, "", ""}, slice(Source::passive), false},
        {"power never", {Kind::power, "Battery", ""}, slice(Source::power, "Battery", "Battery"), false},
        {"power never, empty", {Kind::power, "", ""}, slice(Source::power), false},
        {"vpn exact", {Kind::vpn, "Office", ""}, slice(Source::vpn, "Office"), true},
        {"vpn not wifi", {Kind::vpn, "Office", ""}, slice(Source::wifi, "Office"), false},
        {"NFD entry against an NFC slice", {Kind::app, nfdCafe, ""}, slice(Source::focus, nfcCafe), true},
        {"NFD folder against an NFC path", {Kind::folder, "/w/" + nfdCafe, ""}, folder("/w/" + nfcCafe + "/x"), true},
    };
    for (const MatchCase& test : cases) {
        ActivitySlice normalized = test.slice;
        normalized.normalizeTexts();
        EXPECT_EQ(test.entry.matches(normalized), test.matches) << test.name;
    }
}

TEST(TrackerEntryTest, IdSymbolAndTitles) {
    const TrackerEntry editor(Kind::app, "com.example.editor", "Editor");
    EXPECT_EQ(editor.id(), "app|com.example.editor");
    EXPECT_EQ(TrackerEntry(Kind::app, "com.example.editor", "Other").id(), editor.id());
    EXPECT_EQ(editor.symbol(), "app");
    EXPECT_EQ(TrackerEntry(Kind::presence, "passive", "Screen kept on").symbol(), "play.rectangle");
    EXPECT_EQ(TrackerEntry(Kind::presence, "passive", "Screen on").symbol(), "person");
    EXPECT_EQ(TrackerEntry(Kind::presence, "active", "Screen kept on").symbol(), "play.rectangle");
    EXPECT_EQ(TrackerEntry::title(Kind::wifi), "Wi-Fi networks");
    EXPECT_EQ(TrackerEntry::title(Kind::awake), "Kept awake");
    EXPECT_EQ(TrackerEntry::symbol(Kind::vpn), "network.badge.shield.half.filled");
    std::vector<std::string> raws;
    for (Kind kind : TrackerEntry::allCases) {
        raws.emplace_back(rawValue(kind));
        EXPECT_EQ(trackerKindFromRawValue(rawValue(kind)), kind);
    }
    EXPECT_EQ(raws, (std::vector<std::string>{"app", "website", "folder", "project", "agent", "wifi", "presence",
                                               "microphone", "camera", "power", "awake", "vpn"}));
    EXPECT_EQ(trackerKindFromRawValue("App"), std::nullopt);
}

TEST(TrackerEntryTest, EntriesAreComposedAndHashedOverAllFields) {
    const TrackerEntry decomposed(Kind::folder, "/w/Cafe\xCC\x81", "Cafe\xCC\x81");
    EXPECT_EQ(decomposed.value, "/w/Caf\xC3\xA9");
    EXPECT_EQ(decomposed.label, "Caf\xC3\xA9");
    std::unordered_set<TrackerEntry> set{decomposed, TrackerEntry(Kind::folder, "/w/Caf\xC3\xA9", "Caf\xC3\xA9"),
                                         TrackerEntry(Kind::folder, "/w/Caf\xC3\xA9", "other label")};
    EXPECT_EQ(set.size(), 2u);
}

TEST(TrackerEntryTest, TheCatalogOffersOneSortedEntryPerIdWithTheLastLabel) {
    std::vector<ActivitySlice> slices{
        slice(Source::focus, "Editor", "com.example.editor", "", "/w/app/src", "app", "/w/app"),
        slice(Source::focus, "Editor Pro", "com.example.editor"),
        slice(Source::focus, "NoID"),
        slice(Source::focus),  // no key: nothing by source
        slice(Source::microphone, "Meet"),
        slice(Source::camera, "Meet", "com.meet"),
        slice(Source::awake, "Player", "com.player"),
        slice(Source::agent, "Codex"),
        slice(Source::agent, ""),
        slice(Source::wifi, "Home"),
        slice(Source::vpn, "Office"),
        slice(Source::presence, "At your Mac"),
        slice(Source::passive),
        slice(Source::power, "Battery", "Battery"),
        slice(Source::changes, "", "", "", "/w/notes", "notes", ""),  // empty unit: the project name is the value
        slice(Source::focus, "Browser", "org.browser", "docs.example.com"),
    };
    const std::vector<TrackerEntry> catalog = TrackerEntry::catalog(slices);
    std::vector<std::string> described;
    for (const TrackerEntry& entry : catalog) described.push_back(entry.id() + " " + entry.label);
    EXPECT_EQ(described, (std::vector<std::string>{
                             "agent|Codex Codex",
                             "app|org.browser Browser",
                             "app|com.example.editor Editor Pro",
                             "app|NoID NoID",
                             "awake|com.player Player",
                             "camera|com.meet Meet",
                             "folder|/w/notes notes",
                             "folder|/w/app/src src",
                             "microphone|Meet Meet",
                             "presence|active At your Mac",
                             "presence|passive Screen kept on",
                             "project|/w/app app",
                             "project|notes notes",
                             "vpn|Office Office",
                             "website|docs.example.com docs.example.com",
                             "wifi|Home Home",
                         }));
    EXPECT_TRUE(TrackerEntry::catalog({}).empty());
}

TEST(TrackerEntryTest, JSONRoundTripsAndAnUnknownKindFails) {
    const TrackerEntry entry(Kind::website, "example.com", "Example");
    EXPECT_EQ(entry.toJSON().dump(), R"({"kind":"website","value":"example.com","label":"Example"})");
    EXPECT_EQ(TrackerEntry::fromJSON(nlohmann::json::parse(entry.toJSON().dump())), entry);
    EXPECT_THROW(TrackerEntry::fromJSON(nlohmann::json::parse(R"({"kind":"site","value":"a","label":"a"})")),
                 TrackerError);
    EXPECT_THROW(TrackerEntry::fromJSON(nlohmann::json::parse(R"({"kind":"app","value":"a"})")), TrackerError);
    EXPECT_THROW(TrackerEntry::fromJSON(nlohmann::json::parse(R"({"kind":"app","value":1,"label":"a"})")),
                 TrackerError);
    const TrackerEntry decoded =
        TrackerEntry::fromJSON(nlohmann::json::parse("{\"label\":\"e\\u0301\",\"value\":\"x\",\"kind\":\"app\"}"));
    EXPECT_EQ(decoded.label, "\xC3\xA9");
}

}  // namespace
}  // namespace morrowlake
