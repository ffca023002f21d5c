#include "Core/Trackers/ActivityTimeline.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "Core/Calendar/LocalDay.hpp"
#include "Core/Trackers/ActivityTimelineDay.hpp"
#include "Support/ScopedTimeZone.hpp"

namespace morrowlake {
namespace {

using Kind = TrackerEntry::Kind;
using Source = ActivitySlice::Source;
using Interval = ActivityTimeline::Interval;
using Records = std::map<std::string, std::vector<ActivitySlice>>;

class ActivityTimelineTest : public ::testing::Test {
protected:
    // The process zone differs on purpose: everything must follow the calendar passed.
    testing::ScopedTimeZone processZone{"America/New_York"};
    Calendar calendar = Calendar::inTimeZone("Europe/Berlin");
    const char* day = "2026-03-04";

    int64_t at(int hour, int minute = 0, const char* key = nullptr) const {
        return LocalDay::range(key ? key : day, calendar)->start + hour * 3600 + minute * 60;
    }
    Instant instant(int64_t seconds) const { return Instant(std::chrono::seconds(seconds)); }
    Instant evening() const { return instant(at(23, 59)); }
    RangeNavigation range(const char* from, const char* to) const { return *RangeNavigation::make(from, to, calendar); }
    RangeNavigation oneDay() const { return range(day, day); }

