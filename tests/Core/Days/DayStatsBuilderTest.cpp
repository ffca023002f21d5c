#include "Core/Days/DayStatsBuilder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "Core/CaptureRules/DirectoryLabel.hpp"
#include "Core/Changes/ChangeRow.hpp"
#include "Core/Events/Event.hpp"
#include "Support/DayRecordPrinting.hpp"
#include "Support/EventRow.hpp"

namespace morrowlake {
namespace {

using testing::eventRow;

class DayStatsBuilderTest : public ::testing::Test {
protected:
    Calendar calendar = Calendar::inTimeZone("Europe/Berlin");

    int64_t at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) const {
        return unixSeconds(*calendar.date(year, month, day, hour, minute, second));
    }
    // Times on 2024-05-06 by "HH:MM".
    int64_t t(int hour, int minute = 0, int second = 0) const { return at(2024, 5, 6, hour, minute, second); }
    LocalDay::Range day() const { return *LocalDay::range("2024-05-06", calendar); }

    static Event session(int64_t ts, const char* key, std::optional<int64_t> id = std::nullopt) {
        Event event = eventRow(id, EventKind::session, "session", ts, std::nullopt, "{\"reason\":\"x\"}");
        event.key = key;
        return event;
    }
    static Event window(int64_t ts, std::optional<int64_t> lastTs, std::string source, std::optional<std::string> payload,
                        std::optional<int64_t> samples = std::nullopt) {
        Event event = eventRow(std::nullopt, EventKind::window, std::move(source), ts, lastTs, std::move(payload));
        event.samples = samples;
        return event;
    }
    static std::string titled(const std::string& app, const std::string& title = "notes.md") {
        return "{\"app\":\"" + app + "\",\"title\":\"" + title + "\"}";
    }
    static ChangeRow change(int64_t bucket, std::string root, std::string path, bool isDir, int64_t here,
                            int64_t away = 0, int64_t agent = 0) {
        ChangeRow row;
        row.bucketTs = bucket;
        row.root = std::move(root);
        row.path = std::move(path);
        row.isDir = isDir;
        row.here = here;
        row.away = away;
        row.agent = agent;
        return row;
    }
};

TEST_F(DayStatsBuilderTest, SpansOfTheSessionEvents) {
    const int64_t later = at(2024, 5, 8);  // long after the day
    const int64_t midnight = day().start, dayEnd = day().end;
    const std::optional<int64_t> none;
    struct Case {
        const char* name;
        std::vector<Event> events;
        int64_t now;
        std::optional<int64_t> heartbeat;
        std::vector<ActiveSpan> spans;
    };
    const Case cases[] = {
        {"no session events", {window(t(9), t(10), "a", titled("A"))}, later, none, {}},
        {"a start and an end", {session(t(9), "active_start"), session(t(11, 30), "active_end")}, later, none,
         {{t(9), t(11, 30)}}},
        {"an end first runs from midnight", {session(t(8, 15), "active_end")}, later, none, {{midnight, t(8, 15)}}},
        // A second end never reopens from midnight: it continues from the previous end.
        {"two ends after one start",
         {session(t(9), "active_start"), session(t(10), "active_end"), session(t(12), "active_end")}, later, none,
         {{t(9), t(10)}, {t(10), t(12)}}},
        {"three ends after one start",
         {session(t(9), "active_start"), session(t(10), "active_end"), session(t(12), "active_end"),
          session(t(13), "active_end")},
         later, none, {{t(9), t(10)}, {t(10), t(12)}, {t(12), t(13)}}},
        {"a repeated end at the same second adds nothing",
         {session(t(9), "active_start"), session(t(10), "active_end"), session(t(10), "active_end")}, later, none,
         {{t(9), t(10)}}},
        {"two starts, heartbeat between them",
         {session(t(9), "active_start"), session(t(9, 30), "active_start")}, later, t(9, 10),
         {{t(9), t(9, 10)}, {t(9, 30), t(9, 31)}}},
        {"two starts, no heartbeat", {session(t(9), "active_start"), session(t(9, 30), "active_start")}, later, none,
         {{t(9), t(9, 1)}, {t(9, 30), t(9, 31)}}},
        {"two starts, heartbeat after the second",
         {session(t(9), "active_start"), session(t(9, 30), "active_start")}, later, t(9, 45),
         {{t(9), t(9, 1)}, {t(9, 30), t(9, 45)}}},
        {"live start", {session(t(9), "active_start")}, t(9, 5), t(9, 4), {{t(9), t(9, 5)}}},
        {"stale start ends at the heartbeat", {session(t(9), "active_start")}, t(12), t(10), {{t(9), t(10)}}},
        {"stale start without heartbeat", {session(t(9), "active_start")}, t(12), none, {{t(9), t(9, 1)}}},
        {"past day ends at its heartbeat", {session(t(23, 50), "active_start")}, later, t(23, 58),
         {{t(23, 50), t(23, 58)}}},
        {"a heartbeat in a later day is capped at the day end", {session(t(23, 50), "active_start")}, later,
         dayEnd + 1800, {{t(23, 50), dayEnd}}},
        {"a day after now has no open span", {session(t(9), "active_start")}, midnight - 3600, none, {}},
        {"start and end in one second", {session(t(9), "active_start"), session(t(9), "active_end")}, later, none,
         {}},
        {"unknown keys and other kinds change nothing",
         {session(t(9), "active_start"), session(t(9, 30), "resume"), window(t(9, 40), none, "a", titled("A")),
          session(t(10), "active_end")},
         later, none, {{t(9), t(10)}}},
        // Sorted by ts, then id: the end (id 1) comes before the start (id 2) of the same second.
        {"equal times in id order", {session(t(10), "active_start", 2), session(t(10), "active_end", 1)}, later,
         none, {{midnight, t(10)}, {t(10), t(10, 1)}}},
        {"input order does not matter",
         {session(t(11), "active_end", 4), session(t(9), "active_start", 3)}, later, none, {{t(9), t(11)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DayStatsBuilder::spans(c.events, day(), c.now, c.heartbeat), c.spans);
    }
}

TEST_F(DayStatsBuilderTest, MinutesOfEachLocalHour) {
    const Calendar kolkata = Calendar::inTimeZone("Asia/Kolkata");
    auto in = [](const Calendar& zone, int year, int month, int day, int hour, int minute, int second = 0) {
        return unixSeconds(*zone.date(year, month, day, hour, minute, second));
    };
    // Clocks go back half an hour at 02:00 on 7 April 2024.
    const Calendar lordHowe = Calendar::inTimeZone("Australia/Lord_Howe");
    const int64_t fallBack = at(2024, 10, 27);
    const int64_t lordHoweBack = in(lordHowe, 2024, 4, 7, 0, 0);
    struct Case {
        const char* name;
        const Calendar* zone;
        std::vector<ActiveSpan> spans;
        std::map<int, int64_t> minutes;  // the hours that are not 0
    };
    const Case cases[] = {
        {"no spans", &calendar, {}, {}},
        {"half a minute each side of an hour", &calendar, {{t(10, 59, 30), t(11, 0, 30)}}, {}},
        {"119 seconds show 1 minute", &calendar, {{t(10, 0), t(10, 1, 59)}}, {{10, 1}}},
        {"seconds are summed per hour before cutting", &calendar, {{t(10, 0), t(10, 0, 30)}, {t(10, 5), t(10, 5, 30)}},
         {{10, 1}}},
        {"past midnight into the early hours", &calendar, {{t(23, 30), at(2024, 5, 7, 0, 30)}}, {{23, 30}, {0, 30}}},
        // 23-hour day: 02:00 does not exist, the hour after 01:00 is 03:00.
        {"spring forward", &calendar, {{at(2024, 3, 31, 1, 30), at(2024, 3, 31, 3, 30)}}, {{1, 30}, {3, 30}}},
        // 25-hour day: the hour 02:00 happens twice.
        {"fall back", &calendar, {{at(2024, 10, 27, 1, 30), at(2024, 10, 27, 1, 30) + 3 * 3600}},
         {{1, 30}, {2, 120}, {3, 30}}},
        // Hours start at local midnight, not at whole hours since 1970.
        {"half-hour zone", &kolkata, {{in(kolkata, 2024, 5, 6, 9, 15), in(kolkata, 2024, 5, 6, 10, 45)}},
         {{9, 45}, {10, 45}}},
        {"a span with its end first adds nothing", &calendar, {{t(11), t(10)}}, {}},
        // Many pieces of one 25-hour day, in and out of order: the second 02:00 starts three
        // hours after midnight, and a later day's span in between changes nothing of this day's.
        {"many spans of a fall-back day", &calendar,
         {{fallBack + 3600 + 600, fallBack + 3600 + 1200},
          {fallBack + 3600 + 3000, fallBack + 3600 + 4200},
          {fallBack + 3 * 3600, fallBack + 3 * 3600 + 900},
          {at(2024, 10, 28, 0, 5), at(2024, 10, 28, 0, 15)},
          {fallBack + 6 * 3600, fallBack + 6 * 3600 + 2700}},
         {{0, 10}, {1, 20}, {2, 25}, {5, 45}}},
        // The third hour after midnight reads 01:30 to 02:29: a span starting within it is
        // put in the hour its own start reads.
        {"a half-hour fall-back", &lordHowe,
         {{lordHoweBack + 3600 + 3000, lordHoweBack + 2 * 3600 + 2400},
          {lordHoweBack + 2 * 3600 + 2400, lordHoweBack + 2 * 3600 + 3000},
          {lordHoweBack + 2 * 3600 + 600, lordHoweBack + 2 * 3600 + 900}},
         {{1, 55}, {2, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int64_t> expected(24, 0);
        for (const auto& [hour, minutes] : c.minutes) expected[static_cast<size_t>(hour)] = minutes;
        EXPECT_EQ(DayStatsBuilder::minutesByHour(c.spans, *c.zone), expected);
    }
}

TEST_F(DayStatsBuilderTest, ARecordWithoutRowsIsEmptyButCurrent) {
    const DayStats stats = DayStatsBuilder::build({}, {}, {}, 20, calendar);
    EXPECT_EQ(stats.schema, 2);
    EXPECT_EQ(stats.fingerprint, DayFingerprint{});
    EXPECT_FALSE(stats.eventsMaxTs);
    EXPECT_EQ(stats.activeMinutesByHour, std::vector<int64_t>(24, 0));
    EXPECT_EQ(stats.activeMinutes + stats.sessions + stats.windowEvents + stats.fileChanges, 0);
    EXPECT_TRUE(stats.topApps.empty() && stats.topDirectories.empty() && stats.promptCounts.empty());
    EXPECT_FALSE(stats.firstActiveTs || stats.lastActiveTs);

    // Context events only: a latest moment of 0 and a fingerprint of zeros.
    Event wifi = eventRow(1, EventKind::wifi, "wifi", t(9), t(10), "{}");
    const DayStats context = DayStatsBuilder::build({wifi}, {}, {}, 20, calendar);
    EXPECT_EQ(context.eventsMaxTs, 0);
    EXPECT_EQ(context.fingerprint, DayFingerprint{});

    // Change rows only.
    const DayStats changes =
        DayStatsBuilder::build({}, {change(t(9), "/r", "a.c", false, 1), change(t(11), "/r", "b.c", false, 1)}, {}, 20,
                               calendar);
    EXPECT_EQ(changes.eventsMaxTs, t(11));
    EXPECT_EQ(changes.activeMinutes, 0);
    EXPECT_EQ(changes.fileChanges, 2);
}

TEST_F(DayStatsBuilderTest, ActiveTimeComesFromTheSpans) {
    const DayStats stats = DayStatsBuilder::build({}, {}, {{t(9), t(9) + 90}, {t(13), t(13) + 30}}, 20, calendar);
    EXPECT_EQ(stats.activeMinutes, 2);
    EXPECT_EQ(stats.sessions, 2);
    EXPECT_EQ(stats.longestSessionMinutes, 1);
    EXPECT_EQ(stats.firstActiveTs, t(9));
    EXPECT_EQ(stats.lastActiveTs, t(13) + 30);
    EXPECT_EQ(stats.activeMinutesByHour[9], 1);
    EXPECT_EQ(stats.peakHour(), 9);
}

TEST_F(DayStatsBuilderTest, WindowTimeIsCreditedAndScaledToTheActiveTime) {
    struct Case {
        const char* name;
        std::vector<Event> events;
        std::vector<ActiveSpan> spans;
        int64_t poll;
        std::vector<DayStats::AppStat> apps;
        int64_t hiddenMinutes;
    };
    const std::vector<ActiveSpan> anHour{{t(9), t(10)}};
    const Case cases[] = {
        {"one poll without a last sample", {window(1000, std::nullopt, "a", titled("A"))}, {}, 20, {{"A", "a", 1}}, 0},
        {"length plus one poll", {window(1000, 1600, "a", titled("A"))}, {}, 20, {{"A", "a", 10}}, 0},
        {"scaled by active over window time",
         {window(t(8), t(9, 30), "a", titled("A")), window(t(9, 30), t(10), "h", "{\"app\":\"H\",\"title\":\"\"}")},
         anHour, 0, {{"A", "a", 45}}, 15},
        {"no scaling without active time", {window(t(8), t(10), "a", titled("A"))}, {}, 0, {{"A", "a", 120}}, 0},
        {"no scaling when window time is within the active time", {window(t(9), t(9, 30), "a", titled("A"))},
         anHour, 0, {{"A", "a", 30}}, 0},
        {"ten seconds show one minute, none are left out",
         {window(t(9), t(9) + 10, "a", titled("A")), window(t(9, 5), t(9, 5), "z", titled("Z"))}, {}, 0,
         {{"A", "a", 1}}, 0},
        {"a minute and a half rounds up", {window(t(9), t(9) + 90, "a", titled("A"))}, {}, 0, {{"A", "a", 2}}, 0},
        {"the first event names the application",
         {window(t(9), t(9, 10), "a", titled("First")), window(t(9, 20), t(9, 30), "a", titled("Second"))}, {}, 0,
         {{"First", "a", 20}}, 0},
        {"one payload text read for two applications",
         {window(t(9), t(9, 10), "a", titled("Same")), window(t(9, 20), t(9, 30), "b", titled("Same")),
          window(t(9, 40), t(9, 50), "a", titled("Same"))},
         {}, 0, {{"Same", "a", 20}, {"Same", "b", 10}}, 0},
        {"the source names an application without a name", {window(t(9), t(9, 10), "com.x", titled(""))}, {}, 0,
         {{"com.x", "com.x", 10}}, 0},
        {"an empty title, no payload, or one that does not read is hidden",
         {window(t(9), t(9, 10), "a", "{\"app\":\"A\",\"title\":\"\"}"), window(t(9, 10), t(9, 20), "a", std::nullopt),
          window(t(9, 20), t(9, 30), "a", "{broken"),
          window(t(9, 30), t(9, 40), "a", "{\"app\":\"A\",\"title\":\"x\",\"hidden\":\"bogus\"}")},
         {}, 0, {}, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DayStats stats = DayStatsBuilder::build(c.events, {}, c.spans, c.poll, calendar);
        EXPECT_EQ(stats.topApps, c.apps);
        EXPECT_EQ(stats.hiddenMinutes, c.hiddenMinutes);
        EXPECT_EQ(stats.windowEvents, static_cast<int64_t>(c.events.size()));
    }
}

TEST_F(DayStatsBuilderTest, CountsOfWindowsPromptsAndFiles) {
    Event prompt = eventRow(1, EventKind::prompt, "claude", t(9), std::nullopt, "{}");
    prompt.samples = 5;  // one prompt per event, whatever its samples
    Event fileWithoutKey = eventRow(2, EventKind::file, "file", t(9), std::nullopt, "{\"root\":\"/w/proj\",\"noisy\":true}");
    fileWithoutKey.samples = 4;
    Event fileWithKey = eventRow(3, EventKind::file, "file", t(9), std::nullopt, "{\"root\":\"/w/proj\",\"noisy\":true}");
    fileWithKey.key = "lib";
    fileWithKey.samples = 2;
    Event fileWithoutPayload = eventRow(4, EventKind::file, "file", t(9), std::nullopt, std::nullopt);
    fileWithoutPayload.key = "loose";
    fileWithoutPayload.samples = 1;
    const std::vector<Event> events{window(t(9), t(9, 10), "a", titled("A"), 7), window(t(9, 20), t(9, 30), "a", titled("A")),
                                    prompt, prompt, eventRow(5, EventKind::prompt, "codex", t(9), std::nullopt, "{}"),
                                    fileWithoutKey, fileWithKey, fileWithKey, fileWithoutPayload};
    const std::vector<ChangeRow> changes{
        change(t(9), "/w/proj", "src/app/main.c", false, 2, 1, 7),
        change(t(9), "/w/proj", "top.c", false, 1),
        change(t(9), "/w/proj", "docs", true, 0, 3),
        change(t(9), "/w/proj", "agent-only.c", false, 0, 0, 5),  // counted only in the fingerprint
    };
    const DayStats stats = DayStatsBuilder::build(events, changes, {}, 20, calendar);
    EXPECT_EQ(stats.windowEvents, 2);
    EXPECT_EQ(stats.windowSamples, 8);  // 7, and 1 for the row without samples
    EXPECT_EQ(stats.promptCounts, (std::map<std::string, int64_t>{{"claude", 2}, {"codex", 1}}));
    EXPECT_EQ(stats.fileChanges, 4 + 2 + 2 + 1 + 3 + 1 + 3);
    EXPECT_EQ(stats.topDirectories,
              (std::vector<DayStats::DirectoryStat>{{"proj", 5}, {"proj/lib", 4}, {"proj/docs", 3}, {"proj/src/app", 3}, {"loose", 1}}));
    EXPECT_EQ(stats.noisyDirectories, 2);  // (proj, "."), (proj, lib)
    EXPECT_EQ(stats.fingerprint->events, 2 + 3 + 4 + 4);
    EXPECT_EQ(stats.fingerprint->samples, 7 + 5 + 5 + 4 + 2 + 2 + 1 + 10 + 1 + 3 + 5);
    EXPECT_EQ(stats.fingerprint->hidden, 1);
    EXPECT_EQ(stats.eventsMaxTs, t(9, 30));
}

// The directory list worked out with the totals is the one their folders give: with ties, one
// folder name in two roots, folders of old file events beside them, and totals read back
// without it (as a stored derivation gives them), which compare equal to totals with it.
TEST_F(DayStatsBuilderTest, TotalsCarryTheDirectoryListTheirFoldersGive) {
    std::vector<ChangeRow> changes;
    for (int i = 0; i < 14; ++i) {
        const std::string root = i % 2 ? "/w/one" : "/w/two";
        changes.push_back(change(t(9), root, "src/m" + std::to_string(i % 7) + "/a.c", false, 1 + i % 4));
    }
    changes.push_back(change(t(10), "/w/one", "lib", true, 4));
    Event file = eventRow(1, EventKind::file, "file", t(9), std::nullopt, "{\"root\":\"/w/one\"}");
    file.key = "lib";
    file.samples = 9;
    const struct {
        const char* name;
        std::vector<Event> events;
    } cases[] = {
        {"change rows alone", {window(t(9), t(9, 10), "a", titled("A"))}},
        {"beside old file events", {window(t(9), t(9, 10), "a", titled("A")), file}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const DayStatsBuilder::ChangeTotals totals = DayStatsBuilder::changeTotals(changes);
        ASSERT_TRUE(totals.directories);
        EXPECT_EQ(*totals.directories, DayStatsBuilder::directories(totals.folders));
        DayStatsBuilder::ChangeTotals readBack = totals;
        readBack.directories.reset();
        EXPECT_EQ(readBack, totals);
        const DayStats built = DayStatsBuilder::build(row.events, changes, {}, 20, calendar);
        EXPECT_EQ(DayStatsBuilder::buildFromTotals(row.events, totals, {}, 20, calendar), built);
        EXPECT_EQ(DayStatsBuilder::buildFromTotals(row.events, readBack, {}, 20, calendar), built);
        EXPECT_EQ(built.topDirectories.size(), DayStats::maxListEntries);
    }
}

// The totals' folders are the plain sums of the counted rows by (root, folder), in whatever
// order the rows come: one folder name under two roots in turns, a root met again after
// another, files at a root's top, folder rows, and rows that count no change.
TEST_F(DayStatsBuilderTest, TotalsSumEachFolderOfEachRootInAnyOrder) {
    std::vector<ChangeRow> rows;
    for (int i = 0; i < 24; ++i) {
        const std::string root = i % 3 == 0 ? "/w/one" : i % 3 == 1 ? "/w/two" : "/w/one/";
        const std::string folder = "src/m" + std::to_string(i % 4);
        rows.push_back(change(t(9) + 900 * (i / 8), root, i % 5 == 0 ? folder : folder + "/f" + std::to_string(i % 3) + ".c",
                              i % 5 == 0, i % 7 == 3 ? 0 : 1 + i % 3, i % 4 == 1 ? 2 : 0, 1));
    }
    rows.push_back(change(t(9), "/w/two", "top.c", false, 2));
    rows.push_back(change(t(10), "/w/one", "top.c", false, 1));
    rows.push_back(change(t(10), "/w/one", "src/m1/none.c", false, 0, 0, 4));
    std::vector<ChangeRow> reversed(rows.rbegin(), rows.rend());
    std::vector<ChangeRow> ordered = rows;
    std::stable_sort(ordered.begin(), ordered.end(), [](const ChangeRow& a, const ChangeRow& b) {
        return std::tie(a.bucketTs, a.root, a.path) < std::tie(b.bucketTs, b.root, b.path);
    });
    const struct {
        const char* name;
        std::vector<ChangeRow> rows;
    } cases[] = {{"roots in turns", rows}, {"reversed", reversed}, {"in the store's order", ordered}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        std::map<DayStatsBuilder::ChangeTotals::Folder, int64_t> expected;
        int64_t files = 0;
        for (const ChangeRow& change : row.rows) {
            if (change.here + change.away < 1) continue;
            std::string folder = change.directory();
            expected[{change.root, folder.empty() ? std::string(".") : folder}] += change.here + change.away;
            files += change.here + change.away;
        }
        const DayStatsBuilder::ChangeTotals totals = DayStatsBuilder::changeTotals(row.rows);
        const std::map<DayStatsBuilder::ChangeTotals::Folder, int64_t> folders(totals.folders.begin(), totals.folders.end());
        EXPECT_EQ(folders, expected);
        EXPECT_EQ(totals.fileChanges, files);
        ASSERT_TRUE(totals.directories);
        EXPECT_EQ(*totals.directories, DayStatsBuilder::directories(totals.folders));
    }
}

// The directory list is what labelling every counted folder with all the day's roots and
// ranking them gives: with fewer folders than places, with ties at the last place, and with the
// busiest folders under one root whose label only the other roots (sharing its last name) settle.
TEST_F(DayStatsBuilderTest, TheDirectoryListLabelsEachFolderAsAllTheRootsTogetherGive) {
    auto rowsOf = [&](int folders, int roots, auto countOf) {
        std::vector<ChangeRow> rows;
        for (int i = 0; i < folders; ++i) {
            const std::string root = std::string(i % roots == 0 ? "/a" : i % roots == 1 ? "/b" : "/c") + "/proj";
            rows.push_back(change(t(9), root, "src/m" + std::to_string(i) + "/a.c", false, countOf(i)));
        }
        return rows;
    };
    const struct {
        const char* name;
        std::vector<ChangeRow> rows;
    } cases[] = {
        {"fewer folders than places", rowsOf(5, 2, [](int i) { return 1 + i; })},
        {"ties at the last place", rowsOf(40, 3, [](int i) { return 1 + i % 4; })},
        {"the busiest under one root", rowsOf(60, 3, [](int i) { return i % 3 == 0 ? 50 + i : 1 + i % 2; })},
        {"one folder", {change(t(9), "/a/proj", "top.c", false, 3)}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const DayStatsBuilder::ChangeTotals totals = DayStatsBuilder::changeTotals(row.rows);
        std::vector<DayStatsBuilder::ChangeTotals::Folder> pairs;
        std::vector<int64_t> counts;
        for (const auto& [folder, count] : totals.folders) {
            pairs.push_back(folder);
            counts.push_back(count);
        }
        const std::vector<std::string> labels = DirectoryLabel::labels(pairs);
        std::vector<DayStats::DirectoryStat> all;
        for (size_t i = 0; i < labels.size(); ++i) all.emplace_back(labels[i], counts[i]);
        const std::vector<DayStats::DirectoryStat> expected = DayStats::ranked(all, DayStats::maxListEntries);
        ASSERT_TRUE(totals.directories);
        EXPECT_EQ(*totals.directories, expected);
        EXPECT_EQ(DayStatsBuilder::directories(totals.folders), expected);
    }
}

TEST_F(DayStatsBuilderTest, ListsAreRankedAndCut) {
    std::vector<Event> events;
    for (int i = 0; i < 12; ++i) {
        const std::string name = std::string(1, static_cast<char>('a' + i));
        events.push_back(window(t(9, i), t(9, i) + 60 * (i + 1), name, titled(name)));
    }
    const DayStats stats = DayStatsBuilder::build(events, {}, {}, 0, calendar);
    ASSERT_EQ(stats.topApps.size(), 8u);
    EXPECT_EQ(stats.topApps.front(), (DayStats::AppStat{"l", "l", 12}));
    EXPECT_EQ(stats.topApps.back(), (DayStats::AppStat{"e", "e", 5}));
}

TEST_F(DayStatsBuilderTest, TheDayKeyGivesTheSpans) {
    const std::vector<Event> events{session(t(9), "active_start", 1), session(t(10), "active_end", 2)};
    const DayStats stats = DayStatsBuilder::build("2024-05-06", events, {}, Instant(std::chrono::seconds(t(12)) + std::chrono::milliseconds(900)),
                                                  20, calendar, std::nullopt);
    EXPECT_EQ(stats.activeMinutes, 60);
    EXPECT_EQ(stats.activeMinutesByHour[9], 60);

    for (const char* bad : {"2024-02-30", "2024-5-6", "someday", ""}) {
        SCOPED_TRACE(bad);
        const DayStats empty = DayStatsBuilder::build(bad, events, {}, Instant(std::chrono::seconds(t(12))), 20, calendar,
                                                      std::nullopt);
        EXPECT_EQ(empty, DayStats::empty());
        EXPECT_FALSE(empty.fingerprint);
    }
}

}  // namespace
}  // namespace morrowlake
