#include "Core/Activity/ActivityArchive.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "Core/Activity/ActivityInvestigation.hpp"

namespace morrowlake {
namespace {

using Source = ActivitySlice::Source;

ActivitySlice slice(Source source, int64_t start, int64_t end, int64_t changes = 0, std::string app = "Editor",
                    std::optional<std::string> unit = std::nullopt, std::optional<std::string> detail = std::nullopt) {
    ActivitySlice s;
    s.source = source;
    s.start = start;
    s.end = end;
    s.changes = changes;
    s.app = std::move(app);
    s.unit = std::move(unit);
    s.detail = std::move(detail);
    return s;
}

nlohmann::json intervalsOf(const std::string& archive) { return nlohmann::json::parse(archive)["groups"][0]["intervals"]; }

TEST(ActivityArchiveTest, AnEmptyDayIsAnEmptyGroupList) {
    EXPECT_EQ(ActivityArchive::encode({}), R"({"groups":[]})");
    EXPECT_TRUE(ActivityArchive::decode(R"({"groups":[]})").empty());
}

TEST(ActivityArchiveTest, TouchingAndOverlappingIntervalsOfOneContextMerge) {
    using Intervals = std::vector<std::vector<int64_t>>;
    struct Case {
        const char* name;
        std::vector<ActivitySlice> slices;
        Intervals expected;
    };
    const std::vector<Case> cases = {
        {"touching", {slice(Source::focus, 200, 300), slice(Source::focus, 100, 200)}, {{100, 300, 0}}},
        {"overlapping", {slice(Source::focus, 100, 250), slice(Source::focus, 200, 300)}, {{100, 300, 0}}},
        {"apart", {slice(Source::focus, 100, 200), slice(Source::focus, 250, 300)}, {{100, 200, 0}, {250, 300, 0}}},
        {"inside", {slice(Source::focus, 100, 400), slice(Source::focus, 200, 300)}, {{100, 400, 0}}},
        {"one bucket", {slice(Source::changes, 900, 900, 2, ""), slice(Source::changes, 900, 900, 3, "")}, {{900, 900, 5}}},
        {"two buckets", {slice(Source::changes, 900, 900, 2, ""), slice(Source::changes, 1800, 1800, 3, "")},
         {{900, 900, 2}, {1800, 1800, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string encoded = ActivityArchive::encode(c.slices);
        EXPECT_EQ(intervalsOf(encoded).get<Intervals>(), c.expected);
        EXPECT_EQ(nlohmann::json::parse(encoded)["groups"][0]["context"]["start"], 0);
    }
}

TEST(ActivityArchiveTest, GroupsAreOrderedByTheirTextsThenDetailWithAbsentFirst) {
    const std::vector<ActivitySlice> slices = {
        slice(Source::vpn, 0, 10, 0, "Office", std::nullopt, "Only some traffic"),
        slice(Source::vpn, 0, 10, 0, "Office", std::nullopt, "All traffic"),
        slice(Source::vpn, 0, 10, 0, "Office"),
        slice(Source::focus, 0, 10, 0, "Editor", ""),
        slice(Source::focus, 0, 10, 0, "Editor"),
        slice(Source::agent, 0, 10, 0, "Codex", "/w"),
    };
    const std::vector<ActivitySlice> decoded = ActivityArchive::decode(ActivityArchive::encode(slices));
    std::vector<std::pair<Source, std::optional<std::string>>> order;
    for (const ActivitySlice& s : decoded) order.emplace_back(s.source, s.source == Source::vpn ? s.detail : s.unit);
    EXPECT_EQ(order, (std::vector<std::pair<Source, std::optional<std::string>>>{
                         {Source::agent, "/w"},
                         {Source::focus, std::nullopt},
                         {Source::focus, ""},
                         {Source::vpn, std::nullopt},
                         {Source::vpn, "All traffic"},
                         {Source::vpn, "Only some traffic"},
                     }));
}

std::vector<ActivitySlice> generated(uint32_t seed, size_t count) {
    std::mt19937 random(seed);
    std::vector<ActivitySlice> slices;
    const std::vector<std::string> apps = {"Editor", "Term", "Caf\xC3\xA9"};
    for (size_t i = 0; i < count; ++i) {
        const Source source = random() % 3 == 0 ? Source::changes : (random() % 2 ? Source::focus : Source::agent);
        const int64_t start = int64_t(random() % 5000);
        const int64_t end = source == Source::changes ? start : start + int64_t(random() % 300);
        std::optional<std::string> unit;
        if (random() % 3) unit = random() % 2 ? "/srv/a" : "";
        slices.push_back(slice(source, start, end, source == Source::changes ? int64_t(1 + random() % 9) : 0,
                               apps[random() % apps.size()], unit));
    }
    return slices;
}

// Per context: the union of its intervals as sorted disjoint pieces (points kept), and its count.
struct Coverage {
    std::vector<std::pair<int64_t, int64_t>> pieces;
    int64_t changes = 0;
    bool operator==(const Coverage&) const = default;
};

std::map<std::string, Coverage> coverage(std::vector<ActivitySlice> slices) {
    std::stable_sort(slices.begin(), slices.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
    std::map<std::string, Coverage> out;
    for (const ActivitySlice& s : slices) {
        Coverage& c = out[nlohmann::json(s.context()).dump()];
        c.changes += s.changes;
        if (!c.pieces.empty() && s.start <= c.pieces.back().second) {
            c.pieces.back().second = std::max(c.pieces.back().second, s.end);
        } else {
            c.pieces.emplace_back(s.start, s.end);
        }
    }
    return out;
}

TEST(ActivityArchiveTest, ARoundTripKeepsEachContextsUnionAndCountsAndShuffledInputGivesTheSameBytes) {
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        std::vector<ActivitySlice> slices = generated(seed, 300);
        const std::string encoded = ActivityArchive::encode(slices);
        const std::vector<ActivitySlice> decoded = ActivityArchive::decode(encoded);
        EXPECT_EQ(coverage(decoded), coverage(slices));
        EXPECT_EQ(ActivityArchive::encode(decoded), encoded);
        std::shuffle(slices.begin(), slices.end(), std::mt19937(seed));
        EXPECT_EQ(ActivityArchive::encode(slices), encoded);
    }
}

TEST(ActivityArchiveTest, InvalidUTF8IsWrittenAsAReplacementCharacter) {
    std::string encoded;
    ASSERT_NO_THROW(encoded = ActivityArchive::encode({slice(Source::focus, 1, 2, 0, "bad \xFF title")}));
    EXPECT_EQ(ActivityArchive::decode(encoded).at(0).app, "bad \xEF\xBF\xBD title");
}

TEST(ActivityArchiveTest, EveryInvalidArchiveFailsWholly) {
    const std::string context = R"({"source":"focus","start":0,"end":0,"app":"A","bundleID":"","website":"","path":"","project":"","changes":0})";
    auto archive = [&](const std::string& intervals) {
        return R"({"groups":[{"context":)" + context + R"(,"intervals":[[1,2,0]]},{"context":)" + context +
               R"(,"intervals":)" + intervals + "}]}";
    };
    struct Case {
        const char* name;
        std::string data;
        bool invalidInterval;
    };
    const std::vector<Case> cases = {
        {"two elements", archive("[[1,2]]"), true},
        {"end before start", archive("[[5,2,0]]"), true},
        {"negative count", archive("[[1,2,-1]]"), true},
        {"fraction", archive("[[1,2.5,0]]"), true},
        {"unknown source", R"({"groups":[{"context":{"source":"radio","start":0,"end":0,"app":"","bundleID":"","website":"","path":"","project":"","changes":0},"intervals":[]}]})", false},
        {"not JSON", "{groups", false},
        {"neither form", R"({"slices":[]})", false},
        {"plain array, end before start",
         R"([{"source":"focus","start":9,"end":2,"app":"","bundleID":"","website":"","path":"","project":"","changes":0}])", true},
        {"plain array, negative count",
         R"([{"source":"changes","start":9,"end":9,"app":"","bundleID":"","website":"","path":"","project":"","changes":-4}])", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            ActivityArchive::decode(c.data);
            ADD_FAILURE() << "decoded";
        } catch (const ActivityArchiveError& error) {
            if (c.invalidInterval) {
                EXPECT_STREQ(error.what(), "Invalid activity interval");
            }
        }
    }
}

TEST(ActivityArchiveTest, APlainSliceArrayAndEmptyGroupsDecode) {
    const std::vector<ActivitySlice> slices = {slice(Source::focus, 300, 400), slice(Source::focus, 100, 200, 0, "B", "")};
    EXPECT_EQ(ActivityArchive::decode(nlohmann::json(slices).dump()), slices);
    EXPECT_EQ(ActivityArchive::contexts(nlohmann::json(slices).dump()), slices);
    const std::string empty = R"({"groups":[{"context":{"source":"focus","start":0,"end":0,"app":"A","bundleID":"","website":"","path":"","project":"","changes":0},"intervals":[]}]})";
    EXPECT_TRUE(ActivityArchive::decode(empty).empty());
}

TEST(ActivityArchiveTest, ContextsReadOnlyTheGroupsContexts) {
    const std::string encoded =
        ActivityArchive::encode({slice(Source::focus, 100, 200), slice(Source::focus, 300, 400), slice(Source::agent, 5, 9, 0, "Codex")});
    const std::vector<ActivitySlice> contexts = ActivityArchive::contexts(encoded);
    ASSERT_EQ(contexts.size(), 2u);
    EXPECT_EQ(contexts[0], slice(Source::agent, 0, 0, 0, "Codex"));
    EXPECT_EQ(contexts[1], slice(Source::focus, 0, 0, 0, "Editor"));
}

// Texts that a length-prefixed form could confuse: empty ones, digits and colons, a NUL, an
// absent unit beside an empty one, composed non-ASCII text.
TEST(ActivityArchiveTest, AContextSetGivesBackEachContextWithItsKey) {
    ActivitySlice tricky = slice(Source::changes, 0, 0, 0, "12:3", "");
    tricky.bundleID = "4:ab";
    tricky.path = std::string("/home/me/a\0b:", 13);
    tricky.project = "Caf\xC3\xA9";
    const std::vector<ActivitySlice> contexts = {
        slice(Source::focus, 0, 0),
        slice(Source::focus, 0, 0, 0, "Editor", ""),
        slice(Source::focus, 0, 0, 0, "Editor", std::nullopt, ""),
        slice(Source::vpn, 0, 0, 0, "", "unit", "detail"),
        slice(Source::focus, 0, 0, 0, ""),
        tricky,
    };
    std::string set = ActivityArchive::contextSetPrefix;
    std::vector<std::string> keys;
    for (const ActivitySlice& context : contexts) {
        keys.push_back(ActivityArchive::contextKey(context));
        set += keys.back();
    }
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), contexts.size()) << "two contexts share a key";
    // Times and counts are not part of a context.
    EXPECT_EQ(ActivityArchive::contextKey(slice(Source::focus, 10, 20, 3)), keys[0]);

    const std::vector<ActivityArchive::KeyedContext> decoded = ActivityArchive::decodeContextSet(set);
    ASSERT_EQ(decoded.size(), contexts.size());
    for (size_t i = 0; i < contexts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(decoded[i].context, contexts[i]);
        EXPECT_EQ(decoded[i].key, keys[i]);
    }
    EXPECT_TRUE(ActivityArchive::decodeContextSet(ActivityArchive::contextSetPrefix).empty());
}

TEST(ActivityArchiveTest, EveryMalformedContextSetFailsWholly) {
    const std::string prefix = ActivityArchive::contextSetPrefix;
    const std::string whole = ActivityArchive::contextKey(slice(Source::focus, 0, 0, 0, "Editor", "/u"));
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"an archive", ActivityArchive::encode({slice(Source::focus, 1, 2)})},
        {"no prefix", whole},
        {"cut inside a text", prefix + whole.substr(0, whole.size() - 1)},
        {"cut after the source", prefix + whole + "a"},
        {"a source past the last", prefix + "z0" + whole.substr(2)},
        {"unknown texts present", prefix + "a4" + whole.substr(2)},
        {"a length without its colon", prefix + "a06Editor0:0:0:0:"},
        {"a length past the end", prefix + "a099:Editor"},
        {"a length too long", prefix + "a012345678901:Editor0:0:0:0:"},
    };
    for (const auto& [name, data] : cases) {
        SCOPED_TRACE(name);
        EXPECT_THROW(ActivityArchive::decodeContextSet(data), ActivityArchiveError);
    }
}

}  // namespace
}  // namespace morrowlake