    static ActivitySlice make(Source source, int64_t start, int64_t end, std::string app = "Editor") {
        ActivitySlice slice;
        slice.source = source;
        slice.start = start;
        slice.end = end;
        slice.app = std::move(app);
        return slice;
    }
    static ActivitySlice change(int64_t start, int64_t count, std::string path, std::string project = "",
                                std::optional<std::string> unit = std::nullopt) {
        ActivitySlice slice = make(Source::changes, start, start, "");
        slice.changes = count;
        slice.path = std::move(path);
        slice.project = std::move(project);
        slice.unit = std::move(unit);
        return slice;
    }
    ActivityTimeline build(const Records& records, const RangeNavigation& range,
                           const std::vector<ActivityTracker>& trackers = {}, double width = 600) const {
        return ActivityTimeline::build(records, range, trackers, width, evening(), calendar);
    }
    static ActivityTimeline::Days days(const Records& records) {
        ActivityTimeline::Days shared;
        for (const auto& [key, slices] : records)
            shared[key] = slices.empty() ? nullptr : std::make_shared<const ActivityTimelineDay>(slices);
        return shared;
    }
    static const ActivityTimeline::Lane* lane(const ActivityTimeline& timeline, const std::string& id) {
        for (const ActivityTimeline::Lane& lane : timeline.lanes) {
            if (lane.id == id) return &lane;
        }
        return nullptr;
    }
    static ActivityTracker tracker(std::vector<TrackerEntry> entries) {
        return ActivityTracker("0f8e5a52-1b7c-4d1e-9a3b-5c6d7e8f9a0b", "Work", std::move(entries));
    }
};

TEST_F(ActivityTimelineTest, ASpanCrossingABinBoundaryIsSplit) {
    const ActivityTimeline timeline = build({{day, {make(Source::focus, at(10, 50), at(11, 10))}}}, oneDay());
    ASSERT_EQ(timeline.scale.label, "1 hour");
    const ActivityTimeline::Lane* editor = lane(timeline, "app|Editor");
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->cells.size(), 24u);
    EXPECT_EQ(editor->cells[10].totals.seconds, 600);
    EXPECT_EQ(editor->cells[10].totals.focus, 600);
    EXPECT_EQ(editor->cells[11].totals.seconds, 600);
    EXPECT_EQ(editor->cells[11].intervals, (std::vector<Interval>{{at(11), at(11, 10)}}));
    EXPECT_EQ(editor->cells[11].id(), at(11));
    EXPECT_EQ(editor->totals.seconds, 1200);
    EXPECT_EQ(timeline.totals().seconds, 1200);
}

TEST_F(ActivityTimelineTest, OverlapCountsOnceWithinATrackerLane) {
    ActivitySlice site = make(Source::focus, at(10, 15), at(10, 45), "Browser");
    site.website = "docs.example.com";
    const Records records{{day, {make(Source::focus, at(10), at(10, 30)), site}}};
    const ActivityTimeline timeline =
        build(records, oneDay(), {tracker({{Kind::app, "Editor", "Editor"}, {Kind::website, "example.com", "example.com"}})});
    ASSERT_EQ(timeline.trackers.size(), 1u);
    const ActivityTimeline::Lane& work = timeline.trackers[0];
    EXPECT_EQ(work.id, "0F8E5A52-1B7C-4D1E-9A3B-5C6D7E8F9A0B");
    EXPECT_EQ(work.subtitle, "2 lanes");
    EXPECT_EQ(work.kind, std::nullopt);
    EXPECT_EQ(work.cells[10].totals.seconds, 2700);
    EXPECT_EQ(work.cells[10].totals.focus, 2700);
    EXPECT_EQ(work.cells[10].intervals, (std::vector<Interval>{{at(10), at(10, 45)}}));
    EXPECT_EQ(build(records, oneDay(), {tracker({{Kind::app, "Editor", "Editor"}})}).trackers[0].subtitle, "1 lanes");
}

TEST_F(ActivityTimelineTest, AChangeBucketBelongsToTheBinHoldingItsStart) {
    const Records records{{day, {change(at(10, 45), 3, "/w/app/src", "app", "/w/app")}}};
    const ActivityTimeline hours = build(records, oneDay());
    const ActivityTimeline::Lane* changes = lane(hours, "changes|project|/w/app");
    ASSERT_NE(changes, nullptr);
    EXPECT_EQ(changes->cells[10].totals.changes, 3);
    EXPECT_EQ(changes->cells[10].totals.seconds, 0);
    EXPECT_TRUE(changes->cells[10].intervals.empty());
    EXPECT_EQ(changes->cells[11].totals.changes, 0);

    const ActivityTimeline week = build(records, range("2026-03-02", "2026-03-08"));
    ASSERT_EQ(week.scale.label, "8 hours");
    const ActivityTimeline::Lane* weekly = lane(week, "changes|project|/w/app");
    ASSERT_NE(weekly, nullptr);
    // Wednesday is the third day: bins 6, 7, 8; 10:45 falls in the one from 08:00.
    EXPECT_EQ(weekly->cells[7].bin.start, at(8));
    EXPECT_EQ(weekly->cells[7].totals.changes, 3);
}

TEST_F(ActivityTimelineTest, FoldersInsideProjectsGetNoLanesAndChangeLanesNeedChanges) {
    ActivitySlice focusInFolder = make(Source::focus, at(9), at(10));
    focusInFolder.path = "/notes";
    const Records records{{day,
                           {change(at(10), 4, "/w/app/src", "app", "/w/app"),
                            change(at(11), 2, "/w/app", "app", "/w/app"), focusInFolder}}};
    const ActivityTimeline timeline = build(records, oneDay());
    // The project has only change buckets: a change lane, no entry lane.
    EXPECT_EQ(lane(timeline, "project|/w/app"), nullptr);
    ASSERT_NE(lane(timeline, "changes|project|/w/app"), nullptr);
    EXPECT_EQ(lane(timeline, "changes|project|/w/app")->totals.changes, 6);
    EXPECT_TRUE(lane(timeline, "changes|project|/w/app")->isChanges);
    // Its folders, the project's own included, have no lanes at all.
    for (const char* id : {"folder|/w/app/src", "folder|/w/app", "changes|folder|/w/app/src", "changes|folder|/w/app"}) {
        EXPECT_EQ(lane(timeline, id), nullptr) << id;
    }
    // A folder with focus time only: an entry lane, no change lane.
    ASSERT_NE(lane(timeline, "folder|/notes"), nullptr);
    EXPECT_EQ(lane(timeline, "folder|/notes")->subtitle, "/notes");
    EXPECT_EQ(lane(timeline, "changes|folder|/notes"), nullptr);
    // The catalog still lists every folder.
    std::vector<std::string> catalog;
    for (const TrackerEntry& entry : timeline.catalog) catalog.push_back(entry.id());
    EXPECT_EQ(catalog, (std::vector<std::string>{"app|Editor", "folder|/w/app", "folder|/notes", "folder|/w/app/src",
                                                 "project|/w/app"}));
}

TEST_F(ActivityTimelineTest, LanesSortByWeightThenId) {
    const Records records{{day,
                           {make(Source::focus, at(8), at(8) + 121, "Heavy"), change(at(9), 120, "/w", "w", "/w"),
                            make(Source::focus, at(10), at(10) + 100, "Light"),
                            make(Source::focus, at(11), at(11) + 100, "Alike")}}};
    const ActivityTimeline timeline = build(records, oneDay());
    std::vector<std::string> order;
    for (const ActivityTimeline::Lane& each : timeline.lanes) order.push_back(each.id);
    EXPECT_EQ(order, (std::vector<std::string>{"app|Heavy", "changes|project|/w", "app|Alike", "app|Light"}));
}

// The presence label keeps the bytes it was stored with and shows in this system's words; an
// app's own name is never rewritten.
TEST_F(ActivityTimelineTest, APresenceLaneShowsItsLabelThroughTheWordingTable) {
    const Records records{{day, {make(Source::presence, at(8), at(9)), make(Source::focus, at(9), at(10), "the Mac")}}};
    const ActivityTimeline timeline = build(records, oneDay());
    const ActivityTimeline::Lane* presence = lane(timeline, "presence|active");
    ASSERT_TRUE(presence);
    EXPECT_EQ(presence->label, "At your computer");
    EXPECT_EQ(presence->entries.at(0).label, TrackerEntry::activeLabel);
    ASSERT_TRUE(lane(timeline, "app|the Mac"));
    EXPECT_EQ(lane(timeline, "app|the Mac")->label, "the Mac");
}

TEST_F(ActivityTimelineTest, AFutureRangeHasEmptyLanesAndNoDays) {
    const Records records{{"2026-03-10", {make(Source::focus, at(10, 0, "2026-03-10"), at(11, 0, "2026-03-10"))}}};
    const ActivityTimeline timeline = build(records, range("2026-03-09", "2026-03-15"), {tracker({{Kind::app, "Editor", ""}})});
    ASSERT_EQ(timeline.trackers.size(), 1u);
    EXPECT_EQ(timeline.trackers[0].cells.size(), timeline.scale.bins.size());
    EXPECT_EQ(timeline.trackers[0].totals, ActivityTimeline::Totals{});
    for (const ActivityTimeline::Cell& cell : timeline.trackers[0].cells) EXPECT_TRUE(cell.intervals.empty());
    EXPECT_TRUE(timeline.lanes.empty());
    EXPECT_TRUE(timeline.catalog.empty());
    EXPECT_EQ(timeline.availableDays, 0);
    EXPECT_EQ(timeline.missingDays, 0);
}

TEST_F(ActivityTimelineTest, TodayIsCutAtNow) {
    const Records records{{day, {make(Source::focus, at(10), at(14))}}};
    const ActivityTimeline timeline =
        ActivityTimeline::build(records, oneDay(), {}, 600, instant(at(12)) + std::chrono::milliseconds(900), calendar);
    EXPECT_EQ(timeline.totals().seconds, 7200);
    const ActivityTimeline::Lane* editor = lane(timeline, "app|Editor");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->cells[11].totals.seconds, 3600);
    EXPECT_EQ(editor->cells[12].totals.seconds, 0);
    EXPECT_EQ(timeline.availableDays, 1);
}

