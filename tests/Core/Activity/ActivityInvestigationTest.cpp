#include "Core/Activity/ActivityInvestigation.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Core/Places/MountTable.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

using Source = ActivitySlice::Source;

const Calendar& berlin() {
    static const Calendar calendar = Calendar::inTimeZone("Europe/Berlin");
    return calendar;
}

int64_t at(const char* dayKey, int hour, int minute = 0, int second = 0) {
    return LocalDay::range(dayKey, berlin())->start + hour * 3600 + minute * 60 + second;
}

Event event(EventKind kind, int64_t ts, std::string source, std::optional<std::string> key,
            std::optional<std::string> payload, std::optional<int64_t> lastTs = std::nullopt) {
    static int64_t nextID = 1;
    Event made;
    made.id = nextID++;
    made.kind = kind;
    made.ts = ts;
    made.source = std::move(source);
    made.key = std::move(key);
    made.payload = std::move(payload);
    made.lastTs = lastTs;
    return made;
}

void addSpan(std::vector<Event>& events, int64_t start, int64_t end) {
    events.push_back(event(EventKind::session, start, "session", "active_start", R"({"reason":"launch"})"));
    events.push_back(event(EventKind::session, end, "session", "active_end", R"({"reason":"idle"})"));
}

Event window(int64_t ts, std::optional<int64_t> lastTs, nlohmann::json payload, std::string bundle = "org.example.editor") {
    return event(EventKind::window, ts, std::move(bundle), std::nullopt, payload.dump(), lastTs);
}

nlohmann::json titled(std::string app = "Editor", std::string title = "notes") {
    return {{"app", std::move(app)}, {"title", std::move(title)}};
}

ChangeRow change(int64_t bucket, std::string root, std::string path, int64_t here, int64_t away = 0, bool isDir = false,
                 int64_t agent = 0) {
    ChangeRow row;
    row.bucketTs = bucket;
    row.root = std::move(root);
    row.path = std::move(path);
    row.here = here;
    row.away = away;
    row.isDir = isDir;
    row.agent = agent;
    return row;
}

AgentWork agent(std::string tool, std::string workdir, int64_t start, std::optional<int64_t> end, int64_t last) {
    return AgentWork(1, std::move(tool), std::move(workdir), "s", start, end, last, 0);
}

Instant instant(int64_t seconds) { return Instant(std::chrono::seconds(seconds)); }

class ActivityInvestigationTest : public ::testing::Test {
protected:
    testing::ScopedEnvironment home{"HOME", "/home/tester"};

    ProjectUnitResolver resolver(std::set<std::string> boundaries = {}) {
        return ProjectUnitResolver(ProjectBoundaries::fixed(std::move(boundaries)),
                                   std::make_shared<MountTable>(std::vector<MountTable::Mount>{{"/", "ext4"}}, "/home/tester"));
    }

    std::vector<ActivitySlice> slice(const std::string& day, const std::vector<Event>& events,
                                     const std::vector<ChangeRow>& changes = {}, const std::vector<AgentWork>& agents = {},
                                     std::optional<int64_t> now = std::nullopt, std::set<std::string> boundaries = {}) {
        ProjectUnitResolver units = resolver(std::move(boundaries));
        const auto range = LocalDay::range(day, berlin());
        const int64_t nowSeconds = now ? *now : (range ? range->end + 86400 : 0);
        return ActivityInvestigation::slices(day, events, changes, agents, instant(nowSeconds), std::nullopt, units, berlin());
    }

    static std::vector<ActivitySlice> of(const std::vector<ActivitySlice>& slices, Source source) {
        std::vector<ActivitySlice> kept;
        for (const ActivitySlice& s : slices) {
            if (s.source == source) kept.push_back(s);
        }
        return kept;
    }
};

TEST_F(ActivityInvestigationTest, AKeyThatNamesNoDayOrADayWithoutRowsGivesNothing) {
    std::vector<Event> events;
    addSpan(events, at("2025-03-30", 9), at("2025-03-30", 10));
    events.push_back(window(at("2025-03-30", 9), at("2025-03-30", 9, 30), titled()));
    EXPECT_TRUE(slice("2025-3-x", events).empty());
    EXPECT_TRUE(slice("2025-03-30", {}).empty());
}

