#include "Core/Trackers/ActivityTimelineDay.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "Core/Activity/DayResult.hpp"
#include "Core/Calendar/LocalDay.hpp"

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

TEST(ActivityTimelineDayTest, ALanesMatchesAreKeptAsPackedPositionsAndCounted) {
    // Power slices are left out of matching, yet positions are the packed ones.
    ActivitySlice early = slice(Source::focus, 100, 200, "Editor", "/code/a.c", std::nullopt, "a.c");
    ActivitySlice late = slice(Source::focus, 500, 600, "Editor", "/code/b.c");
    const std::vector<ActivitySlice> slices{slice(Source::power, 0, 50, ""), early,
                                            slice(Source::power, 300, 350, ""), slice(Source::focus, 400, 450, "Other"),
                                            late};
    const ActivityTimelineDay day(slices);
    const size_t before = day.approximateBytes();
    {
        std::unique_lock lock = day.lock();
        EXPECT_EQ(day.matched("editor"), nullptr);
        const std::shared_ptr<const ActivitySliceIndex> index = day.index();
        EXPECT_EQ(day.index(), index);
        ActivityTimelineDay::Matched positions = day.matching({TrackerEntry(TrackerEntry::Kind::app, "Editor", "")}, *index);
        EXPECT_EQ(positions, (ActivityTimelineDay::Matched{1, 4}));
        const ActivityTimelineDay::Matched& kept = day.keepMatched("editor", std::move(positions));
        EXPECT_EQ(kept, (ActivityTimelineDay::Matched{1, 4}));
        EXPECT_EQ(day.matched("editor"), &kept);
        EXPECT_EQ(day.packed(kept[0]).start, 100);
        ASSERT_NE(day.detail(day.packed(kept[0])), nullptr);
        EXPECT_EQ(*day.detail(day.packed(kept[0])), "a.c");
        EXPECT_EQ(day.detail(day.packed(kept[1])), nullptr);
        EXPECT_EQ(day.packed(kept[1]).end, 600);
    }
    EXPECT_GE(day.approximateBytes(), before + 2 * sizeof(uint32_t));
}