TEST_F(ActivityTimelineTest, DaysAndHistoryCountTheInputMap) {
    // Monday to Sunday, now on Wednesday evening: three elapsed days, two present (one empty).
    const Records records{{"2026-03-02", {}}, {day, {make(Source::focus, at(10), at(11))}}, {"2026-03-06", {}}};
    const ActivityTimeline timeline = build(records, range("2026-03-02", "2026-03-08"), {}, 0);
    EXPECT_EQ(timeline.availableDays, 2);
    EXPECT_EQ(timeline.missingDays, 1);
    ASSERT_EQ(timeline.scale.label, "1 day");
    const ActivityTimeline::Lane* editor = lane(timeline, "app|Editor");
    ASSERT_NE(editor, nullptr);
    const std::vector<int> history{1, 0, 1, 0, 1, 0, 0};
    for (size_t i = 0; i < history.size(); ++i) {
        EXPECT_EQ(editor->cells[i].historyDays, history[i]) << i;
        EXPECT_EQ(editor->cells[i].hasHistory, history[i] > 0) << i;
        EXPECT_EQ(editor->cells[i].days, 1) << i;
    }
    // A two-day bin touches two days.
    const ActivityTimeline wide = build(records, range("2026-02-16", "2026-03-08"), {}, 0);
    ASSERT_EQ(wide.scale.label, "2 days");
    const ActivityTimeline::Cell& last = wide.lanes.at(0).cells.back();
    EXPECT_EQ(last.days, 1);  // the 8th alone: the range ends there
    const ActivityTimeline::Cell& pair = wide.lanes.at(0).cells.at(7);  // the 2nd and 3rd
    EXPECT_EQ(pair.bin.start, at(0, 0, "2026-03-02"));
    EXPECT_EQ(pair.days, 2);
    EXPECT_EQ(pair.historyDays, 1);
}

TEST_F(ActivityTimelineTest, SharedDayListsBuildTheSameTimelineWithoutCopies) {
    // The period store's shared days, a null one standing for a day present without slices.
    const Records records{{"2026-03-02", {}},
                          {day, {make(Source::focus, at(10), at(11)), change(at(10, 30), 3, "/code/app/main.c")}},
                          {"2026-03-06", {}}};
    const ActivityTimeline::Days shared = days(records);
    const std::vector<ActivityTracker> trackers{tracker({{Kind::app, "Editor", "Editor"}})};
    const RangeNavigation week = range("2026-03-02", "2026-03-08");
    EXPECT_EQ(ActivityTimeline::build(shared, week, trackers, 600, evening(), calendar), build(records, week, trackers));
    EXPECT_EQ(shared.at(day).use_count(), 1) << "the build keeps nothing of the days";
}

