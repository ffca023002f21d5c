#include "Core/Trackers/ActivityTimelineDay.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "Core/Activity/DayResult.hpp"

namespace morrowlake {
namespace {

using Source = ActivitySlice::Source;

ActivitySlice slice(Source source, int64_t start, int64_t end, std::string app, std::string path = "",
                    std::optional<std::string> unit = std::nullopt, std::optional<std::string> detail = std::nullopt) {
    ActivitySlice made;
    made.source = source;
    made.start = start;
    made.end = end;
    made.app = std::move(app);
    made.path = std::move(path);
    made.unit = std::move(unit);
    made.detail = std::move(detail);
    return made;
}

TEST(ActivityTimelineDayTest, ItsSlicesComeBackExactlyAsGivenAndCompareAsTheyDo) {
    ActivitySlice site = slice(Source::focus, 100, 160, "Browser", "", std::nullopt, "Docs — Überblick");
    site.bundleID = "org.example.browser";
    site.website = "docs.example.com";
    ActivitySlice change = slice(Source::changes, 900, 900, "", "/code/app/src/a.c", "/code/app");
    change.changes = 7;
    change.project = "app";
    ActivitySlice again = change;
    again.start = again.end = 1800;
    const std::vector<ActivitySlice> slices{
        site,
        change,
        again,  // every text of its own repeated
        slice(Source::agent, 200, 900, "codex", "/code/app", ""),  // an empty unit is not an absent one
        slice(Source::presence, 0, 3600, ActivitySlice::presenceApp),
        slice(Source::power, 10, 20, ""),
        slice(Source::wifi, 0, 86400, "Office", "", std::nullopt, ""),
    };
    const ActivityTimelineDay day(slices);
    EXPECT_EQ(day.size(), slices.size());
    EXPECT_EQ(*day.slices(), slices);
    // Held lists are shared; a list let go is unpacked again, equal.
    const ActivityTimelineDay::SliceList held = day.slices();
    EXPECT_EQ(day.slices(), held);
    EXPECT_TRUE(ActivityTimelineDay(std::vector<ActivitySlice>{}).empty());

    struct Case {
        const char* name;
        std::function<void(ActivitySlice&)> edit;
    };
    const std::vector<Case> cases{
        {"unit absent instead of empty", [](ActivitySlice& s) { s.unit.reset(); }},
        {"detail empty instead of absent", [](ActivitySlice& s) { s.detail = ""; }},
        {"one change more", [](ActivitySlice& s) { ++s.changes; }},
        {"another path", [](ActivitySlice& s) { s.path += "/x"; }},
        {"another source", [](ActivitySlice& s) { s.source = Source::focus; }},
    };
    EXPECT_EQ(day, ActivityTimelineDay(slices));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ActivitySlice> edited = slices;
        c.edit(edited[3]);
        const ActivityTimelineDay other(edited);
        EXPECT_FALSE(day == other);
        EXPECT_EQ(*other.slices(), edited);
    }
}

TEST(ActivityTimelineDayTest, AHeavyDaysRepeatedPathsAreHeldOnce) {
    // Twenty thousand change slices over five hundred files, as a day of builds makes them.
    std::vector<ActivitySlice> slices;
    for (int n = 0; n < 20'000; ++n) {
        const std::string folder = "/home/someone/projects/workspace/package" + std::to_string(n % 50);
        ActivitySlice change = slice(Source::changes, n * 60, n * 60, "", folder + "/src/file" + std::to_string(n % 10) + ".c",
                                     folder);
        change.project = folder;
        change.changes = 1;
        slices.push_back(std::move(change));
    }
    const ActivityTimelineDay day(slices);
    EXPECT_LT(day.approximateBytes() * 4, DayResult::approximateBytes(slices));
    EXPECT_EQ(*day.slices(), slices);
}

// Today between folds: its slices in three parts, the change slices' packed form taken from the
// day before. Whatever is reused, the day equals one packed from the same slices as one list,
// and a lookup over the parts reads them in list order.
TEST(ActivityTimelineDayTest, ADayOfPartsEqualsTheDayOfTheirList) {
    auto list = [](std::vector<ActivitySlice> slices) {
        return std::make_shared<const std::vector<ActivitySlice>>(std::move(slices));
    };
    ActivitySlice site = slice(Source::focus, 100, 160, "Browser", "", std::nullopt, "Docs");
    site.website = "docs.example.com";
    ActivitySlice change = slice(Source::changes, 900, 900, "", "/code/app/src/a.c", "/code/app");
    change.changes = 3;
    ActivitySlice other = slice(Source::changes, 1800, 1800, "", "/code/app/src/b.c", "/code/app", "Docs");
    const auto changes = list({change, other, change});
    // The day before: other texts first, so its text indexes differ from the new day's.
    const ActivityTimelineDay before({list({slice(Source::focus, 0, 50, "Mail", "/code/app/src/b.c")}), changes,
                                      list({slice(Source::presence, 0, 900, ActivitySlice::presenceApp)})});

    struct Case {
        const char* name;
        ActivityTimelineDay::SliceParts parts;
        size_t fromFirst;
    };
    const std::vector<Case> cases{
        {"the change slices after new activity", {list({site, slice(Source::agent, 200, 900, "codex", "/code/app", "")}), changes,
                                                  list({slice(Source::power, 10, 20, "")})}, 1},
        {"nothing before them", {list({}), changes, list({site})}, 1},
        {"no change slices", {list({site}), list({}), list({site})}, 1},
        // A reuse that does not match the day before is packed from the slices.
        {"a part that is not the day before's", {list({site}), list({other, change}), list({})}, 1},
        {"past the day before's end", {list({site}), changes, list({})}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ActivitySlice> whole;
        for (const auto& part : c.parts) whole.insert(whole.end(), part->begin(), part->end());
        const ActivityTimelineDay day(c.parts, &before, 1, c.fromFirst);
        EXPECT_EQ(day, ActivityTimelineDay(whole));
        EXPECT_EQ(*day.slices(), whole);
        const std::shared_ptr<const ActivityTimelineDay::Lookup> lookup = day.lookup();
        std::vector<ActivitySlice> read;
        for (const ActivitySlice* slice : lookup->slices) read.push_back(*slice);
        std::vector<ActivitySlice> timeline;
        for (const ActivitySlice& slice : whole)
            if (slice.source != Source::power) timeline.push_back(slice);
        EXPECT_EQ(read, timeline);
    }
}

}  // namespace
}  // namespace morrowlake
