#include "Core/Places/DayPlaces.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Core/Days/DayRecordError.hpp"

namespace morrowlake {
namespace {

using PlaceRowKind = DayPlaces::Place::Kind;
using Place = DayPlaces::Place;
using Tree = DayPlaces::Tree;
using Span = DayPlaces::Span;

const Locale english{"en_US"};

Place row(const std::string& label, std::vector<std::string> path, int64_t here, int64_t away = 0,
          PlaceRowKind kind = PlaceRowKind::place, int64_t folded = 0) {
    return Place(label, path, kind, here, away, 0, folded, "", {}, ChangeFlags(), 0);
}

Place other(int64_t here, int64_t folded) { return row("Other", {}, here, 0, PlaceRowKind::other, folded); }
Place background(int64_t away) { return row("Background", {}, 0, away, PlaceRowKind::background); }

std::string repeated(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

DayPlaces record(Tree changes = {}, Tree attention = {}, Tree websites = {}, Tree agents = {},
                 std::vector<Span> presence = {}) {
    return DayPlaces(3, "2024-05-06", std::move(changes), std::move(attention), std::move(websites), std::move(agents),
                     std::move(presence), {}, std::nullopt);
}

std::vector<Span> spans(int count) {
    std::vector<Span> result;
    for (int i = 0; i < count; ++i) result.emplace_back(1'700'000'000 + i * 60, 1'700'000'030 + i * 60,
                                                        i % 2 ? PresenceState::active : PresenceState::idle,
                                                        i % 2 ? std::nullopt : std::optional<std::string>("idle"));
    return result;
}

// MARK: codec

TEST(DayPlacesTest, AnEmptyRecordWritesEveryTreeEveryTotalAndNoFingerprint) {
    const DayPlaces empty = record();
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty.jsonString(english),
              R"({"a":{},"c":{},"d":"2024-05-06","pr":[],"schema":3,"t":{},"tt":{"active_s":0,"agent_cover_s":0,)"
              R"("agent_s":0,"attn_s":0,"changes":0,"hidden_s":0,"prompts":0},"w":{}})");

    // An Other row without counts writes only its kind and label.
    const DayPlaces withOther = record(Tree({row("Other", {}, 0, 0, PlaceRowKind::other)}, 0, 0, 0));
    EXPECT_EQ(nlohmann::json::parse(withOther.jsonString(english))["c"].dump(), R"({"p":[{"k":"other","l":"Other"}]})");
    EXPECT_FALSE(withOther.isEmpty());
    // Agent weight alone leaves a tree empty.
    EXPECT_TRUE(Tree({}, 0, 0, 5).isEmpty());
}

TEST(DayPlacesTest, AnEmptyObjectReadsAsAnOldEmptyRecord) {
    const DayPlaces read = DayPlaces::fromJSON("{}");
    EXPECT_EQ(read, DayPlaces(1, "", {}, {}, {}, {}, {}, {}, std::nullopt));
    EXPECT_TRUE(read.isEmpty());
}

TEST(DayPlacesTest, ReadingFillsDefaultsAndRaisesNegativeCounts) {
    const DayPlaces read = DayPlaces::fromJSON(
        R"({"schema":3,"d":"2024-05-06","extra":1,"c":{"p":[{"l":"proj","h":-5,"a":3,"fl":"x"},{"k":"node_other","l":"n","fl":10}],"h":-1,"g":4},)"
        R"("pr":[{"s":10,"e":5},{"t":"locked","r":"screen_locked"}],"tt":{"prompts":-3,"changes":7}})");
    ASSERT_EQ(read.changes.places.size(), 2u);
    const Place& first = read.changes.places[0];
    EXPECT_EQ(first.kind, PlaceRowKind::place);
    EXPECT_EQ(first.here, 0);
    EXPECT_EQ(first.away, 3);
    EXPECT_TRUE(first.flags.isEmpty());
    EXPECT_EQ(read.changes.places[1].kind, PlaceRowKind::nodeOther);
    EXPECT_EQ(read.changes.places[1].flags, ChangeFlags::flood | ChangeFlags::bulkCopy);
    EXPECT_EQ(read.changes.here, 0);
    EXPECT_EQ(read.changes.agent, 4);
    ASSERT_EQ(read.presence.size(), 2u);
    EXPECT_EQ(read.presence[0], Span(10, 5, PresenceState::idle, std::nullopt));
    EXPECT_EQ(read.presence[0].seconds(), 0);
    EXPECT_EQ(read.presence[1], Span(0, 0, PresenceState::locked, "screen_locked"));
    EXPECT_EQ(read.totals.prompts, 0);
    EXPECT_EQ(read.totals.changes, 7);
    EXPECT_FALSE(read.fingerprint);
}

TEST(DayPlacesTest, TextsThatDoNotReadAsARecordFail) {
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"not JSON", "{\"c\":"},
        {"not an object", "[]"},
        {"unknown kind", R"({"c":{"p":[{"l":"x","k":"folder"}]}})"},
        {"unknown state", R"({"pr":[{"s":1,"e":2,"t":"away"}]})"},
        {"fraction of a count", R"({"t":{"p":[{"l":"x","h":1.5}]}})"},
        {"fingerprint fraction", R"({"fp":{"e":1,"t":2,"s":3,"h":1.5}})"},
        {"fingerprint past 64 bits", R"({"fp":{"e":1,"t":2,"s":3,"h":9223372036854775808}})"},
        {"incomplete fingerprint", R"({"fp":{"e":1,"t":2,"s":3}})"},
        {"schema as text", R"({"schema":"3"})"},
        {"spans as an object", R"({"pr":{}})"},
        {"label as a number", R"({"w":{"p":[{"l":4}]}})"},
        {"path part as a number", R"({"a":{"p":[{"l":"x","p":["a",1]}]}})"},
        {"tree as a list", R"({"a":[]})"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        EXPECT_THROW(DayPlaces::fromJSON(text), DayRecordError);
    }
}

TEST(DayPlacesTest, TextsAreCutByCharactersAfterBadBytesAreReplaced) {
    const std::string longLabel = repeated("a", 130);
    const std::string longPart = repeated("b", 61);
    // 120 user-perceived characters of several bytes each.
    const std::string wideLabel = repeated("e\u0301", 60) + repeated("\U0001F44D\U0001F3FD", 60);
    Place place(longLabel, {longPart, "ok"}, PlaceRowKind::cluster, 1, 2, 3, 4, "0123", {Place::Member(longPart, 1, -2, 3)},
                ChangeFlags::collapsed, -1);
    EXPECT_EQ(place.label, repeated("a", 120));
    EXPECT_EQ(place.path, (std::vector<std::string>{repeated("b", 60), "ok"}));
    EXPECT_EQ(place.members[0].label, repeated("b", 60));
    EXPECT_EQ(place.members[0].away, 0);
    EXPECT_EQ(place.boundary, 0);
    EXPECT_EQ(row(wideLabel, {}, 1).label, wideLabel);
    EXPECT_EQ(row(wideLabel + "x", {}, 1).label, wideLabel);

    // A bad byte reads back as U+FFFD and the record equals its text.
    const DayPlaces bad = record(Tree({row("caf\xC3", {"x\xFF"}, 5)}, 5, 0, 0));
    EXPECT_EQ(bad.changes.places[0].label, "caf\uFFFD");
    EXPECT_EQ(bad.changes.places[0].path[0], "x\uFFFD");
    EXPECT_EQ(DayPlaces::fromJSON(bad.jsonString(english)), bad);
    // Reading cuts as the initialiser does.
    const DayPlaces read = DayPlaces::fromJSON(R"({"c":{"p":[{"l":")" + longLabel + R"(","p":[")" + longPart + R"("]}]}})");
    EXPECT_EQ(read.changes.places[0].label.size(), 120u);
    EXPECT_EQ(read.changes.places[0].path[0].size(), 60u);
}

TEST(DayPlacesTest, RecordsRoundTripWithAndWithoutAFingerprint) {
    Place cluster("site · 3 places", {"Firefox"}, PlaceRowKind::cluster, 40, 10, 5, 3, "0312",
                  {Place::Member("github.com", 30, 0, 0), Place::Member("docs", 10, 10, 5)}, ChangeFlags::flood, 1);
    DayPlaces full(3, "2024-05-06", Tree({row("proj", {"proj"}, 7), other(2, 3), background(4)}, 9, 4, 1),
                   Tree({cluster}, 40, 10, 5), Tree({row("github.com", {"github.com"}, 30)}, 30, 0, 0),
                   Tree({row("claude", {"claude", "proj"}, 0, 60)}, 0, 60, 60),
                   {Span(1, 9, PresenceState::active, std::nullopt), Span(9, 20, PresenceState::asleep, "will_sleep")},
                   DayPlaces::Totals(8, 13, 60, 60, 50, 0, 2), DayFingerprint{4, 20, 7, 1});
    const std::string text = full.jsonString(english);
    EXPECT_NE(text.find(R"("fp":{"e":4,"h":1,"s":7,"t":20})"), std::string::npos);
    EXPECT_EQ(DayPlaces::fromJSON(text), full);

    full.fingerprint.reset();
    const std::string bare = full.jsonString(english);
    EXPECT_EQ(bare.find("\"fp\""), std::string::npos);
    EXPECT_EQ(DayPlaces::fromJSON(bare), full);

    // One member's away count tells two records apart.
    DayPlaces changed = full;
    changed.attention.places[0].members[1].away += 1;
    EXPECT_NE(changed, full);
}

TEST(DayPlacesTest, DerivedValues) {
    Place place = row("a", {}, 10, 30);
    place.agent = 25;
    EXPECT_EQ(place.weight(), PlaceWeight(10, 30, 25, 15));
    place.away = 3;
    EXPECT_EQ(place.weight(), PlaceWeight(10, 3, 25, 3));
    EXPECT_EQ(place.total(), 13);

    place.marks = "0123x";
    EXPECT_EQ(place.mark(2), 2);
    EXPECT_EQ(place.mark(3), 3);
    EXPECT_EQ(place.mark(4), 0);
    EXPECT_EQ(place.mark(5), 0);
    EXPECT_EQ(place.mark(-1), 0);

    EXPECT_EQ(row("Mail", {"Mail", "Inbox"}, 1, 0, PlaceRowKind::nodeOther).id(), "node_other|Mail\x1FInbox");
    EXPECT_EQ(other(1, 1).id(), "other|Other");
    EXPECT_EQ(Span(120, 180, PresenceState::locked, std::nullopt).id(), "120-locked");

    const Tree tree({row("A", {"A"}, 5), row("B", {"B"}, 4, 0, PlaceRowKind::cluster), row("C", {"C"}, 3, 0, PlaceRowKind::nodeOther),
                     other(2, 1), background(6), background(1)},
                    20, 7, 0);
    EXPECT_EQ(tree.named().size(), 3u);
    EXPECT_EQ(tree.other()->here, 2);
    EXPECT_EQ(tree.background()->away, 6);
    EXPECT_EQ(tree.shownPaths(), (RolledPlaces::PathSet{{"A"}, {"B"}}));
    EXPECT_EQ(tree.total(), 27);

    DayPlaces day = record({}, {}, {}, {}, spans(4));
    EXPECT_EQ(day.seconds(PresenceState::active), 60);
    EXPECT_EQ(day.seconds(PresenceState::asleep), 0);
    EXPECT_EQ(DayPlaces::Totals(1, 2, 30, 0, 4, 5, -6).agentHeadlineSeconds(), 30);
    EXPECT_EQ(DayPlaces::Totals(1, 2, 30, 45, 4, 5, -6).agentHeadlineSeconds(), 45);
    EXPECT_EQ(DayPlaces::Totals(1, 2, 30, 45, 4, 5, -6).prompts, 0);

    std::vector<std::string> names;
    for (PresenceState state : PresenceState::allCases()) names.push_back(std::string(state.displayName()));
    EXPECT_EQ(names, (std::vector<std::string>{"Active", "Idle", "Locked", "Asleep"}));
    EXPECT_TRUE(PresenceState(PresenceState::active).isHere());
    EXPECT_FALSE(PresenceState(PresenceState::idle).isHere());
    EXPECT_TRUE(Place::countsAsShown(PlaceRowKind::cluster));
    EXPECT_FALSE(Place::countsAsShown(PlaceRowKind::nodeOther));
}

// MARK: fitting

TEST(DayPlacesTest, ARecordWithinTheLimitComesBackUnchanged) {
    const DayPlaces day = record(Tree({row("A", {"A"}, 5), row("B", {"B"}, 4)}, 9, 0, 0), {}, {}, {}, spans(5));
    EXPECT_EQ(day.fitted(day.encodedByteCount(), english), day);
    EXPECT_EQ(day.fitted(DayPlaces::maxEncodedBytes, english), day);
}

TEST(DayPlacesTest, TheWeakestRowWithTheLastLabelFoldsIntoANewOtherRow) {
    // Labels long enough that one fold makes the text shorter.
    const std::string a = "A-" + repeated("a", 30), b = "B-" + repeated("b", 30);
    const DayPlaces day = record(Tree({row("Big", {"Big"}, 50), row(a, {a}, 10), row(b, {b}, 6, 4)}, 80, 4, 0));
    const DayPlaces fitted = day.fitted(day.encodedByteCount() - 1, english);
    ASSERT_EQ(fitted.changes.places.size(), 3u);
    EXPECT_EQ(fitted.changes.places[0].label, "Big");
    EXPECT_EQ(fitted.changes.places[1].label, a);
    const Place& folded = fitted.changes.places[2];
    EXPECT_EQ(folded, Place("Other \u00B7 1 place", {}, PlaceRowKind::other, 6, 4, 0, 1, "", {}, ChangeFlags(), 0));
    EXPECT_EQ(fitted.changes.here, 80);
    EXPECT_EQ(fitted.changes.away, 4);

    // The receiver is not changed.
    EXPECT_EQ(day.changes.places.size(), 3u);
}

TEST(DayPlacesTest, FoldingAddsToAnExistingOtherRowAndANewOneGoesBeforeBackground) {
    DayPlaces day = record(Tree({row("X", {"X"}, 100), row("Y", {"Y"}, 5, 0, PlaceRowKind::place, 4), other(3, 2)}, 108, 0, 0),
                           Tree({row("Mail", {"Mail"}, 100), row("Notes", {"Notes"}, 50), background(30)}, 150, 30, 0));
    day.trimWeakestPlace(PlaceTreeKind::changes, english);
    ASSERT_EQ(day.changes.places.size(), 2u);
    EXPECT_EQ(day.changes.places[1].label, "Other \u00B7 6 places");
    EXPECT_EQ(day.changes.places[1].folded, 6);
    EXPECT_EQ(day.changes.places[1].here, 8);

    day.trimWeakestPlace(PlaceTreeKind::attention, english);
    std::vector<std::string> labels;
    for (const Place& place : day.attention.places) labels.push_back(place.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"Mail", "Other \u00B7 1 place", "Background"}));
    day.changes.places[1].folded = 1203;
    day.trimWeakestPlace(PlaceTreeKind::changes, Locale{"de_DE"});
    EXPECT_EQ(day.changes.places[0].label, "Other \u00B7 1.204 places");
}