TEST_F(ActivityTimelineTest, APeriodMergedFromPerDayTotalsEqualsTheBuildOverItsSlices) {
    // Four days: Monday's last span ends at midnight where Tuesday's first begins, spans cross
    // bin edges, notes run over the days, a folder lies in a project, a folder has changes
    // alone and another has them alone on one day, a day without slices, a power slice, and
    // Wednesday (today) runs past the clock. Sunday the 29th is 23 hours long.
    auto focus = [&](int64_t from, int64_t to, std::string app, std::string detail, std::string path = "") {
        ActivitySlice slice = make(Source::focus, from, to, std::move(app));
        slice.bundleID = "org.example." + slice.app;
        slice.detail = std::move(detail);
        slice.path = std::move(path);
        return slice;
    };
    ActivitySlice site = focus(at(10, 15, "2026-03-03"), at(10, 45, "2026-03-03"), "Browser", "Docs");
    site.website = "docs.example.com";
    ActivitySlice agent = make(Source::agent, at(22, 0, "2026-03-02"), at(23, 59, "2026-03-02"), "Codex");
    agent.path = "/code/app";
    agent.project = "app";
    agent.unit = "/code/app";
    ActivitySlice wifi = make(Source::wifi, at(8, 0, "2026-03-03"), at(18, 0, "2026-03-03"), "Office");
    const Records records{
        {"2026-03-02",
         {focus(at(9, 50, "2026-03-02"), at(11, 10, "2026-03-02"), "Editor", "a.c", "/code/app/src"),
          focus(at(23, 30, "2026-03-02"), at(0, 0, "2026-03-03"), "Editor", "late.c", "/code/app/src"),
          change(at(10, 30, "2026-03-02"), 3, "/code/app/src", "app", "/code/app"), agent,
          change(at(9, 0, "2026-03-02"), 2, "/data/raw"),
          make(Source::presence, at(9, 0, "2026-03-02"), at(12, 0, "2026-03-02"), ActivitySlice::presenceApp)}},
        {"2026-03-03",
         {focus(at(0, 0, "2026-03-03"), at(0, 40, "2026-03-03"), "Editor", "early.c", "/code/app/src"), site, wifi,
          focus(at(10, 20, "2026-03-03"), at(10, 25, "2026-03-03"), "Editor", "b.c", "/notes"),
          focus(at(10, 30, "2026-03-03"), at(10, 31, "2026-03-03"), "Editor", "c.c", "/notes"),
          change(at(23, 45, "2026-03-03"), 2, "/notes"),
          make(Source::power, at(12, 0, "2026-03-03"), at(13, 0, "2026-03-03"), "")}},
        {"2026-03-05", {}},
        {day,
         {focus(at(7), at(13), "Editor", "d.c", "/code/app/src"), change(at(11, 45), 1, "/code/app", "app", "/code/app"),
          focus(at(11, 30), at(11, 40), "Editor", "e.c"), change(at(12, 15), 5, "/notes"), change(at(9), 1, "/data/raw")}},
        {"2026-03-29", {focus(at(1, 0, "2026-03-29"), at(4, 0, "2026-03-29"), "Editor", "dst.c", "/notes")}},
    };
    const ActivityTimeline::Days shared = days(records);
    const std::vector<ActivityTracker> trackers{
        tracker({{Kind::project, "/code/app", "app"}, {Kind::website, "example.com", "example.com"},
                 {Kind::folder, "/notes", "notes"}}),
        ActivityTracker("1f8e5a52-1b7c-4d1e-9a3b-5c6d7e8f9a0b", "Apps", {{Kind::app, "org.example.Editor", "Editor"}})};
    struct Case {
        const char* from;
        const char* to;
        int64_t now;  // seconds
    };
    const std::vector<Case> cases{{"2026-03-02", "2026-03-08", at(23, 59)},
                                  {"2026-03-02", "2026-03-08", at(12)},  // cuts today
                                  {"2026-03-02", "2026-03-04", at(23, 59)},
                                  {"2026-03-03", "2026-03-03", at(23, 59)},
                                  {"2026-03-01", "2026-03-31", at(23, 59, "2026-03-31")},
                                  {"2026-01-01", "2026-12-31", at(23, 59, "2026-03-31")}};
    // Twice over every width: the second pass reads what the first kept with the days.
    for (int pass = 0; pass < 2; ++pass) {
        for (const Case& c : cases) {
            for (double width : {0.0, 600.0, 1200.0}) {
                SCOPED_TRACE(std::string(c.from) + " " + c.to + " " + std::to_string(c.now) + " " + std::to_string(width));
                const RangeNavigation period = range(c.from, c.to);
                const ActivityTimeline merged = ActivityTimeline::build(shared, period, trackers, width, instant(c.now), calendar);
                const ActivityTimeline direct = ActivityTimeline::build(records, period, trackers, width, instant(c.now), calendar);
                EXPECT_EQ(merged, direct);
                EXPECT_FALSE(direct.lanes.empty());
            }
        }
    }
    // A tracker added later is worked out from the days' slices again, long after the renders
    // that unpacked them let them go.
    std::vector<ActivityTracker> more = trackers;
    more.push_back(ActivityTracker("2f8e5a52-1b7c-4d1e-9a3b-5c6d7e8f9a0b", "Raw", {{Kind::folder, "/data/raw", "raw"}}));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("added tracker ") + c.from + " " + c.to);
        const RangeNavigation period = range(c.from, c.to);
        EXPECT_EQ(ActivityTimeline::build(shared, period, more, 600, instant(c.now), calendar),
                  ActivityTimeline::build(records, period, more, 600, instant(c.now), calendar));
    }
    // Monday's night shows in one interval across midnight, in the week's 8-hour bins too.
    const ActivityTimeline week = ActivityTimeline::build(shared, range("2026-03-02", "2026-03-08"), trackers, 600,
                                                          evening(), calendar);
    EXPECT_NE(lane(week, "changes|folder|/data/raw"), nullptr);
    EXPECT_EQ(lane(week, "folder|/data/raw"), nullptr);
    EXPECT_NE(lane(week, "folder|/notes"), nullptr);
    const ActivityTimeline::Lane* editor = lane(week, "app|org.example.Editor");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->cells.at(2).intervals.back(), (Interval{at(23, 30, "2026-03-02"), at(0, 0, "2026-03-03")}));
    EXPECT_EQ(editor->cells.at(3).intervals.front(), (Interval{at(0, 0, "2026-03-03"), at(0, 40, "2026-03-03")}));

    // A day whose slices reach into the next day's time is read with it.
    Records overlapping = records;
    overlapping["2026-03-02"].push_back(focus(at(23, 0, "2026-03-02"), at(1, 0, "2026-03-03"), "Editor", "x.c"));
    const RangeNavigation period = range("2026-03-02", "2026-03-08");
    EXPECT_EQ(ActivityTimeline::build(days(overlapping), period, trackers, 600, evening(), calendar),
              ActivityTimeline::build(overlapping, period, trackers, 600, evening(), calendar));
}

