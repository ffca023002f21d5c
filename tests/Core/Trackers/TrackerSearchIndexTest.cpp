#include "Core/Trackers/TrackerSearchIndex.hpp"

#include <gtest/gtest.h>

namespace morrowlake {
namespace {

using Kind = TrackerEntry::Kind;

std::vector<std::string> ids(const std::vector<TrackerEntry>& entries) {
    std::vector<std::string> result;
    for (const TrackerEntry& entry : entries) result.push_back(entry.id());
    return result;
}

class TrackerSearchIndexTest : public ::testing::Test {
protected:
    std::vector<TrackerEntry> entries{
        {Kind::wifi, "Home", "Home"},
        {Kind::app, "com.example.analyzer", "Wi-Fi Analyzer"},
        {Kind::app, "com.tinyspeck.slackmacgap", "Slack"},
        {Kind::website, "cafe-rouge.fr", "Caf\xC3\xA9 Rouge"},
        {Kind::folder, "/w/cafe", "cafe"},
        {Kind::app, "com.notes.pad", "Notes Pad"},
        {Kind::app, "com.notes.pod", "Notes Pod"},
        {Kind::website, "docs.example.com", "Docs"},
        {Kind::app, "com.docs", "Docs"},
        {Kind::awake, "com.player", "Player"},
    };
    TrackerSearchIndex index{entries};
};

struct SearchCase {
    const char* query;
    std::vector<std::string> found;
};

TEST_F(TrackerSearchIndexTest, FindsByFoldedSubstringsOrOneEdit) {
    const std::vector<SearchCase> cases{
        // "Wi-Fi" folds to "wifi": the kind's raw name and the label meet.
        {"Wi-Fi", {"wifi|Home", "app|com.example.analyzer"}},
        {"wifi", {"wifi|Home", "app|com.example.analyzer"}},
        {"WI\xE2\x80\x90" "FI networks", {"wifi|Home"}},
        // Accents and case never matter.
        {"cafe", {"website|cafe-rouge.fr", "folder|/w/cafe"}},
        {"CAF\xC3\x89", {"website|cafe-rouge.fr", "folder|/w/cafe"}},
        // A two-letter word must be a substring: one wrong letter rejects.
        {"sl", {"app|com.tinyspeck.slackmacgap"}},
        {"sx", {}},
        // One edit from a word of three characters or more.
        {"slakc", {"app|com.tinyspeck.slackmacgap"}},
        {"slck", {"app|com.tinyspeck.slackmacgap"}},
        {"slacks", {"app|com.tinyspeck.slackmacgap"}},
        {"slaxkk", {}},
        // Two substrings (20) before a substring and a near word (11).
        {"notes pad", {"app|com.notes.pad", "app|com.notes.pod"}},
        // Equal scores and labels: kind raw name and value decide.
        {"docs", {"app|com.docs", "website|docs.example.com"}},
        // Every word must match.
        {"docs zebra", {}},
        {"kept awake", {"awake|com.player"}},
    };
    for (const SearchCase& test : cases) EXPECT_EQ(ids(index.search(test.query)), test.found) << test.query;
}

TEST_F(TrackerSearchIndexTest, AQueryWithoutWordsGivesEveryEntryInOrder) {
    for (const char* query : {"", "   ", "?!-", "\xE2\x80\x94"}) {
        EXPECT_EQ(index.search(query), entries) << query;
    }
}

TEST_F(TrackerSearchIndexTest, TheOrderDoesNotDependOnTheInput) {
    std::vector<TrackerEntry> reversed(entries.rbegin(), entries.rend());
    EXPECT_EQ(TrackerEntry::search("docs", reversed), index.search("docs"));
    EXPECT_EQ(TrackerEntry::search("notes pad", reversed), index.search("notes pad"));
}

TEST_F(TrackerSearchIndexTest, CancellationIsAskedEvery128Entries) {
    std::vector<TrackerEntry> many;
    for (int i = 0; i < 300; ++i) many.emplace_back(Kind::folder, "/w/p" + std::to_string(i), "p" + std::to_string(i));
    int asked = 0;
    const TrackerSearchIndex built(many, [&] { return ++asked > 2; });
    EXPECT_EQ(asked, 3);  // before entries 0, 128 and 256
    EXPECT_EQ(built.size(), 0u);

    const TrackerSearchIndex full(many);
    asked = 0;
    EXPECT_EQ(full.search("p1", [&] { return ++asked > 1; }), std::vector<TrackerEntry>{});
    EXPECT_EQ(asked, 2);
    // The exact word first; one-edit neighbours (p29, p290, p199, …) after it.
    const std::vector<TrackerEntry> found = full.search("p299");
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found.front().value, "/w/p299");
}

struct NearCase {
    const char* a;
    const char* b;
    bool near;
};

TEST(TrackerSearchIndexNearTest, OneEditAtMost) {
    const std::vector<NearCase> cases{
        {"slack", "slack", true},  {"slakc", "slack", true}, {"salck", "slack", true},  {"slck", "slack", true},
        {"slacks", "slack", true}, {"slaxk", "slack", true}, {"slaxkk", "slack", false}, {"sclak", "slack", false},
        {"skacl", "slack", false}, {"sl", "slack", false},   {"xslack", "slack", true},  {"slackx", "slack", true},
    };
    for (const NearCase& test : cases) {
        const auto a = TrackerSearchIndex::characters(test.a);
        const auto b = TrackerSearchIndex::characters(test.b);
        EXPECT_EQ(TrackerSearchIndex::isNear(a, b), test.near) << test.a << " " << test.b;
        EXPECT_EQ(TrackerSearchIndex::isNear(b, a), test.near) << test.b << " " << test.a;
    }
    // Characters as the user sees them: a flag is one, so a swapped flag is one substitution.
    const auto flag = TrackerSearchIndex::characters("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA" "ab");
    EXPECT_EQ(flag.size(), 3u);
    EXPECT_TRUE(TrackerSearchIndex::isNear(flag, TrackerSearchIndex::characters("xab")));
}

TEST(TrackerSearchIndexNearTest, WordsSplitAtEverythingButLettersMarksAndDigits) {
    EXPECT_EQ(TrackerSearchIndex::words("com.tinyspeck.slack 2 go/x_y"),
              (std::vector<std::string>{"com", "tinyspeck", "slack", "2", "go", "x", "y"}));
    EXPECT_EQ(TrackerSearchIndex::fold("Wi-Fi Caf\xC3\xA9 WI-FI"), "wifi cafe wifi");
}

}  // namespace
}  // namespace morrowlake