TEST(ActivityTimelineDayTest, ItsPackedReadingAndMatchingEqualThoseOverItsSlices) {
    // Texts shared across fields (an app named like a path, a project like a unit), texts
    // differing in case alone, empty texts, absent and empty units and details, power slices
    // and inverted spans: what the day reads and matches packed must be what the slices give.
    const std::vector<std::string> texts{"", "/a", "/a/b", "/a/b/c.txt", "a", "A", "a.b", "b", "Codex", "codex",
                                         "CODEX", "caf\xC3\xA9", "/A/b", "x.a.b", ActivitySlice::presenceApp,
                                         "/p/q/r", "//s", "/", "p.q.r", "t..u", "v/w"};
    // Folders above and websites below the texts that no slice names itself.
    const std::vector<std::string> outer{"/p", "/p/q", "q.r", "r", ".u", "u", "v"};
    const std::vector<std::optional<std::string>> optionals{std::nullopt, std::string(), std::string("/a"),
                                                            std::string("a"), std::string("note")};
    std::mt19937 random(20261228);
    auto pick = [&](const auto& pool) { return pool[random() % pool.size()]; };
    std::vector<ActivitySlice> slices;
    for (int i = 0; i < 1500; ++i) {
        ActivitySlice made;
        made.source = static_cast<Source>(random() % 11);
        made.start = int64_t(random() % 5000);
        made.end = made.start + int64_t(random() % 400) - 40;
        made.changes = made.source == Source::changes ? int64_t(random() % 4) : 0;
        made.app = pick(texts);
        made.bundleID = pick(texts);
        made.website = pick(texts);
        made.path = pick(texts);
        made.project = pick(texts);
        made.unit = pick(optionals);
        made.detail = pick(optionals);
        slices.push_back(std::move(made));
    }
    std::vector<const ActivitySlice*> read;
    std::vector<uint32_t> packedOf;  // of each read slice
    for (size_t p = 0; p < slices.size(); ++p) {
        if (slices[p].source == Source::power) continue;
        read.push_back(&slices[p]);
        packedOf.push_back(static_cast<uint32_t>(p));
    }
    const ActivityTimelineDay day(slices);
    std::unique_lock lock = day.lock();
    std::shared_ptr<const ActivitySliceIndex> made;
    const ActivityTimelineDay::Reading& packed = day.reading(&made);
    ASSERT_NE(made, nullptr);
    const ActivityTimelineDay::Reading unpacked{ActivityTimelineDay::Lookup(read)};
    EXPECT_EQ(packed.count, unpacked.count);
    auto shown = [](const std::vector<TrackerEntry>& catalog) {
        std::vector<std::string> lines;
        for (const TrackerEntry& entry : catalog) lines.push_back(entry.id() + " = " + entry.label);
        return lines;
    };
    EXPECT_EQ(shown(packed.catalog), shown(unpacked.catalog));
    EXPECT_EQ(packed.totals, unpacked.totals);
    EXPECT_EQ(std::tie(packed.first, packed.last, packed.lastSpanEnd, packed.lastPointStart, packed.inverted),
              std::tie(unpacked.first, unpacked.last, unpacked.lastSpanEnd, unpacked.lastPointStart, unpacked.inverted));
    std::vector<std::string> packedKeys = packed.keys, keys = unpacked.keys;
    std::sort(packedKeys.begin(), packedKeys.end());
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(packedKeys, keys);

    std::vector<TrackerEntry> entries;
    for (TrackerEntry::Kind kind : TrackerEntry::allCases) {
        for (const std::string& value : texts) entries.emplace_back(kind, value, "label");
        for (const std::string& value : outer) entries.emplace_back(kind, value, "label");
        entries.emplace_back(kind, TrackerEntry::passiveValue, "label");
    }
    auto expected = [&](const std::vector<TrackerEntry>& of) {
        ActivityTimelineDay::Matched found;
        for (size_t p = 0; p < read.size(); ++p) {
            if (std::any_of(of.begin(), of.end(), [&](const TrackerEntry& entry) { return entry.matches(*read[p]); }))
                found.push_back(packedOf[p]);
        }
        return found;
    };
    for (const TrackerEntry& entry : entries) EXPECT_EQ(day.matching({entry}, *made), expected({entry})) << entry.id();
    for (int i = 0; i < 200; ++i) {
        std::vector<TrackerEntry> several;
        for (size_t n = random() % 4; n > 0; --n) several.push_back(pick(entries));
        EXPECT_EQ(day.matching(several, *made), expected(several));
    }
}

// Today between folds: its slices in three parts, the change slices' packed form taken from the
// day before. Whatever is reused, the day equals one packed from the same slices as one list
// and gives them back in list order.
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
    const ActivitySlice mail = slice(Source::focus, 0, 50, "Mail", "/code/app/src/b.c");
    const ActivitySlice span = slice(Source::presence, 0, 900, ActivitySlice::presenceApp);
    const ActivityTimelineDay before({list({mail}), changes, list({span})});
    const ActivitySlice further = slice(Source::presence, 0, 960, ActivitySlice::presenceApp);
    const ActivitySlice otherPath = slice(Source::focus, 0, 50, "Mail", "/code/app/src/c.c");
    const ActivitySlice withUnit = slice(Source::focus, 0, 50, "Mail", "/code/app/src/b.c", "");
    const ActivitySlice withDetail = slice(Source::presence, 0, 900, ActivitySlice::presenceApp, "", std::nullopt, "");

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
        // Slices around the reused part that are the day before's are taken from it; any
        // other field that differs, an empty unit where there was none included, is packed.
        {"the slices around them as they were", {list({mail}), changes, list({span})}, 1},
        {"a span further and a new slice", {list({mail, site}), changes, list({further, span})}, 1},
        {"the same times with other texts", {list({otherPath}), changes, list({withDetail})}, 1},
        {"an empty unit where there was none", {list({withUnit}), changes, list({span})}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ActivitySlice> whole;
        for (const auto& part : c.parts) whole.insert(whole.end(), part->begin(), part->end());
        const ActivityTimelineDay day(c.parts, &before, 1, c.fromFirst);
        EXPECT_EQ(day, ActivityTimelineDay(whole));
        EXPECT_EQ(*day.slices(), whole);
    }
}