TEST_F(ActivityTimelineTest, EveryScaleOfKeptDaysEqualsTheBuildOverTheirSlicesForEveryKindOfEntry) {
    // Each day starts with a power slice, which no lane reads, and holds a slice of every source;
    // the trackers ask for every kind of entry. Ranges and widths alternate over more scales
    // than a day keeps, so lanes are binned again from what they matched.
    auto daySlices = [&](const char* key) {
        auto slice = [&](Source source, int hour, int minutes, std::string app) {
            return make(source, at(hour, 0, key), at(hour, minutes, key), std::move(app));
        };
        std::vector<ActivitySlice> slices;
        slices.push_back(slice(Source::power, 6, 50, "Battery"));
        ActivitySlice editor = slice(Source::focus, 9, 50, "Editor");
        editor.bundleID = "org.example.Editor";
        editor.path = "/code/app/src/main.c";
        editor.project = "app";
        editor.detail = std::string("main.c ") + key;
        slices.push_back(editor);
        ActivitySlice browser = slice(Source::focus, 10, 30, "Browser");
        browser.bundleID = "org.example.Browser";
        browser.website = "docs.example.com";
        browser.detail = "Docs";
        slices.push_back(browser);
        ActivitySlice agent = slice(Source::agent, 11, 45, "Codex");
        agent.path = "/code/app";
        agent.project = "app";
        agent.unit = "/code/app";
        slices.push_back(agent);
        slices.push_back(slice(Source::wifi, 8, 59, "Office"));
        slices.push_back(slice(Source::presence, 9, 40, ActivitySlice::presenceApp));
        slices.push_back(slice(Source::passive, 13, 20, ""));
        slices.push_back(slice(Source::microphone, 14, 10, "Call"));
        slices.push_back(slice(Source::camera, 14, 5, "Call"));
        slices.push_back(slice(Source::awake, 15, 30, "Caffeine"));
        slices.push_back(slice(Source::vpn, 16, 40, "Tunnel"));
        slices.push_back(change(at(10, 15, key), 4, "/code/app/src", "app", "/code/app"));
        slices.push_back(change(at(12, 5, key), 2, "/data/raw/in"));
        slices.push_back(change(at(12, 35, key), 3, "/notes"));
        ActivitySlice notes = slice(Source::focus, 12, 40, "Editor");
        notes.path = "/notes/todo.md";
        notes.detail = "todo.md";
        slices.push_back(notes);
        return slices;
    };
    const Records records{{"2026-03-02", daySlices("2026-03-02")},
                          {"2026-03-03", daySlices("2026-03-03")},
                          {day, daySlices(day)}};
    const ActivityTimeline::Days shared = days(records);
    auto trackerOf = [](int n, std::vector<TrackerEntry> entries) {
        return ActivityTracker("0f8e5a52-1b7c-4d1e-9a3b-5c6d7e8f9a" + std::to_string(10 + n), "T" + std::to_string(n),
                               std::move(entries));
    };
    const std::vector<std::vector<TrackerEntry>> entries{
        {{Kind::app, "Editor", "Editor"}},                  // by name, as its catalog lane is
        {{Kind::app, "org.example.Browser", "Browser"}},    // by bundle
        {{Kind::website, "example.com", "example.com"}},    // a site's suffix
        {{Kind::folder, "/code", "code"}},                  // a path's prefix
        {{Kind::project, "app", "app"}},                    // a project's name
        {{Kind::project, "/code/app", "app"}},              // a unit
        {{Kind::agent, "CODEX", "Codex"}},                  // an agent, case aside
        {{Kind::wifi, "Office", "Office"}},
        {{Kind::presence, TrackerEntry::activeValue, TrackerEntry::activeLabel}},
        {{Kind::presence, TrackerEntry::passiveValue, TrackerEntry::passiveLabel}},
        {{Kind::microphone, "Call", "Call"}, {Kind::camera, "Call", "Call"}},
        {{Kind::awake, "Caffeine", "Caffeine"}, {Kind::vpn, "Tunnel", "Tunnel"}},
        {{Kind::folder, "/data", "data"}, {Kind::folder, "/notes", "notes"}, {Kind::power, "Battery", ""}},
    };
    std::vector<ActivityTracker> trackers;
    for (size_t n = 0; n < entries.size(); ++n) trackers.push_back(trackerOf(int(n), entries[n]));
    struct Case {
        const char* from;
        const char* to;
        double width;
    };
    const std::vector<Case> cases{{"2026-03-02", "2026-03-08", 600},  {"2026-03-02", "2026-03-08", 0},
                                  {"2026-03-03", "2026-03-03", 600},  {"2026-03-02", "2026-03-08", 1200},
                                  {"2026-03-01", "2026-03-31", 600},  {"2026-03-02", "2026-03-04", 300},
                                  {"2026-03-02", "2026-03-08", 600},  {"2026-03-03", "2026-03-03", 2400},
                                  {"2026-03-02", "2026-03-08", 0}};
    for (int pass = 0; pass < 2; ++pass) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.from) + " " + c.to + " " + std::to_string(c.width) + " pass " + std::to_string(pass));
            const RangeNavigation period = range(c.from, c.to);
            const ActivityTimeline direct = build(records, period, trackers, c.width);
            ASSERT_EQ(ActivityTimeline::build(shared, period, trackers, c.width, evening(), calendar), direct);
            for (const ActivityTimeline::Lane& each : direct.trackers) EXPECT_GT(each.totals.seconds + each.totals.changes, 0) << each.label;
        }
    }
    // A tracker added later matches the days again; the lanes matched before keep serving.
    std::vector<ActivityTracker> more = trackers;
    more.push_back(trackerOf(99, {{Kind::folder, "/code/app/src", "src"}, {Kind::app, "Browser", "Browser"}}));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("added tracker ") + c.from + " " + c.to + " " + std::to_string(c.width));
        const RangeNavigation period = range(c.from, c.to);
        EXPECT_EQ(ActivityTimeline::build(shared, period, more, c.width, evening(), calendar),
                  build(records, period, more, c.width));
    }
}