TEST(DayPlacesTest, TheHeaviestTreeWithTwoNamedRowsIsChosenTiesByKindText) {
    const Tree two({row("A", {"A"}, 10), row("B", {"B"}, 10)}, 20, 0, 0);
    EXPECT_EQ(record(two, two).heaviestTrimmableTree(), PlaceTreeKind::attention);
    EXPECT_EQ(record(two, two, two, two).heaviestTrimmableTree(), PlaceTreeKind::agents);
    const Tree heavy({row("A", {"A"}, 10)}, 500, 0, 0);
    // A tree with one named row is never chosen, however heavy.
    EXPECT_EQ(record(two, heavy).heaviestTrimmableTree(), PlaceTreeKind::changes);
    EXPECT_EQ(record({}, heavy).heaviestTrimmableTree(), std::nullopt);
    // Its own total counts, not its rows'.
    const Tree light({row("A", {"A"}, 90), row("B", {"B"}, 90)}, 5, 0, 0);
    EXPECT_EQ(record(light, {}, two).heaviestTrimmableTree(), PlaceTreeKind::websites);
}

TEST(DayPlacesTest, SpansGoFromTheEndDownToTwoThenTheLastRowsAndSpans) {
    const Tree one({row("A", {"A"}, 10), background(5)}, 10, 5, 0);
    const DayPlaces day = record(one, one, {}, {}, spans(10));
    const size_t perSpan = (day.encodedByteCount() - record(one, one).encodedByteCount()) / 10;

    // Enough room for three spans: the first three stay, the rows are untouched.
    const DayPlaces three = day.fitted(record(one, one, {}, {}, spans(3)).encodedByteCount(), english);
    EXPECT_EQ(three.presence, spans(3));
    EXPECT_EQ(three.changes, one);

    // Not even two spans fit beside the rows: the last named rows fold, then spans go.
    const DayPlaces tight = day.fitted(record(one, one, {}, {}, spans(2)).encodedByteCount() - perSpan, english);
    EXPECT_TRUE(tight.changes.named().empty());
    EXPECT_TRUE(tight.attention.named().empty());
    EXPECT_LE(tight.encodedByteCount(), record(one, one, {}, {}, spans(2)).encodedByteCount() - perSpan);
    EXPECT_EQ(tight.changes.places.back().kind, PlaceRowKind::background);

    const DayPlaces nothing = day.fitted(10, english);
    EXPECT_TRUE(nothing.presence.empty());
    EXPECT_TRUE(nothing.changes.named().empty());
}