// The focus run table: each case is a day in Berlin (23-, 24- and 25-hour days), one span and
// a sequence of windows; the expected focus intervals are offsets from the day's start.
TEST_F(ActivityInvestigationTest, FocusRunsEndAtTheLastSamplePlus20SecondsTheNextWindowOrTheCap) {
    struct Case {
        const char* name;
        const char* day;
        std::vector<std::tuple<int64_t, std::optional<int64_t>, nlohmann::json>> windows;  // offsets
        std::vector<std::pair<int64_t, int64_t>> expected;
    };
    const nlohmann::json hidden = {{"app", "Editor"}, {"title", "secret"}, {"hidden", "keyword"}};
    const nlohmann::json empty = titled("Editor", "");
    const std::vector<Case> cases = {
        {"next window far away", "2025-06-02", {{40, 100, titled()}, {500, std::nullopt, titled("Other")}}, {{40, 120}, {500, 520}}},
        {"next window inside the tail", "2025-06-02", {{40, 100, titled()}, {110, std::nullopt, titled("Other")}}, {{40, 110}, {110, 130}}},
        {"hidden window still bounds", "2025-06-02", {{40, 100, titled()}, {110, 400, hidden}}, {{40, 110}}},
        {"empty title still bounds", "2025-06-02", {{40, 100, titled()}, {105, 400, empty}}, {{40, 105}}},
        {"broken payload still bounds", "2025-06-02", {{40, 100, titled()}, {101, 400, "not an object"}}, {{40, 101}}},
        {"no last sample", "2025-06-02", {{40, std::nullopt, titled()}}, {{40, 60}}},
        {"a run is cut into each span", "2025-06-02", {{-100, 9000, titled()}}, {{0, 3600}, {7200, 9020}}},
        {"23-hour day", "2025-03-30", {{7200, 7300, titled()}}, {{7200, 7320}}},
        {"25-hour day", "2025-10-26", {{7200, 7300, titled()}}, {{7200, 7320}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int64_t start = LocalDay::range(c.day, berlin())->start;
        std::vector<Event> events;
        // One span over the first hour, one from 02:00 to 03:00 (wall hours shift on the clock-change days).
        addSpan(events, start, start + 3600);
        addSpan(events, start + 7200, start + 10800);
        for (const auto& [ts, last, payload] : c.windows) {
            events.push_back(window(start + ts, last ? std::optional<int64_t>(start + *last) : std::nullopt, payload));
        }
        std::vector<std::pair<int64_t, int64_t>> got;
        for (const ActivitySlice& s : of(slice(c.day, events), Source::focus)) got.emplace_back(s.start - start, s.end - start);
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(ActivityInvestigationTest, TodaysSlicesStopAtThePresentAndAnOpenAgentEnds1800SecondsAfterItsLastActivity) {
    const int64_t now = at("2025-06-02", 12);
    std::vector<Event> events;
    addSpan(events, at("2025-06-02", 11), at("2025-06-02", 13));
    events.push_back(window(at("2025-06-02", 11, 59, 50), at("2025-06-02", 11, 59, 55), titled()));
    events.push_back(event(EventKind::device, at("2025-06-02", 11, 30), "us.zoom", "microphone",
                           R"({"device":"microphone","app":"Zoom","attribution":"reported"})", at("2025-06-02", 14)));
    const std::vector<AgentWork> agents = {
        agent("claude", "/work/a", at("2025-06-02", 8), std::nullopt, at("2025-06-02", 9)),
        agent("codex", "/work/b", at("2025-06-02", 11), std::nullopt, at("2025-06-02", 11, 50)),
        agent("aider", "relative", at("2025-06-02", 10), at("2025-06-02", 10, 10), at("2025-06-02", 10, 10)),
    };
    const std::vector<ActivitySlice> slices = slice("2025-06-02", events, {}, agents, now);
    for (const ActivitySlice& s : slices) EXPECT_LE(s.end, now);
    const std::vector<ActivitySlice> work = of(slices, Source::agent);
    ASSERT_EQ(work.size(), 3u);
    EXPECT_EQ(work[0].app, "Claude Code");
    EXPECT_EQ(work[0].end, at("2025-06-02", 9, 30));
    EXPECT_EQ(work[1].app, "Codex");
    EXPECT_EQ(work[1].end, now);
    EXPECT_EQ(work[2].app, "aider");
    EXPECT_EQ(work[2].path, "relative");
    EXPECT_EQ(of(slices, Source::focus).at(0).end, now);
    EXPECT_EQ(of(slices, Source::microphone).at(0).end, now);
}

TEST_F(ActivityInvestigationTest, StoredTimesNearTheLimitsSaturateInsteadOfOverflowing) {
    const int64_t max = std::numeric_limits<int64_t>::max();
    std::vector<Event> events;
    addSpan(events, at("2025-06-02", 9), at("2025-06-02", 10));
    events.push_back(window(at("2025-06-02", 9), max - 5, titled()));
    const std::vector<AgentWork> agents = {agent("claude", "/w", at("2025-06-02", 9), std::nullopt, max - 10)};
    const std::vector<ChangeRow> changes = {change(at("2025-06-02", 9), "/r", "a.c", max, 5)};
    const std::vector<ActivitySlice> slices = slice("2025-06-02", events, changes, agents);
    EXPECT_EQ(of(slices, Source::focus).at(0).end, at("2025-06-02", 10));
    EXPECT_EQ(of(slices, Source::agent).at(0).end, LocalDay::range("2025-06-02", berlin())->end);
    EXPECT_EQ(of(slices, Source::changes).at(0).changes, max);
}

TEST_F(ActivityInvestigationTest, WithoutSpansThereIsNoFocusButEveryOtherSourceRemains) {
    std::vector<Event> events;
    events.push_back(window(at("2025-06-02", 9), at("2025-06-02", 9, 5), titled()));
    events.push_back(event(EventKind::device, at("2025-06-02", 9), "us.zoom", "camera",
                           R"({"device":"camera","app":"Zoom","attribution":"reported"})", at("2025-06-02", 9, 5)));
    events.push_back(event(EventKind::power, at("2025-06-02", 9), "com.player", "kept_awake",
                           R"({"state":"kept_awake","app":"Player"})", at("2025-06-02", 9, 30)));
    events.push_back(event(EventKind::vpn, at("2025-06-02", 9), "vpn", "k", R"({"name":"Office","all_traffic":true})",
                           at("2025-06-02", 10)));
    const std::vector<ActivitySlice> slices =
        slice("2025-06-02", events, {change(at("2025-06-02", 9), "/r", "a.c", 1)},
              {agent("claude", "/w", at("2025-06-02", 9), at("2025-06-02", 10), at("2025-06-02", 10))});
    EXPECT_TRUE(of(slices, Source::focus).empty());
    std::vector<Source> sources;
    for (const ActivitySlice& s : slices) sources.push_back(s.source);
    EXPECT_EQ(sources, (std::vector<Source>{Source::agent, Source::camera, Source::awake, Source::vpn, Source::changes}));
    EXPECT_EQ(of(slices, Source::vpn).at(0).detail, "All traffic");
    EXPECT_EQ(of(slices, Source::awake).at(0).app, "Player");
    EXPECT_EQ(of(slices, Source::awake).at(0).bundleID, "com.player");
}

TEST_F(ActivityInvestigationTest, ZeroLengthContextIntervalsStayWhilePassiveTimeIsScreenOnMinusPresence) {
    std::vector<Event> events;
    addSpan(events, at("2025-06-02", 10, 30), at("2025-06-02", 11));
    const int64_t nine = at("2025-06-02", 9);
    events.push_back(event(EventKind::device, nine, "us.zoom", "m", R"({"device":"microphone","app":"Zoom","attribution":"reported"})", nine));
    events.push_back(event(EventKind::power, nine, "unknown", "k", R"({"state":"kept_awake"})", nine));
    events.push_back(event(EventKind::power, nine, "com.tv", "s", R"({"state":"screen_on","app":"TV"})", nine));
    events.push_back(event(EventKind::power, nine, "com.tv", "ac", R"({"state":"ac"})", at("2025-06-02", 12)));
    events.push_back(event(EventKind::vpn, nine, "vpn", "k", R"({"all_traffic":false})", nine));
    events.push_back(event(EventKind::power, at("2025-06-02", 10), "com.tv", "s", R"({"state":"screen_on","app":"TV"})",
                           at("2025-06-02", 12)));
    const std::vector<ActivitySlice> slices = slice("2025-06-02", events);
    ASSERT_EQ(of(slices, Source::microphone).size(), 1u);
    EXPECT_EQ(of(slices, Source::microphone)[0].end, nine);
    ASSERT_EQ(of(slices, Source::awake).size(), 1u);
    EXPECT_EQ(of(slices, Source::awake)[0].app, "Unknown app");
    EXPECT_EQ(of(slices, Source::awake)[0].bundleID, "");
    ASSERT_EQ(of(slices, Source::vpn).size(), 1u);
    EXPECT_EQ(of(slices, Source::vpn)[0].app, "Unnamed VPN");
    EXPECT_EQ(of(slices, Source::vpn)[0].detail, "Only some traffic");
    std::vector<std::pair<int64_t, int64_t>> passive;
    for (const ActivitySlice& s : of(slices, Source::passive)) passive.emplace_back(s.start, s.end);
    EXPECT_EQ(passive, (std::vector<std::pair<int64_t, int64_t>>{{at("2025-06-02", 10), at("2025-06-02", 10, 30)},
                                                                 {at("2025-06-02", 11), at("2025-06-02", 12)}}));
}

TEST_F(ActivityInvestigationTest, DocumentsSitesAndUnitsAttributeFocus) {
    struct Case {
        const char* name;
        nlohmann::json payload;
        std::string path;
        std::string project;
        std::optional<std::string> unit;
        std::string website;
    };
    auto with = [](nlohmann::json extra) {
        nlohmann::json payload = titled();
        payload.update(extra);
        return payload;
    };
    const std::vector<Case> cases = {
        {"web address any case", with({{"document", "HtTpS://example.com/a"}}), "", "", "", ""},
        {"file address", with({{"document", "file:///srv/proj/src/main.c"}}), "/srv/proj/src", "proj", "/srv/proj", ""},
        {"inside no project", with({{"document", "/srv/loose/notes.txt"}}), "/srv/loose", "loose", "/srv/loose", ""},
        {"relative document", with({{"document", "notes.txt"}}), "", "", "", ""},
        {"no document", titled(), "", "", "", ""},
        {"site's project over the document's",
         with({{"document", "/srv/proj/a.c"}, {"url", "https://github.com/owner/repo/pull/3"}}), "/srv/proj", "owner/repo",
         "/srv/proj", "github.com"},
        {"site without project", with({{"url", "https://www.example.com/x"}}), "", "", "", "example.com"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Event> events;
        addSpan(events, at("2025-06-02", 9), at("2025-06-02", 10));
        events.push_back(window(at("2025-06-02", 9), at("2025-06-02", 9, 1), c.payload));
        const std::vector<ActivitySlice> focus = of(slice("2025-06-02", events, {}, {}, std::nullopt, {"/srv/proj"}), Source::focus);
        ASSERT_EQ(focus.size(), 1u);
        EXPECT_EQ(focus[0].path, c.path);
        EXPECT_EQ(focus[0].project, c.project);
        EXPECT_EQ(focus[0].unit, c.unit);
        EXPECT_EQ(focus[0].website, c.website);
        EXPECT_EQ(focus[0].bundleID, "org.example.editor");
    }
}

TEST_F(ActivityInvestigationTest, ChangeRowsBecomePointsAttributedWithinTheirNormalisedRoot) {
    const int64_t bucket = at("2025-06-02", 9);
    const std::vector<ChangeRow> changes = {
        change(bucket, "~/code/", "proj/src/a.c", 2, 1),
        change(bucket, "/data/", "loose/b.txt", 1),
        change(bucket, "/data", "dir", 4, 0, true),
        change(bucket, "/data", "c.txt", 0, 0, false, 3),
    };
    const std::vector<ActivitySlice> slices =
        slice("2025-06-02", {}, changes, {}, std::nullopt, {"/home/tester", "/home/tester/code/proj"});
    ASSERT_EQ(slices.size(), 3u);
    EXPECT_EQ(slices[0].path, "/home/tester/code/proj/src");
    EXPECT_EQ(slices[0].unit, "/home/tester/code/proj");
    EXPECT_EQ(slices[0].project, "proj");
    EXPECT_EQ(slices[0].changes, 3);
    EXPECT_EQ(slices[0].start, bucket);
    EXPECT_EQ(slices[0].end, bucket);
    EXPECT_EQ(slices[1].path, "/data/loose");
    EXPECT_EQ(slices[1].unit, "/data/loose");
    EXPECT_EQ(slices[2].path, "/data/dir");
    EXPECT_EQ(slices[2].unit, "/data/dir");
    EXPECT_EQ(slices[2].project, "dir");
    EXPECT_EQ(ActivityInvestigation::duration(slices, Source::changes), 0);
}

TEST_F(ActivityInvestigationTest, TextsComeOutComposedAndInvalidUTF8NeverStopsTheDay) {
    const std::string decomposed = "Cafe\xCC\x81";  // e + combining acute
    std::vector<Event> events;
    addSpan(events, at("2025-06-02", 9), at("2025-06-02", 10));
    events.push_back(window(at("2025-06-02", 9), at("2025-06-02", 9, 1),
                            {{"app", decomposed}, {"title", "Re\xCC\x81sume\xCC\x81"}, {"document", "/srv/" + decomposed + "/a.txt"}}));
    // A payload whose title is not UTF-8 does not decode: no slice, but the day goes on.
    Event broken = window(at("2025-06-02", 9, 30), at("2025-06-02", 9, 31), titled());
    broken.payload = std::string("{\"app\":\"Editor\",\"title\":\"bad \xFF\xFE\"}");
    events.push_back(broken);
    const std::vector<ActivitySlice> focus = of(slice("2025-06-02", events), Source::focus);
    ASSERT_EQ(focus.size(), 1u);
    EXPECT_EQ(focus[0].app, "Caf\xC3\xA9");
    EXPECT_EQ(focus[0].path, "/srv/Caf\xC3\xA9");
    EXPECT_EQ(focus[0].end, at("2025-06-02", 9, 0, 80));

    ActivitySlice invalid;
    invalid.app = "bad \xFF";
    invalid.normalizeTexts();
    EXPECT_EQ(invalid.app, "bad \xEF\xBF\xBD");
}

TEST_F(ActivityInvestigationTest, DurationIsTheUnionOfOneSource) {
    auto focus = [](int64_t start, int64_t end) {
        ActivitySlice s;
        s.start = start;
        s.end = end;
        return s;
    };
    EXPECT_EQ(ActivityInvestigation::duration({focus(0, 100), focus(50, 150)}, Source::focus), 150);
    EXPECT_EQ(ActivityInvestigation::duration({focus(20, 30), focus(0, 10)}, Source::focus), 20);
    EXPECT_EQ(ActivityInvestigation::duration({focus(0, 100), focus(10, 20)}, Source::focus), 100);
    EXPECT_EQ(ActivityInvestigation::duration({focus(0, 100)}, Source::agent), 0);
    EXPECT_EQ(ActivityInvestigation::duration({focus(10, 5)}, Source::focus), 0);
    const int64_t max = std::numeric_limits<int64_t>::max(), min = std::numeric_limits<int64_t>::min();
    EXPECT_EQ(ActivityInvestigation::duration({focus(min, max), focus(0, 10)}, Source::focus), max);
}

TEST_F(ActivityInvestigationTest, SubtractKeepsThePiecesNoSpanCovers) {
    using Pieces = std::vector<std::pair<int64_t, int64_t>>;
    EXPECT_EQ(ActivityInvestigation::subtract({{30, 60}}, 0, 120), (Pieces{{0, 30}, {60, 120}}));
    EXPECT_EQ(ActivityInvestigation::subtract({{0, 10}, {20, 30}, {100, 200}}, 5, 150), (Pieces{{10, 20}, {30, 100}}));
    EXPECT_EQ(ActivityInvestigation::subtract({{0, 200}}, 5, 150), Pieces{});
    EXPECT_EQ(ActivityInvestigation::subtract({}, 5, 5), Pieces{});
}

TEST_F(ActivityInvestigationTest, PresenceAndWiFiSlicesCompleteTheDay) {
    const LocalDay::Range day = *LocalDay::range("2025-06-02", berlin());
    const std::vector<ActivitySlice> presence = ActivityInvestigation::presenceSlices({{day.start + 10, day.start + 20}});
    ASSERT_EQ(presence.size(), 1u);
    EXPECT_EQ(presence[0].app, "At your Mac");
    EXPECT_FALSE(presence[0].unit);

    WiFiHistory wifi;
    wifi.intervals.push_back({1, WiFiPayload(WiFiPayload::State::connected, "Home"), day.start - 600, day.start + 900, 3});
    wifi.intervals.push_back({2, WiFiPayload(WiFiPayload::State::poweredOff, std::nullopt), day.start, day.start + 60, 1});
    wifi.intervals.push_back({3, WiFiPayload(WiFiPayload::State::connected, "Cafe"), day.start + 50, day.start + 50, 1});
    const std::vector<ActivitySlice> slices = ActivityInvestigation::wifiSlices(wifi, day, day.start + 500);
    ASSERT_EQ(slices.size(), 2u);
    EXPECT_EQ(slices[0].app, "Home");
    EXPECT_EQ(slices[0].start, day.start);
    EXPECT_EQ(slices[0].end, day.start + 500);
    EXPECT_EQ(slices[1].start, slices[1].end);
}

// A changed file is never asked about as a folder: its walk starts at its folder, while a
// folder row is asked about itself.
TEST_F(ActivityInvestigationTest, AChangedFileIsNeverProbedAsAFolder) {
    const int64_t bucket = at("2025-06-02", 9);
    std::vector<std::string> probed;
    ProjectUnitResolver units(ProjectBoundaries([&](const std::string& folder) {
                                  probed.push_back(folder);
                                  return folder == "/data/proj";
                              }),
                              std::make_shared<MountTable>(std::vector<MountTable::Mount>{{"/", "ext4"}}, "/home/tester"));
    const std::vector<ChangeRow> changes = {change(bucket, "/data", "proj/src/a.c", 2), change(bucket, "/data", "loose/b.txt", 1),
                                            change(bucket, "/data", "dir", 4, 0, true)};
    const std::vector<ActivitySlice> slices =
        ActivityInvestigation::slices("2025-06-02", {}, changes, {}, instant(bucket + 86400 * 2), std::nullopt, units, berlin());
    ASSERT_EQ(slices.size(), 3u);
    EXPECT_EQ(slices[0].unit, "/data/proj");
    EXPECT_EQ(slices[1].unit, "/data/loose");
    EXPECT_EQ(slices[2].unit, "/data/dir");
    for (const char* file : {"/data/proj/src/a.c", "/data/loose/b.txt"})
        EXPECT_EQ(std::count(probed.begin(), probed.end(), file), 0) << file;
    EXPECT_EQ(std::count(probed.begin(), probed.end(), "/data/dir"), 1);
    EXPECT_EQ(std::count(probed.begin(), probed.end(), "/data/loose"), 1);
}

// The files of one folder share its attribution, worked out on the first of them; every file
// still comes out as it would alone, whatever its name does to the path.
TEST_F(ActivityInvestigationTest, FilesOfOneFolderComeOutAsEachAlone) {
    const int64_t bucket = at("2025-06-02", 9);
    const std::set<std::string> boundaries{"/home/tester/code/proj", "/data/wt"};
    const std::vector<ChangeRow> changes = {
        change(bucket, "~/code/", "proj/src/a.c", 2, 1),
        change(bucket, "~/code/", "proj/src/b.c", 1),
        change(bucket, "~/code/", "proj/src/c.c ", 1),
        change(bucket, "/data", "loose/x.txt", 1),
        change(bucket, "/data", "loose/y.txt", 3),
        change(bucket, "/data", "loose/loose", 3),
        change(bucket, "/data", "repo/.worktrees/wt/src/m.c", 1),
        change(bucket, "/data", "repo/.worktrees/wt/src/n.c", 1),
        change(bucket, "/data", "repo/.worktrees/p.c", 1),
        change(bucket, "/data", "repo/.worktrees/q.c", 1),
        change(bucket, "/data", "wt", 2),
        change(bucket, "/data", "z.c", 2),
        change(bucket, "/data/loose", "w.c", 2),
        change(bucket + 900, "/data", "loose/x.txt", 1),
    };
    ProjectUnitResolver units = resolver(boundaries);
    const std::vector<ActivitySlice> together = ActivityInvestigation::changeSlices(changes, units);
    std::vector<ActivitySlice> alone;
    for (const ChangeRow& row : changes) {
        ProjectUnitResolver fresh = resolver(boundaries);
        for (ActivitySlice& slice : ActivityInvestigation::changeSlices({row}, fresh)) alone.push_back(std::move(slice));
    }
    ASSERT_EQ(together.size(), changes.size());
    EXPECT_EQ(together, alone);
    EXPECT_EQ(together[1].unit, "/home/tester/code/proj");
    EXPECT_EQ(together[4].path, "/data/loose");
}

}  // namespace
}  // namespace morrowlake