TEST_F(ActivityTimelineTest, KeptDaysOfSharedAndCaseVariantTextsRenderAsTheBuildOverTheirSlices) {
    // Texts used in several fields (an app named like a folder, a project like a unit), texts
    // differing in case alone, empty texts, absent and empty units and details: the days match
    // their texts once each, the build over slices matches every slice.
    const std::vector<std::string> texts{"", "/a", "/a/b", "/a/b/c.txt", "a", "A", "a.b", "x.a.b", "Codex", "codex"};
    const std::vector<std::optional<std::string>> optionals{std::nullopt, std::string(), std::string("/a"), std::string("a")};
    std::mt19937 random(20261229);
    auto pick = [&](const auto& pool) { return pool[random() % pool.size()]; };
    Records records;
    for (const char* key : {"2026-03-02", "2026-03-03", "2026-03-04"}) {
        std::vector<ActivitySlice>& slices = records[key];
        for (int i = 0; i < 120; ++i) {
            const int64_t start = at(int(random() % 23), int(random() % 60), key);
            ActivitySlice slice = make(static_cast<Source>(random() % 11), start, start + int64_t(random() % 1800));
            if (slice.source == Source::changes) {
                slice.end = slice.start;
                slice.changes = int64_t(random() % 3) + 1;
            }
            slice.app = pick(texts);
            slice.bundleID = pick(texts);
            slice.website = pick(texts);
            slice.path = pick(texts);
            slice.project = pick(texts);
            slice.unit = pick(optionals);
            slice.detail = pick(optionals);
            slices.push_back(std::move(slice));
        }
    }
    const ActivityTimeline::Days shared = days(records);
    std::vector<ActivityTracker> trackers;
    for (int n = 0; n < 8; ++n) {
        std::vector<TrackerEntry> entries;
        for (size_t k = random() % 3 + 1; k > 0; --k) {
            entries.emplace_back(TrackerEntry::allCases[random() % TrackerEntry::allCases.size()], pick(texts), "label");
        }
        trackers.emplace_back("0f8e5a52-1b7c-4d1e-9a3b-5c6d7e8f9a" + std::to_string(20 + n), "T" + std::to_string(n),
                              std::move(entries));
    }
    for (int pass = 0; pass < 2; ++pass) {
        for (double width : {600.0, 0.0, 1200.0}) {
            SCOPED_TRACE(std::to_string(width) + " pass " + std::to_string(pass));
            const RangeNavigation period = range("2026-03-02", "2026-03-08");
            const ActivityTimeline direct = build(records, period, trackers, width);
            EXPECT_FALSE(direct.lanes.empty());
            EXPECT_EQ(ActivityTimeline::build(shared, period, trackers, width, evening(), calendar), direct);
        }
    }
}

TEST_F(ActivityTimelineTest, PowerSlicesReachNoLaneOrTotal) {
    ActivitySlice power = make(Source::power, at(10), at(12), "Battery");
    power.bundleID = "Battery";
    power.path = "/power";
    const ActivityTimeline timeline =
        build({{day, {power}}}, oneDay(), {tracker({{Kind::power, "Battery", ""}, {Kind::folder, "/power", ""}})});
    EXPECT_EQ(timeline.totals(), ActivityTimeline::Totals{});
    EXPECT_TRUE(timeline.lanes.empty());
    EXPECT_TRUE(timeline.catalog.empty());
    EXPECT_EQ(timeline.trackers[0].totals, ActivityTimeline::Totals{});
}

