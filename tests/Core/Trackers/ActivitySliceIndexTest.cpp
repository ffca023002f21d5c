#include "Core/Trackers/ActivitySliceIndex.hpp"

#include <gtest/gtest.h>

#include <random>

namespace morrowlake {
namespace {

using Kind = TrackerEntry::Kind;
using Source = ActivitySlice::Source;

const std::string nfcCafe = "caf\xC3\xA9";
const std::string nfdCafe = "cafe\xCC\x81";

std::vector<size_t> brute(const std::vector<TrackerEntry>& entries, const std::vector<ActivitySlice>& slices) {
    std::vector<size_t> found;
    for (size_t p = 0; p < slices.size(); ++p) {
        for (const TrackerEntry& entry : entries) {
            if (entry.matches(slices[p])) {
                found.push_back(p);
                break;
            }
        }
    }
    return found;
}

TEST(ActivitySliceIndexTest, AnswersExactlyAsMatchingOverGeneratedSlicesAndEntries) {
    const std::vector<std::string> websites{"", "a.b.c", "b.c", "ab.c", "c", "a.", ".c", "a..c", "B.C", nfdCafe + ".fr"};
    const std::vector<std::string> paths{"",      "/",         "/a",    "/a/b",        "/a/b/", "/a/b//x",
                                         "//x",   "a/b",       "a",     "/a/b/c.txt",  "/A/b",  "/w/" + nfdCafe + "/x",
                                         "/a.b/c"};
    const std::vector<std::string> apps{"", "Codex", "codex", "CODEX", "Editor", "Home", "Office", nfdCafe,
                                        "\xC3\x89QUIPE"};
    const std::vector<std::string> bundles{"", "com.example.editor", "Editor", "com.meet"};
    const std::vector<std::string> projects{"", "b", "app", "/a", nfdCafe};
    const std::vector<std::optional<std::string>> units{std::nullopt, std::string(), std::string("/a"),
                                                        std::string("/a/b"), std::string("app")};
    std::vector<std::string> values{"active", "passive", "Passive", "/a/b/", "/w/" + nfcCafe, nfcCafe,
                                    "\xC3\xA9quipe", "x"};
    for (const auto* pool : {&websites, &paths, &apps, &bundles, &projects}) {
        values.insert(values.end(), pool->begin(), pool->end());
    }

    std::mt19937 random(20260303);
    auto pick = [&](const auto& pool) { return pool[random() % pool.size()]; };
    std::vector<ActivitySlice> slices;
    for (int i = 0; i < 2000; ++i) {
        ActivitySlice slice;
        slice.source = static_cast<Source>(random() % 11);
        slice.start = i;
        slice.end = i + 1;
        slice.app = pick(apps);
        slice.bundleID = pick(bundles);
        slice.website = pick(websites);
        slice.path = pick(paths);
        slice.project = pick(projects);
        slice.unit = pick(units);
        slice.normalizeTexts();
        slices.push_back(std::move(slice));
    }
    const ActivitySliceIndex index(slices);

    std::vector<TrackerEntry> entries;
    for (Kind kind : TrackerEntry::allCases) {
        for (const std::string& value : values) entries.emplace_back(kind, value, "label");
    }
    for (const TrackerEntry& entry : entries) {
        EXPECT_EQ(index.positions(entry, slices), brute({entry}, slices)) << entry.id();
    }
    for (int i = 0; i < 300; ++i) {
        std::vector<TrackerEntry> several;
        for (size_t n = random() % 5; n > 0; --n) several.push_back(pick(entries));
        EXPECT_EQ(index.positions(several, slices), brute(several, slices));
    }
}

TEST(ActivitySliceIndexTest, MatchingGivesEachSliceOnceInListOrder) {
    ActivitySlice both;
    both.app = "Browser";
    both.website = "docs.example.com";
    both.path = "/w/site";
    ActivitySlice folderOnly = both;
    folderOnly.website.clear();
    folderOnly.start = 5;
    const std::vector<ActivitySlice> slices{both, folderOnly};
    const ActivitySliceIndex index(slices);
    const std::vector<TrackerEntry> tracker{{Kind::website, "example.com", ""}, {Kind::folder, "/w", ""}};
    EXPECT_EQ(index.matching(tracker, slices), slices);
    EXPECT_TRUE(index.matching({}, slices).empty());
    EXPECT_TRUE(index.matching({{Kind::power, "Battery", ""}}, slices).empty());
    EXPECT_EQ(ActivitySliceIndex::lookupKey({Kind::agent, "Codex", ""}), "agent|codex");
    EXPECT_EQ(ActivitySliceIndex::lookupKey({Kind::presence, "other", ""}), "presence|active");
}

TEST(ActivitySliceIndexTest, FoldersAndWebsitesAreKeyedByEveryPrefixAndSuffix) {
    ActivitySlice slice;
    slice.source = Source::changes;
    slice.path = "/a/b/c.txt";
    slice.website = "a.b.c.";
    slice.unit = "";
    const ActivitySliceIndex index({slice});
    // folder /a/b/c.txt, /, /a, /a/b; website a.b.c., b.c., c.; no project key (empty unit and project).
    EXPECT_EQ(index.keyCount(), 7u);
}

}  // namespace
}  // namespace morrowlake