TEST(DayPlacesTest, TheWorstCaseDayFitsItsLimitWithBackgroundLast) {
    // 40 rows of 120 multi-byte characters with 96-character marks over the four trees, and 400 spans.
    auto heavyTree = [](int base) {
        std::vector<Place> rows;
        for (int i = 0; i < 10; ++i) {
            Place place(std::to_string(base + i) + repeated("\u00E9", 117), {repeated("\u4E00", 60), repeated("d", 60)},
                        PlaceRowKind::place, 1000 - i * 37, i * 11, i * 5, i, repeated("0123", 24), {}, ChangeFlags(), 1);
            rows.push_back(std::move(place));
        }
        rows.push_back(background(77));
        return Tree(std::move(rows), 20'000, 500, 100);
    };
    const DayPlaces day = record(heavyTree(100), heavyTree(200), heavyTree(300), heavyTree(400), spans(400));
    ASSERT_GT(day.encodedByteCount(), 40'000u);
    const DayPlaces fitted = day.fitted(DayPlaces::maxEncodedBytes, english);
    EXPECT_LE(fitted.encodedByteCount(), DayPlaces::maxEncodedBytes);
    EXPECT_LE(day.jsonString(english).size(), DayPlaces::maxEncodedBytes);
    EXPECT_GE(fitted.presence.size(), 2u);
    for (PlaceTreeKind kind : PlaceTreeKind::allCases()) {
        SCOPED_TRACE(std::string(kind.rawValue()));
        const Tree tree = fitted.tree(kind);
        EXPECT_EQ(tree.named().size(), 1u);
        ASSERT_FALSE(tree.places.empty());
        EXPECT_EQ(tree.places.back().kind, PlaceRowKind::background);
        EXPECT_EQ(tree.other()->folded, 45);
        EXPECT_EQ(tree.total(), 20'500);
    }
    // The spans kept are the first ones.
    EXPECT_EQ(std::vector<Span>(day.presence.begin(), day.presence.begin() + static_cast<long>(fitted.presence.size())),
              fitted.presence);
}

// Shapes whose texts take escapes, multi-byte characters, bytes the encoder replaces, members,
// flags, marks, totals and a fingerprint: while trees still have two named rows, fitting to a
// limit gives the first of the steps trimWeakestPlace takes on the heaviest tree whose text
// fits, and no step more.
TEST(DayPlacesTest, FittingStopsAtTheFirstTrimmedRecordWhoseTextFits) {
    auto rich = [](const std::string& label, int64_t here, int64_t boundary) {
        return Place(label, {label, "p\u00E9\"/\\" + label}, PlaceRowKind::place, here, here / 3, here / 5, here % 4,
                     "0123012301", {Place::Member(label + " m", here / 2, 1, 0), Place::Member("\u4E00\u4E01", 3, 0, 2)},
                     ChangeFlags(ChangeFlags::floodValue | ChangeFlags::bulkCopyValue), boundary);
    };
    Tree plain({row("alpha", {"alpha"}, 40), row("b", {"b"}, 30), row("c\u00E9", {"c\u00E9"}, 20), row("d", {"d"}, 10),
                background(7)},
               100, 7, 0);
    Tree escaped({rich("tab\there", 90, 2), rich("quote\"", 80, 0), rich("\x01" "ctl", 70, 1), rich("\u00E9\u00E9", 60, 0)}, 300,
                 90, 50);
    Tree broken({row("ok", {"ok"}, 50), row("x", {"x"}, 40), row("y", {"y"}, 30)}, 120, 0, 0);
    // Bytes that are no UTF-8, set past the constructor's cleaning: the encoder writes U+FFFD.
    broken.places[1].label = "bad\xC3";
    broken.places[2].path = {"y\xFFy"};
    struct Case {
        const char* name;
        DayPlaces day;
    };
    DayPlaces withTotals = record(plain, escaped, broken, plain, spans(2));
    withTotals.totals = DayPlaces::Totals(3600, 1234, 560, 470, 3000, 12, 9);
    withTotals.fingerprint = DayFingerprint{7, 1'700'000'123, 3, 0};
    const std::vector<Case> cases{
        {"one tree", record(plain)},
        {"every tree, no spans", record(plain, escaped, broken, escaped)},
        {"one span", record(escaped, {}, plain, {}, spans(1))},
        {"totals, a fingerprint, two spans", withTotals},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<DayPlaces> steps{c.day};
        while (std::optional<PlaceTreeKind> kind = steps.back().heaviestTrimmableTree()) {
            DayPlaces next = steps.back();
            next.trimWeakestPlace(*kind, english);
            steps.push_back(std::move(next));
        }
        ASSERT_GT(steps.size(), 3u);
        std::vector<size_t> sizes;
        for (const DayPlaces& step : steps) sizes.push_back(step.encodedByteCount());
        // Each step's own size and one byte less, where the answer turns.
        std::vector<size_t> limits{sizes.front() + 1};
        for (size_t size : sizes)
            if (size >= sizes.back()) limits.insert(limits.end(), {size, size - 1});
        for (size_t limit : limits) {
            if (limit < sizes.back()) continue;
            size_t expected = 0;
            while (sizes[expected] > limit) ++expected;
            int taken = -1;
            const DayPlaces fitted = c.day.fitted(limit, english, &taken);
            EXPECT_EQ(taken, static_cast<int>(expected)) << "limit " << limit;
            EXPECT_EQ(fitted, steps[expected]) << "limit " << limit;
        }
    }
}

TEST(DayPlacesTest, SpansGoExactlyUntilTheTextFits) {
    // Trees with one named row each: only spans can go until two are left.
    const Tree one({row("A\u00E9", {"A\u00E9"}, 10), background(5)}, 10, 5, 0);
    std::vector<Span> reasons = spans(12);
    reasons[3].reason = "screen \"locked\"";
    reasons[8].reason = "\u00FCber";
    auto day = [&](size_t kept) {
        return record(one, one, {}, one,
                      std::vector<Span>(reasons.begin(), reasons.begin() + static_cast<std::ptrdiff_t>(kept)));
    };
    for (size_t kept = 2; kept <= reasons.size(); ++kept) {
        SCOPED_TRACE(kept);
        const size_t size = day(kept).encodedByteCount();
        EXPECT_EQ(day(reasons.size()).fitted(size, english), day(kept));
        if (kept > 2) {
            EXPECT_EQ(day(reasons.size()).fitted(size - 1, english), day(kept - 1));
        }
    }
    // Below two spans and every named row, the rest go in one batch down to none.
    const DayPlaces bare = day(reasons.size()).fitted(100, english);
    EXPECT_TRUE(bare.presence.empty());
    for (PlaceTreeKind kind : PlaceTreeKind::allCases()) EXPECT_TRUE(bare.tree(kind).named().empty());
}

TEST(DayPlacesTest, EachSpansBytesAreWhatItsTextTakes) {
    // A span of each shape its text can take last in the record: fitted to the record's own
    // size it stays, one byte less and it goes.
    const Tree one({row("A", {"A"}, 10), background(5)}, 10, 5, 0);
    struct Case {
        const char* name;
        Span span;
    };
    const Case cases[] = {
        {"no reason", Span(1'700'000'000, 1'700'000'030, PresenceState::active, std::nullopt)},
        {"an empty reason", Span(5, 99, PresenceState::locked, std::string())},
        {"negative and zero times", Span(-1'234'567, 0, PresenceState::asleep, std::string("sleep"))},
        {"the widest times", Span(std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(),
                                  PresenceState::idle, std::string("idle"))},
        {"a quote and a backslash", Span(10, 20, PresenceState::locked, std::string("a \"b\" \\ c"))},
        {"control characters", Span(10, 20, PresenceState::idle, std::string("tab\there\x01\x1F\x7F"))},
        {"accents and symbols", Span(10, 20, PresenceState::active, std::string("\u00FCber \u4E00 /<>&"))},
        {"bytes that are no UTF-8", Span(10, 20, PresenceState::idle, std::string("bad\xC3 \xFF"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Span> presence = spans(3);
        const DayPlaces kept = record(one, one, {}, one, presence);
        presence.push_back(c.span);
        const DayPlaces day = record(one, one, {}, one, presence);
        const size_t size = day.encodedByteCount();
        EXPECT_EQ(day.fitted(size, english), day);
        EXPECT_EQ(day.fitted(size - 1, english), kept);
    }
}

TEST(DayPlacesTest, AnOlderSchemaIsNotFitted) {
    DayPlaces old = record(Tree({row("A", {"A"}, 5), row("B", {"B"}, 4)}, 9, 0, 0), {}, {}, {}, spans(5));
    old.schema = 2;
    EXPECT_EQ(old.fitted(10, english), old);
}

// MARK: attention separation

TEST(DayPlacesTest, ASchemaThreeRecordGivesItsStoredTrees) {
    const Tree attention({row("Mail", {"Mail"}, 5)}, 5, 0, 0);
    const Tree websites({row("github.com", {"github.com"}, 3)}, 3, 0, 0);
    const Tree changes({row("proj", {"proj"}, 2)}, 2, 0, 0);
    const Tree agents({row("codex", {"codex"}, 0, 9)}, 0, 9, 9);
    const DayPlaces day = record(changes, attention, websites, agents);
    EXPECT_EQ(day.tree(PlaceTreeKind::attention), attention);
    EXPECT_EQ(day.tree(PlaceTreeKind::websites), websites);
    EXPECT_EQ(day.tree(PlaceTreeKind::changes), changes);
    EXPECT_EQ(day.tree(PlaceTreeKind::agents), agents);
}

TEST(DayPlacesTest, ASchemaTwoRecordSplitsWebsitesOutOfAttention) {
    Place cluster("Firefox · 2 places", {"Firefox"}, PlaceRowKind::cluster, 40, 0, 0, 2, "", 
                  {Place::Member("github.com", 30, 0, 0), Place::Member("A title here", 10, 0, 0)}, ChangeFlags(), 0);
    Place page("github.com", {"Firefox", "github.com"}, PlaceRowKind::place, 60, 0, 0, 0, "0210", {}, ChangeFlags::flood, 1);
    Place nonHost("Docs", {"Firefox", "Docs"}, PlaceRowKind::place, 7, 0, 0, 0, "", {}, ChangeFlags(), 1);
    Place upper("Example.COM", {"Firefox", "Example.COM"}, PlaceRowKind::place, 5, 0, 0, 0, "", {}, ChangeFlags(), 1);
    Place p("P", {"Editor", "P"}, PlaceRowKind::place, 20, 2, 1, 3, "0120", {}, ChangeFlags::bulkCopy, 1);
    Place q("Q", {"Editor", "Q"}, PlaceRowKind::nodeOther, 10, 0, 0, 1, "030", {}, ChangeFlags(), 1);
    DayPlaces old(2, "2024-05-06", {},
                  Tree({page, cluster, nonHost, upper, p, q, other(4, 2), background(9)}, 146, 11, 1), {}, {}, {}, {},
                  std::nullopt);

    const Tree websites = old.separatedAttention(true);
    ASSERT_EQ(websites.places.size(), 1u);
    EXPECT_EQ(websites.places[0], Place("github.com", {"github.com"}, PlaceRowKind::place, 90, 0, 0, 0, "0210", {},
                                        ChangeFlags::flood, 0));
    EXPECT_EQ(websites.here, 90);
    EXPECT_EQ(old.tree(PlaceTreeKind::websites), websites);

    const Tree attention = old.separatedAttention(false);
    std::vector<std::string> ids;
    for (const Place& place : attention.places) ids.push_back(place.id());
    EXPECT_EQ(ids, (std::vector<std::string>{"background|Background", "other|Other", "place|Editor", "place|Firefox"}));
    EXPECT_EQ(attention.places[2], Place("Editor", {"Editor"}, PlaceRowKind::place, 30, 2, 1, 3, "0320", {},
                                         ChangeFlags::bulkCopy, 0));
    EXPECT_EQ(attention.places[3].here, 60 + 40 + 7 + 5);
    EXPECT_TRUE(attention.places[3].members.empty());
    EXPECT_EQ(attention.here, 146);
    EXPECT_EQ(attention.away, 11);
}

}  // namespace
}  // namespace morrowlake