TEST_F(ActivityTimelineTest, CellsKeepUpToFourDistinctNotesInTimeOrder) {
    std::vector<ActivitySlice> slices;
    for (const auto& [minute, note] : std::vector<std::pair<int, const char*>>{
             {50, "f"}, {10, "b"}, {0, "a"}, {20, "b"}, {30, "c"}, {40, "d"}, {45, "e"}}) {
        slices.push_back(make(Source::focus, at(10, minute), at(10, minute + 1)));
        slices.back().detail = note;
    }
    slices.push_back(make(Source::focus, at(10, 5), at(10, 6)));  // no detail
    const ActivityTimeline timeline = build({{day, slices}}, oneDay());
    EXPECT_EQ(lane(timeline, "app|Editor")->cells[10].notes, (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST(ActivityTimelineTotalsTest, TotalsAndUnionFollowTheirRules) {
    auto make = [](ActivitySlice::Source source, int64_t start, int64_t end, int64_t changes = 0) {
        ActivitySlice slice;
        slice.source = source;
        slice.start = start;
        slice.end = end;
        slice.changes = changes;
        return slice;
    };
    const std::vector<ActivitySlice> slices{
        make(Source::focus, 100, 200),    make(Source::agent, 150, 300), make(Source::wifi, 0, 1000),
        make(Source::changes, 120, 120, 5), make(Source::awake, 2000, 2100), make(Source::vpn, 2100, 2200),
        make(Source::presence, 50, 60),   make(Source::passive, 60, 70), make(Source::microphone, 5000, 5000),
        make(Source::camera, 3000, 3010), make(Source::focus, 4000, 3990, 1)};
    const ActivityTimeline::Totals totals = ActivityTimeline::totals(slices);
    EXPECT_EQ(totals.seconds, 1000 + 200 + 10 + 0);
    EXPECT_EQ(totals.focus, 100);
    EXPECT_EQ(totals.agent, 150);
    EXPECT_EQ(totals.observed, 1000);
    EXPECT_EQ(totals.presence, 10);
    EXPECT_EQ(totals.passive, 10);
    EXPECT_EQ(totals.camera, 10);
    EXPECT_EQ(totals.microphone, 0);
    EXPECT_EQ(totals.changes, 6);
    // Touching intervals merge; a zero-length slice touching nothing stays; changes and a
    // slice ending before its start are left out.
    EXPECT_EQ(ActivityTimeline::unionIntervals(slices),
              (std::vector<Interval>{{0, 1000}, {2000, 2200}, {3000, 3010}, {5000, 5000}}));
    EXPECT_TRUE(ActivityTimeline::unionIntervals({}).empty());
}

TEST(ActivityTimelineTotalsTest, IsInsideChecksThePathAndItsAncestorsButNotTheRoot) {
    const std::set<std::string> folders{"/a", "rel", "/"};
    const std::vector<std::pair<const char*, bool>> cases{
        {"/a", true}, {"/a/b/c", true}, {"/ab", false}, {"/b/c", false}, {"rel/x", true}, {"/", true}, {"", false}};
    for (const auto& [path, inside] : cases) EXPECT_EQ(ActivityTimeline::isInside(folders, path), inside) << path;
    EXPECT_FALSE(ActivityTimeline::isInside({"/a/b"}, "/a"));
}

TEST_F(ActivityTimelineTest, APeriodRenderedAgainAfterAChangeEqualsTheBuildOverItsSlices) {
    // Three finished days and today; the first render keeps what the finished days add up to.
    auto dayOf = [&](const char* key) {
        std::vector<ActivitySlice> slices;
        ActivitySlice editor = make(Source::focus, at(9, 0, key), at(9, 50, key), "Editor");
        editor.path = "/code/app/src/main.c";
        editor.project = "app";
        editor.detail = std::string("main.c ") + key;
        slices.push_back(editor);
        slices.push_back(make(Source::presence, at(8, 30, key), at(12, 0, key), ActivitySlice::presenceApp));
        slices.push_back(change(at(10, 15, key), 4, "/code/app/src", "app", "/code/app"));
        slices.push_back(change(at(11, 5, key), 2, "/data/raw/in"));
        slices.push_back(change(at(13, 35, key), 3, "/notes/" + std::string(key)));
        return slices;
    };
    const char* today = "2026-03-05";
    const Records base{{"2026-03-02", dayOf("2026-03-02")},
                       {"2026-03-03", dayOf("2026-03-03")},
                       {"2026-03-04", dayOf("2026-03-04")},
                       {today, dayOf(today)}};
    const Instant now = instant(at(18, 0, today));
    const RangeNavigation week = range("2026-03-02", "2026-03-08");
    const std::vector<ActivityTracker> trackers{tracker({{Kind::folder, "/code", "code"}, {Kind::app, "Editor", "Editor"}})};
    const ActivityTimeline::Days first = days(base);
    ASSERT_EQ(ActivityTimeline::build(first, week, trackers, 600, now, calendar),
              ActivityTimeline::build(base, week, trackers, 600, now, calendar));

    struct Case {
        const char* name;
        const char* changedDay;  // made anew with these slices; none: the days stay
        std::function<void(std::vector<ActivitySlice>&)> change;
        std::vector<ActivityTracker> trackers;
        double width;
    };
    std::vector<ActivityTracker> more = trackers;
    more.push_back(ActivityTracker("2f8e5a52-1b7c-4d1e-9a3b-5c6d7e8f9a0b", "Raw", {{Kind::folder, "/data/raw", "raw"}}));
    const std::vector<Case> cases{
        {"today moved", today,
         [&](std::vector<ActivitySlice>& slices) {
             slices[1].end = at(17, 30, today);
             slices.push_back(change(at(17, 0, today), 5, "/code/app/src", "app", "/code/app"));
         },
         trackers, 600},
        {"a finished day changed", "2026-03-03",
         [&](std::vector<ActivitySlice>& slices) {
             slices.push_back(change(at(15, 0, "2026-03-03"), 7, "/data/raw/in"));
             slices[0].end = at(9, 55, "2026-03-03");
         },
         trackers, 600},
        {"a tracker added", nullptr, {}, more, 600},
        {"the width changed", nullptr, {}, trackers, 1200},
        {"a folder first named today", today,
         [&](std::vector<ActivitySlice>& slices) { slices.push_back(change(at(16, 0, today), 1, "/data")); },
         trackers, 600},
        {"a project first named today", today,
         [&](std::vector<ActivitySlice>& slices) {
             slices.push_back(change(at(16, 30, today), 1, "/notes/2026-03-02", "notes", "/notes"));
         },
         trackers, 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Records records = base;
        ActivityTimeline::Days shared = first;
        if (c.changedDay) {
            c.change(records[c.changedDay]);
            shared[c.changedDay] = std::make_shared<const ActivityTimelineDay>(records[c.changedDay]);
        }
        const ActivityTimeline direct = ActivityTimeline::build(records, week, c.trackers, c.width, now, calendar);
        // Twice: the second render reads what the first kept of the same days.
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass);
            EXPECT_EQ(ActivityTimeline::build(shared, week, c.trackers, c.width, now, calendar), direct);
        }
    }
}


TEST_F(ActivityTimelineTest, PeriodsEndingOnTheSameDayRevisitedInTurnEqualTheBuildOverTheirSlices) {
    // Eleven days up to today; each finished day's run is kept per first day and bins, so a
    // revisit takes its own period's sums, never another's ending on the same day.
    const char* today = "2026-03-05";
    Records base;
    for (int n = -10; n <= 0; ++n) {
        const std::string key = *LocalDay::dayKey(n, today, calendar);
        const char* k = key.c_str();
        std::vector<ActivitySlice>& slices = base[key];
        ActivitySlice editor = make(Source::focus, at(9, n + 20, k), at(10, 30, k), "Editor");
        editor.path = "/code/app/src/main.c";
        editor.project = "app";
        editor.detail = "main.c " + key;
        slices.push_back(editor);
        slices.push_back(make(Source::presence, at(8, 30, k), at(12, 0, k), ActivitySlice::presenceApp));
        slices.push_back(change(at(10, 15, k), 4 - n, "/code/app/src", "app", "/code/app"));
        if (n % 3 == 0) slices.push_back(change(at(11, 5, k), 2, "/data/raw/in" + std::to_string(-n)));
        if (n % 2 == 0) slices.push_back(make(Source::focus, at(14, 0, k), at(15, 0 - n, k), "Terminal"));
    }
    const Instant now = instant(at(18, 0, today));
    const std::vector<ActivityTracker> trackers{tracker({{Kind::folder, "/code", "code"}, {Kind::app, "Terminal", "Terminal"}})};
    struct Visit {
        RangeNavigation range;
        double width;
        const char* changedDay = nullptr;  // made anew, with one more change, before the render
    };
    const RangeNavigation week = range("2026-03-02", "2026-03-08");
    const RangeNavigation fortnight = range("2026-02-23", "2026-03-08");
    const RangeNavigation later = range("2026-02-25", "2026-03-05");
    const struct {
        const char* name;
        std::vector<Visit> visits;
    } cases[]{
        {"a week and a fortnight in turn", {{week, 600}, {fortnight, 600}, {week, 600}, {fortnight, 600}, {week, 600}}},
        {"a week at two widths in turn", {{week, 600}, {week, 1200}, {week, 600}, {week, 1200}}},
        {"periods starting on other days", {{fortnight, 600}, {later, 600}, {week, 600}, {fortnight, 600}, {later, 600}}},
        {"a finished day changed between visits",
         {{week, 600}, {fortnight, 600}, {week, 600, "2026-03-03"}, {fortnight, 600}, {week, 600, "2026-02-27"},
          {fortnight, 600}, {week, 600}}},
        {"the run's last day changed", {{week, 600}, {fortnight, 600}, {fortnight, 600, "2026-03-04"}, {week, 600}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Records records = base;
        ActivityTimeline::Days shared = days(base);
        for (size_t n = 0; n < c.visits.size(); ++n) {
            SCOPED_TRACE(n);
            const Visit& visit = c.visits[n];
            if (visit.changedDay) {
                std::vector<ActivitySlice>& slices = records[visit.changedDay];
                slices.push_back(change(at(16, 0, visit.changedDay), 3, "/code/app/src", "app", "/code/app"));
                shared[visit.changedDay] = std::make_shared<const ActivityTimelineDay>(slices);
            }
            EXPECT_EQ(ActivityTimeline::build(shared, visit.range, trackers, visit.width, now, calendar),
                      ActivityTimeline::build(records, visit.range, trackers, visit.width, now, calendar));
        }
    }
}

}  // namespace
}  // namespace morrowlake