// Today after a fold: the day before's renders are kept where its slices are as they were. Each
// render over the new day equals the build over its slices, whether the open span moved within
// its bin or across a boundary, or other slices came or changed their texts (nothing is kept).
TEST(ActivityTimelineDayTest, ADayAfterAFoldKeepsTheLanesItsSlicesLeftAsTheyWere) {
    const Calendar calendar = Calendar::inTimeZone("Europe/Berlin");
    const std::string key = "2026-03-04";
    const int64_t nine = LocalDay::range(key, calendar)->start + 9 * 3600;
    const RangeNavigation range = *RangeNavigation::make(key, key, calendar);
    auto list = [](std::vector<ActivitySlice> slices) {
        return std::make_shared<const std::vector<ActivitySlice>>(std::move(slices));
    };
    std::vector<ActivitySlice> activity;
    for (int n = 0; n < 12; ++n)
        activity.push_back(slice(Source::focus, nine + n * 600, nine + n * 600 + 500, n % 2 ? "Editor" : "Terminal",
                                 "/code/app/src", "/code/app"));
    std::vector<ActivitySlice> changeList;
    for (int n = 0; n < 8; ++n) {
        ActivitySlice change = slice(Source::changes, nine + n * 900, nine + n * 900, "", "/code/app/src/f" + std::to_string(n) + ".c",
                                     "/code/app");
        change.changes = 1 + n % 3;
        changeList.push_back(change);
    }
    const auto changes = list(changeList);
    const int64_t spanStart = nine + 3 * 3600;
    auto presence = [&](int64_t end) {
        return std::vector<ActivitySlice>{slice(Source::presence, nine, nine + 1800, ActivitySlice::presenceApp),
                                          slice(Source::presence, spanStart, end, ActivitySlice::presenceApp)};
    };
    const std::vector<ActivityTracker> trackers{
        ActivityTracker(ActivityTracker::makeID(), "Work", {{TrackerEntry::Kind::folder, "/code/app", "app"}}),
        ActivityTracker(ActivityTracker::makeID(), "Here", {{TrackerEntry::Kind::presence, TrackerEntry::activeValue, "Active"}}),
    };
    auto render = [&](const std::shared_ptr<const ActivityTimelineDay>& day, int64_t now) {
        return ActivityTimeline::build(ActivityTimeline::Days{{key, day}}, range, trackers, 1000,
                                       Instant(std::chrono::seconds(now)), calendar);
    };
    auto renderOfList = [&](const ActivityTimelineDay& day, int64_t now) {
        return ActivityTimeline::build(std::map<std::string, std::vector<ActivitySlice>>{{key, *day.slices()}}, range,
                                       trackers, 1000, Instant(std::chrono::seconds(now)), calendar);
    };
    std::vector<ActivitySlice> renamed = activity;
    renamed.back().app = "Mail";
    std::vector<ActivitySlice> grown = activity;
    grown.push_back(slice(Source::focus, spanStart + 100, spanStart + 200, "Editor", "/code/app/src", "/code/app"));
    struct Case {
        const char* name;
        std::vector<ActivitySlice> activity;
        int64_t end;  // of the open span, which ended at its start + 65 before
        bool keeps;
    };
    const std::vector<Case> cases{
        {"the open span a tick further", activity, spanStart + 95, true},
        {"the open span across bins", activity, spanStart + 3 * 3600, true},
        {"a slice with other texts", renamed, spanStart + 95, false},
        {"a new slice", grown, spanStart + 95, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto before = std::make_shared<const ActivityTimelineDay>(
            ActivityTimelineDay::SliceParts{list(activity), changes, list(presence(spanStart + 65))});
        ASSERT_EQ(render(before, spanStart + 65), renderOfList(*before, spanStart + 65));
        auto after = std::make_shared<const ActivityTimelineDay>(
            ActivityTimelineDay::SliceParts{list(c.activity), changes, list(presence(c.end))}, before.get(), 1,
            activity.size());
        {
            std::unique_lock lock = after->lock();
            // The tracker's folder lane was matched by the render before.
            const std::string folder = std::string(1, static_cast<char>(TrackerEntry::Kind::folder)) + "/code/app\x1f";
            EXPECT_EQ(after->matched(folder) != nullptr, c.keeps);
        }
        for (int64_t now : {c.end, c.end + 30}) {
            EXPECT_EQ(render(after, now), renderOfList(*after, now)) << now;
        }
    }
}

}  // namespace
}  // namespace morrowlake
