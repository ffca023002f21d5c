#include "Core/Events/EventStore.hpp"

#include <gtest/gtest.h>

#include "Core/Events/CollectorStateKeys.hpp"
#include "Core/Events/WindowPayload.hpp"
#include "Support/DayKeyRanges.hpp"
#include "Support/EventFixtures.hpp"
#include "Support/QueryPlan.hpp"

using namespace morrowlake;

namespace {

struct Sample {
    Sample(int64_t t, std::string title = "Inbox", std::optional<std::string> document = {},
           std::optional<std::string> url = {}, std::optional<HiddenReason> hidden = {}, bool startsNew = false,
           std::string bundleID = "com.apple.mail")
        : t(t), title(std::move(title)), document(std::move(document)), url(std::move(url)), hidden(hidden),
          startsNew(startsNew), bundleID(std::move(bundleID)) {}
    int64_t t;
    std::string title;
    std::optional<std::string> document;
    std::optional<std::string> url;
    std::optional<HiddenReason> hidden;
    bool startsNew;
    std::string bundleID;
};

class EventStoreTest : public ::testing::Test, protected morrowlake::testing::EventStoreFixture {
protected:
    WindowWriteResult record(const Sample& s) {
        return store.recordWindowSample("Mail", s.bundleID, s.title, s.document, s.url, s.hidden, s.startsNew,
                                        instant(s.t));
    }
};

}  // namespace

TEST_F(EventStoreTest, WindowSamplesMergeOnlyWithinTheRules) {
    const int64_t noon = at(2024, 3, 12, 12);
    const int64_t lateEvening = at(2024, 3, 12, 23, 59, 50);
    struct Case {
        const char* name;
        Sample first;
        Sample second;
        const char* between;  // SQL run between the two samples, or nullptr
        bool collapsed;
    };
    const Case cases[] = {
        {"120 s merges", {noon}, {noon + 120}, nullptr, true},
        {"121 s inserts", {noon}, {noon + 121}, nullptr, false},
        {"gap counts from last_ts", {noon}, {noon + 200}, "UPDATE events SET last_ts = last_ts + 100", true},
        {"earlier than ts", {noon}, {noon - 1}, nullptr, false},
        {"earlier than last_ts never shortens", {noon}, {noon + 50}, "UPDATE events SET last_ts = last_ts + 100", false},
        {"same second merges", {noon}, {noon}, nullptr, true},
        {"across local midnight", {lateEvening}, {lateEvening + 30}, nullptr, false},
        {"before local midnight", {lateEvening}, {lateEvening + 9}, nullptr, true},
        {"startsNewEvent", {noon}, {noon + 10, "Inbox", {}, {}, {}, true}, nullptr, false},
        {"document changed", {noon}, {noon + 10, "Inbox", "/a.txt"}, nullptr, false},
        {"address changed", {noon, "Inbox", {}, "https://a"}, {noon + 10, "Inbox", {}, "https://b"}, nullptr, false},
        {"hidden reason changed", {noon, "", {}, {}, HiddenReason::app}, {noon + 10, "", {}, {}, HiddenReason::site}, nullptr, false},
        {"other bundle", {noon}, {noon + 10, "Inbox", {}, {}, {}, false, "com.other"}, nullptr, false},
        {"NULL samples", {noon}, {noon + 10}, "UPDATE events SET samples = NULL", true},
        {"payload not JSON", {noon}, {noon + 10}, "UPDATE events SET payload = 'nope'", false},
        {"other kinds between", {noon}, {noon + 10},
         "INSERT INTO events (ts, kind, source) VALUES (strftime('%s','now') + 99999999, 'wifi', 'wifi')", true},
    };
    for (const auto& c : cases) {
        sql("DELETE FROM events");
        WindowWriteResult first = record(c.first);
        ASSERT_EQ(first, (WindowWriteResult{first.eventID, false, 1})) << c.name;
        if (c.between) sql(c.between);
        const std::vector<Event> before = rows();
        WindowWriteResult second = record(c.second);
        const std::vector<Event> after = rows();
        const size_t windows = std::count_if(after.begin(), after.end(), [](const Event& e) { return e.kind == EventKind::window; });
        EXPECT_EQ(second.collapsed, c.collapsed) << c.name;
        if (c.collapsed) {
            EXPECT_EQ(second.eventID, first.eventID) << c.name;
            EXPECT_EQ(second.samples, 2) << c.name;
            EXPECT_EQ(windows, 1u) << c.name;
            EXPECT_EQ(after.front().lastTs, c.second.t) << c.name;
            EXPECT_EQ(after.front().ts, c.first.t) << c.name;
        } else {
            EXPECT_NE(second.eventID, first.eventID) << c.name;
            EXPECT_EQ(second.samples, 1) << c.name;
            EXPECT_EQ(windows, 2u) << c.name;
            EXPECT_EQ(after.front(), before.front()) << c.name << ": the older row is untouched";
        }
    }
}

TEST_F(EventStoreTest, WindowRowsStoreTheCutTitleAndPayload) {
    std::string title(250, 'x');
    record({1000, title, std::string(300, 'd')});
    Event row = rows().at(0);
    EXPECT_EQ(row.key, "com.apple.mail\x1f" + std::string(200, 'x'));
    EXPECT_EQ(row.source, "com.apple.mail");
    EXPECT_EQ(row.lastTs, 1000);
    EXPECT_EQ(row.samples, 1);
    auto payload = row.decodePayload<WindowPayload>();
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->title, std::string(200, 'x'));
    EXPECT_EQ(payload->document, std::string(200, 'd'));
    // A title differing only after character 200 continues the row.
    EXPECT_TRUE(record({1010, std::string(200, 'x') + "yyy", std::string(300, 'd')}).collapsed);
}

TEST_F(EventStoreTest, InsertsDroppedByTheClearedHistoryTriggerReportNoRow) {
    eraseHistory(1000, 2000);
    EXPECT_EQ(record({1500}), (WindowWriteResult{std::nullopt, false, 0}));
    EXPECT_EQ(store.recordPrompt("claude", std::string("/w"), std::nullopt, instant(1500)), std::nullopt);
    EXPECT_EQ(store.recordFileBucket("/r", "a", instant(1800), 3, false), std::nullopt);
    EXPECT_EQ(store.insert(Event{std::nullopt, 1999, EventKind::wifi, "wifi", "k", "{}", 1999, 1}), std::nullopt);
    EXPECT_TRUE(rows().empty());
    // Session rows are exempt; a row outside the range is written.
    EXPECT_TRUE(store.recordSession(SessionMarker::activeStart, "launch", instant(1500)).has_value());
    EXPECT_TRUE(store.recordPrompt("claude", std::nullopt, std::nullopt, instant(2000)).has_value());
    EXPECT_EQ(rows().size(), 2u);
}

TEST_F(EventStoreTest, FileBucketsAddTheirCountsAndStayNoisy) {
    const Instant bucket = instant(900 * 2000);
    auto first = store.recordFileBucket("/r", "src", bucket, 3, true);
    auto second = store.recordFileBucket("/r", "src", bucket, 4, false);
    auto otherRoot = store.recordFileBucket("/s", "src", bucket, 1, false);
    ASSERT_TRUE(first);
    EXPECT_EQ(second, first);
    EXPECT_NE(otherRoot, first);
    std::vector<Event> all = rows();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].samples, 7);
    EXPECT_EQ(all[0].payload, R"({"noisy":true,"root":"/r"})");
    EXPECT_EQ(all[0].source, "fsevents");
    EXPECT_EQ(all[0].lastTs, 900 * 2000);
    EXPECT_EQ(all[1].payload, R"({"noisy":false,"root":"/s"})");

    // The stored flag is read from the decoded payload, however the text is spaced; a payload
    // that does not decode is not noisy, whatever text it holds.
    sql("UPDATE events SET payload = ? WHERE id = ?", {R"({ "root": "/s", "noisy": true })", *otherRoot});
    store.recordFileBucket("/s", "src", bucket, 1, false);
    sql("INSERT INTO events (ts, kind, source, \"key\", payload, last_ts, samples) "
        "VALUES (?, 'file', 'fsevents', 'lib', '{\"flag\":{\"noisy\":true},\"noisy\":1,\"root\":\"\"}', ?, 1)",
        {900 * 2000, 900 * 2000});
    store.recordFileBucket("", "lib", bucket, 1, false);
    all = rows();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[1].payload, R"({"noisy":true,"root":"/s"})");
    EXPECT_EQ(all[2].payload, R"({"noisy":false,"root":""})");
}

TEST_F(EventStoreTest, SessionsPromptsAndPlainInserts) {
    clock->set(instantFromUnixSeconds(5000.7));
    auto end = store.recordSession(SessionMarker::activeEnd, "quit");
    auto early = store.recordSession(SessionMarker::activeStart, "launch", instantFromUnixSeconds(12.9));
    auto negative = store.recordSession(SessionMarker::activeStart, "launch", instantFromUnixSeconds(-12.9));
    auto prompt = store.recordPrompt("codex", std::nullopt, std::string("s-9"), instant(7000));
    auto plain = store.insert(Event{424242, 8000, EventKind::vpn, "vpn", std::nullopt, std::nullopt, std::nullopt, std::nullopt});
    ASSERT_TRUE(end && early && negative && prompt && plain);
    EXPECT_NE(*plain, 424242);

    std::vector<Event> all = rows();
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[0], (Event{end, 5000, EventKind::session, "session", "active_end", R"({"reason":"quit"})", 5000, 1}));
    EXPECT_EQ(all[1].ts, 12);
    EXPECT_EQ(all[2].ts, -12);
    EXPECT_EQ(all[3], (Event{prompt, 7000, EventKind::prompt, "codex", std::nullopt, R"({"session_id":"s-9"})", 7000, 1}));
    EXPECT_EQ(all[4], (Event{plain, 8000, EventKind::vpn, "vpn", std::nullopt, std::nullopt, std::nullopt, std::nullopt}));
}

TEST_F(EventStoreTest, DayReadersUseTheDayOfTheStart) {
    const int64_t d1Late = at(2024, 5, 1, 23, 50), d2Start = at(2024, 5, 2), d2Later = at(2024, 5, 2, 0, 20);
    store.insert(Event{{}, d1Late, EventKind::window, "app", "app\x1f", R"({"app":"A","title":"","hidden":"site"})", d2Later, 4});
    store.insert(Event{{}, d1Late + 60, EventKind::window, "app", "app\x1fT", R"({"app":"A","title":"T","hidden":""})", std::nullopt, -3});
    store.insert(Event{{}, d2Start, EventKind::file, "fsevents", "", R"({"noisy":false,"root":"/r"})", d2Start, 5});
    store.insert(Event{{}, d2Start + 5, EventKind::power, "p", "k", "{}", d2Start + 99999, 2});
    sql("INSERT INTO events (ts, kind, source) VALUES (?, 'telemetry', 'x')", {at(2024, 5, 3, 10)});

    EXPECT_EQ(store.events("2024-05-01").size(), 2u);
    EXPECT_EQ(store.events("2024-05-02").size(), 2u);
    EXPECT_EQ(store.events("2024-05-02", EventKind::power).size(), 1u);
    EXPECT_TRUE(store.events("2024-05-03").empty());  // foreign kinds are invisible
    EXPECT_EQ(store.events("2024-05-01", "2024-05-03").size(), 4u);
    EXPECT_TRUE(store.events("2024-05-03", "2024-05-01").empty());
    EXPECT_EQ(store.count(), 4);
    EXPECT_EQ(store.lastEvents(2).at(0).kind, EventKind::power);
    EXPECT_EQ(store.firstEventDate(), instant(d1Late));
    EXPECT_EQ(store.maxTs("2024-05-01"), d2Later);
    EXPECT_EQ(store.maxTs("2024-05-02"), d2Start);  // power is context, not activity
    EXPECT_EQ(store.maxTs("2024-05-04"), std::nullopt);

    EXPECT_EQ(store.maxTsByDay(), (std::map<std::string, int64_t>{{"2024-05-01", d2Later}, {"2024-05-02", d2Start}}));
    EXPECT_EQ(store.dayKeysWithEvents(), (std::vector<std::string>{"2024-05-01", "2024-05-02"}));
    EXPECT_EQ(store.dayKeysWithAnyEvents(), (std::vector<std::string>{"2024-05-01", "2024-05-02", "2024-05-03"}));

    auto activity = store.fingerprintsByDay(EventKindFilter::activity);
    EXPECT_EQ(activity["2024-05-01"], (DayFingerprint{2, d2Later, 4, 1}));
    EXPECT_EQ(activity["2024-05-02"], (DayFingerprint{1, d2Start, 5, 0}));
    auto context = store.fingerprintsByDay(EventKindFilter::archivedContext);
    EXPECT_EQ(context, (std::map<std::string, DayFingerprint>{{"2024-05-02", {1, d2Start + 99999, 2, 0}}}));

    for (const char* bad : {"2024-02-30", "2024-5-2", "yesterday", ""}) {
        EXPECT_TRUE(store.events(bad).empty()) << bad;
        EXPECT_EQ(store.activeMinutes(bad), 0) << bad;
        EXPECT_EQ(store.deleteEvents(std::string_view(bad)), 0) << bad;
    }
}

TEST_F(EventStoreTest, FingerprintsAgreeWithTheRowsOfEachDay) {
    // Mixed rows over ten days, across both clock changes.
    int64_t t = at(2024, 3, 27, 8);
    for (int i = 0; i < 400; ++i) {
        t += 1700 + (i % 7) * 600;
        const bool hidden = i % 5 == 0;
        record({t, "T" + std::to_string(i % 3), {}, {}, hidden ? std::optional(HiddenReason::keyword) : std::nullopt});
        if (i % 9 == 0) store.recordFileBucket("/r", "x", instant(t - t % 900), i % 4, false);
    }
    auto prints = store.fingerprintsByDay(EventKindFilter::activity);
    ASSERT_GE(prints.size(), 8u);
    for (const auto& [day, print] : prints) {
        DayFingerprint expected;
        for (const Event& e : store.events(day)) {
            expected.events += 1;
            expected.maxTs = std::max({expected.maxTs, e.ts, e.lastTs.value_or(e.ts)});
            expected.samples += std::max<int64_t>(0, e.samples.value_or(0));
            auto payload = e.decodePayload<WindowPayload>();
            expected.hidden += e.kind == EventKind::window && payload && payload->hidden ? 1 : 0;
        }
        EXPECT_EQ(print, expected) << day;
        EXPECT_EQ(store.maxTsByDay()[day], expected.maxTs) << day;
    }
}

TEST_F(EventStoreTest, RangeFormsGiveTheWholeFormsEntriesOfTheirDays) {
    // Activity, context and foreign rows over three weeks across the clock change, with
    // three empty days (2024-04-02 to 04-04) and a row ending past midnight.
    int64_t t = at(2024, 3, 27, 8);
    for (int i = 0; i < 300; ++i) {
        t += i == 150 ? 4 * 86400 : 1700 + (i % 7) * 600;
        record({t, "T" + std::to_string(i % 3), {}, {}, i % 5 == 0 ? std::optional(HiddenReason::keyword) : std::nullopt});
        if (i % 9 == 0) store.recordFileBucket("/r", "x", instant(t - t % 900), i % 4, false);
        if (i % 11 == 0) store.insert(Event{{}, t + 5, EventKind::vpn, "vpn", "k", "{}", t + 7200, 1});
        if (i % 13 == 0) sql("INSERT INTO events (ts, kind, source) VALUES (?, 'telemetry', 'x')", {t + 9});
    }
    ASSERT_TRUE(store.events("2024-04-03").empty());
    using morrowlake::testing::daysWithin;
    const auto activity = store.fingerprintsByDay(EventKindFilter::activity);
    const auto supported = store.fingerprintsByDay(EventKindFilter::supported);
    const auto context = store.fingerprintsByDay(EventKindFilter::archivedContext);
    const auto maxima = store.maxTsByDay();
    const auto withEvents = store.dayKeysWithEvents();
    const auto withAny = store.dayKeysWithAnyEvents();
    ASSERT_GE(activity.size(), 12u);
    ASSERT_FALSE(context.empty());
    for (const auto& span : morrowlake::testing::berlinSpring2024Spans()) {
        SCOPED_TRACE(std::string(span.from) + " to " + span.to);
        EXPECT_EQ(store.fingerprintsByDay(EventKindFilter::activity, span.from, span.to),
                  daysWithin(activity, span.from, span.to));
        EXPECT_EQ(store.fingerprintsByDay(EventKindFilter::supported, span.from, span.to),
                  daysWithin(supported, span.from, span.to));
        EXPECT_EQ(store.fingerprintsByDay(EventKindFilter::archivedContext, span.from, span.to),
                  daysWithin(context, span.from, span.to));
        EXPECT_EQ(store.maxTsByDay(span.from, span.to), daysWithin(maxima, span.from, span.to));
        EXPECT_EQ(store.dayKeysWithEvents(span.from, span.to), daysWithin(withEvents, span.from, span.to));
        EXPECT_EQ(store.dayKeysWithAnyEvents(span.from, span.to), daysWithin(withAny, span.from, span.to));
    }
    // Reversed spans and keys that are not day keys read nothing.
    for (const char* bad : morrowlake::testing::badDayKeys()) {
        SCOPED_TRACE(bad);
        EXPECT_TRUE(store.fingerprintsByDay(EventKindFilter::activity, bad, "2024-04-30").empty());
        EXPECT_TRUE(store.maxTsByDay("2024-03-01", bad).empty());
        EXPECT_TRUE(store.dayKeysWithAnyEvents(bad, bad).empty());
    }
    EXPECT_TRUE(store.dayKeysWithEvents("2024-04-01", "2024-03-30").empty());
}

TEST_F(EventStoreTest, DayKeySeeksGiveTheKeysOfTheOldStatements) {
    // The old readers: every distinct ts, of the activity kinds or of any kind.
    auto old = [&](const std::string& where) {
        std::set<std::string> keys;
        database->read([&](Connection& db) {
            db.forEach("SELECT DISTINCT ts FROM events" + where + " ORDER BY ts ASC", {}, [&](const Row& row) {
                keys.insert(LocalDay::dayKey(instant(row.get<int64_t>(0)), calendar));
            });
        });
        return std::vector<std::string>(keys.begin(), keys.end());
    };
    EXPECT_TRUE(store.dayKeysWithAnyEvents().empty());
    // Rows on both sides of each midnight, both clock changes, a day with only foreign or
    // context rows, negative and far times.
    for (int64_t t : {at(2024, 3, 30, 23, 59, 59), at(2024, 3, 31), at(2024, 3, 31, 23, 59, 59), at(2024, 4, 1),
                      at(2024, 10, 27, 2, 30), at(2024, 10, 27, 23, 59, 59), at(1969, 12, 31, 23), int64_t{-1}})
        store.insert(Event{{}, t, EventKind::window, "a", "a\x1f", "{}", t, 1});
    store.insert(Event{{}, at(2024, 5, 1, 12), EventKind::wifi, "wifi", {}, "{}", {}, 1});
    sql("INSERT INTO events (ts, kind, source) VALUES (?, 'telemetry', 'x')", {at(2024, 5, 2, 12)});
    store.recordSession(SessionMarker::activeStart, "launch", instant(at(2030, 1, 1, 0, 0, 1)));
    EXPECT_EQ(store.dayKeysWithEvents(), old(" WHERE " + EventKind::activitySQL()));
    EXPECT_EQ(store.dayKeysWithAnyEvents(), old(""));
    EXPECT_EQ(store.dayKeysWithAnyEvents().size(), 9u);
}

TEST_F(EventStoreTest, ReadersSeekThroughIndexes) {
    int64_t t = at(2024, 3, 27, 8);
    for (int i = 0; i < 50; ++i) {
        t += 1700;
        record({t, "T" + std::to_string(i % 3)});
        store.insert(Event{{}, t + 5, EventKind::vpn, "vpn", "k", "{}", t + 7200, 1});
    }
    morrowlake::testing::StatementLog log(*database);
    for (EventKindFilter filter : {EventKindFilter::activity, EventKindFilter::supported,
                                   EventKindFilter::archivedContext}) {
        store.fingerprintsByDay(filter);
        store.fingerprintsByDay(filter, "2024-03-27", "2024-03-28");
    }
    store.maxTsByDay();
    store.maxTsByDay("2024-03-27", "2024-03-28");
    store.dayKeysWithEvents();
    store.dayKeysWithEvents("2024-03-27", "2024-03-28");
    store.dayKeysWithAnyEvents();
    store.dayKeysWithAnyEvents("2024-03-27", "2024-03-28");
    store.events("2024-03-27");
    store.maxTs("2024-03-27");
    store.activeMinutes("2024-03-27");
    ASSERT_GE(log.statements().size(), 12u);
    for (const std::string& statement : log.statements()) {
        SCOPED_TRACE(statement);
        EXPECT_EQ(morrowlake::testing::historyScans(morrowlake::testing::queryPlan(*database, statement)),
                  std::vector<std::string>{});
    }
}

TEST_F(EventStoreTest, DeletesRemoveByStartTime) {
    const int64_t late = at(2024, 5, 1, 23, 50), next = at(2024, 5, 2);
    store.insert(Event{{}, late, EventKind::window, "a", "a\x1f", "{}", next + 1200, 1});
    store.insert(Event{{}, next, EventKind::window, "a", "a\x1f", "{}", next, 1});
    sql("INSERT INTO events (ts, kind, source) VALUES (?, 'telemetry', 'x')", {late + 1});
    EXPECT_EQ(store.deleteEvents(std::string_view("2024-05-01")), 2);  // foreign kinds too
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows()[0].ts, next);

    store.recordPrompt("codex", {}, {}, instant(100));
    store.recordPrompt("codex", {}, {}, instant(200));
    store.recordPrompt("claude", {}, {}, instant(200));
    EXPECT_EQ(store.deletePrompts("codex", 150), 1);
    EXPECT_EQ(store.deleteEvents(int64_t{next}), 2);
    EXPECT_EQ(rows().size(), 1u);
}

TEST_F(EventStoreTest, ActiveMinutesFollowTheSessionRows) {
    struct Row {
        int hour, minute;
        const char* key;
    };
    struct Case {
        const char* name;
        int year, month, day;
        std::vector<Row> rows;
        std::optional<std::string> heartbeat;  // "H:M" on the day, or a literal text
        int64_t nowOffset;                    // seconds after the day's midnight, or a far-future marker
        int64_t minutes;
    };
    const int64_t past = 400 * 86400;  // the clock far after the day
    const Case cases[] = {
        {"two closed spans", 2024, 5, 6, {{9, 0, "active_start"}, {10, 0, "active_end"}, {11, 0, "active_start"}, {11, 30, "active_end"}}, {}, past, 90},
        {"an end first counts from midnight", 2024, 5, 6, {{8, 0, "active_end"}}, {}, past, 480},
        {"an end first on a 23-hour day", 2024, 3, 31, {{8, 0, "active_end"}}, {}, past, 420},
        {"an end first on a 25-hour day", 2024, 10, 27, {{8, 0, "active_end"}}, {}, past, 540},
        {"a second end continues from the first, not from midnight", 2024, 5, 6, {{1, 0, "active_start"}, {2, 0, "active_end"}, {3, 0, "active_end"}}, {}, past, 120},
        {"dangling start without heartbeat", 2024, 5, 6, {{23, 0, "active_start"}}, {}, past, 1},
        {"dangling start, heartbeat not later", 2024, 5, 6, {{23, 0, "active_start"}}, "22:59", past, 1},
        {"dangling start, later heartbeat runs to midnight", 2024, 5, 6, {{23, 0, "active_start"}}, "+1d", past, 60},
        {"dangling start, heartbeat within the day", 2024, 5, 6, {{22, 0, "active_start"}}, "22:45", past, 45},
        {"live today", 2024, 5, 6, {{9, 0, "active_start"}}, "09:30:30", 9 * 3600 + 30 * 60 + 59, 30},
        {"today ends at a stale heartbeat", 2024, 5, 6, {{9, 0, "active_start"}}, "09:20", 9 * 3600 + 30 * 60, 20},
        {"live without heartbeat", 2024, 5, 6, {{9, 0, "active_start"}}, {}, 9 * 3600 + 100, 1},
        {"two starts in a row", 2024, 5, 6, {{9, 0, "active_start"}, {9, 10, "active_start"}}, {}, past, 2},
        {"unknown keys change nothing", 2024, 5, 6, {{9, 0, "active_start"}, {9, 30, "resume"}, {10, 0, "active_end"}}, {}, past, 60},
        {"a heartbeat that does not parse is absent", 2024, 5, 6, {{23, 0, "active_start"}}, " 99999999999", past, 1},
        {"a future day counts nothing open", 2024, 5, 6, {{9, 0, "active_start"}}, {}, -86400, 0},
    };
    for (const auto& c : cases) {
        sql("DELETE FROM events");
        sql("DELETE FROM collector_state");
        const int64_t midnight = at(c.year, c.month, c.day);
        for (const Row& r : c.rows) {
            store.insert(Event{{}, at(c.year, c.month, c.day, r.hour, r.minute), EventKind::session, "session", r.key,
                               "{}", {}, 1});
        }
        if (c.heartbeat) {
            std::string text = *c.heartbeat;
            int h, m, s = 0;
            if (text == "+1d") text = std::to_string(midnight + 27 * 3600);
            else if (std::sscanf(text.c_str(), "%d:%d:%d", &h, &m, &s) >= 2) text = std::to_string(at(c.year, c.month, c.day, h, m, s));
            sql("INSERT INTO collector_state (key, value) VALUES ('session.heartbeat', ?)", {text});
        }
        clock->set(instant(midnight + c.nowOffset));
        EXPECT_EQ(store.activeMinutes(LocalDay::dayKey(instant(midnight), calendar)), c.minutes) << c.name;
    }
}

TEST_F(EventStoreTest, ActiveSecondsAreCreditedToTheLocalHourOfEachChunk) {
    store.recordSession(SessionMarker::activeStart, "launch", instant(at(2024, 5, 6, 9, 50)));
    store.recordSession(SessionMarker::activeEnd, "idle", instant(at(2024, 5, 6, 10, 20)));
    // Across the clock change the repeated hour 2 gets both of its real hours.
    store.recordSession(SessionMarker::activeStart, "launch", instant(at(2024, 10, 27, 1, 30)));
    store.recordSession(SessionMarker::activeEnd, "idle", instant(at(2024, 10, 27, 1, 30) + 3 * 3600));
    clock->set(instant(at(2025, 1, 1)));
    EXPECT_EQ(store.activeSecondsByHour("2024-05-06"), (std::map<int, int64_t>{{9, 600}, {10, 1200}}));
    EXPECT_EQ(store.activeSecondsByHour("2024-10-27"), (std::map<int, int64_t>{{1, 1800}, {2, 7200}, {3, 1800}}));
    EXPECT_EQ(store.activeMinutes("2024-10-27"), 180);
    EXPECT_TRUE(store.activeSecondsByHour("2024-02-30").empty());
}

TEST_F(EventStoreTest, DanglingStartsAndTheHeartbeat) {
    for (auto [hour, marker] : {std::pair{8, SessionMarker::activeStart}, {9, SessionMarker::activeStart},
                                {10, SessionMarker::activeEnd}, {11, SessionMarker::activeStart}}) {
        store.recordSession(marker, "x", instant(at(2024, 5, 6, hour)));
    }
    store.insert(Event{{}, at(2024, 5, 6, 12), EventKind::session, "session", std::nullopt, "{}", {}, 1});
    EXPECT_EQ(store.danglingSessionStarts(),
              (std::vector<EventStore::DanglingStart>{{at(2024, 5, 6, 8), at(2024, 5, 6, 9)}, {at(2024, 5, 6, 11), std::nullopt}}));

    struct Case {
        std::optional<std::string> text;
        std::optional<int64_t> expected;
    };
    const Case cases[] = {{std::nullopt, std::nullopt}, {"1700000000", 1700000000}, {"+5", 5}, {"-5", -5},
                          {"", std::nullopt},           {" 5", std::nullopt},       {"5.0", std::nullopt}};
    for (const auto& c : cases) {
        sql("DELETE FROM collector_state");
        if (c.text) sql("INSERT INTO collector_state (key, value) VALUES (?, ?)", {CollectorStateKeys::sessionHeartbeat, *c.text});
        EXPECT_EQ(store.sessionHeartbeat(), c.expected) << c.text.value_or("<none>");
    }
}

TEST_F(EventStoreTest, TsBoundsOfTheActivityKinds) {
    EXPECT_FALSE(store.tsBounds(EventKindFilter::activity));
    store.insert(Event{{}, 500, EventKind::wifi, "wifi", std::nullopt, "{}", 9000, 1});
    EXPECT_FALSE(store.tsBounds(EventKindFilter::activity));
    EXPECT_EQ(store.tsBounds(EventKindFilter::supported), (std::pair<int64_t, int64_t>{500, 500}));
    store.insert(Event{{}, 2000, EventKind::prompt, "claude", std::nullopt, "{}", {}, 1});
    store.insert(Event{{}, 1000, EventKind::window, "a", std::nullopt, "{}", 1500, 1});
    store.insert(Event{{}, 3000, EventKind::session, "session", "active_end", "{}", {}, 1});
    EXPECT_EQ(store.tsBounds(EventKindFilter::activity), (std::pair<int64_t, int64_t>{1000, 3000}));
    for (const char* sql : {"SELECT MIN(ts) FROM events WHERE kind = ?", "SELECT MAX(ts) FROM events WHERE kind = ?"}) {
        EXPECT_TRUE(morrowlake::testing::historyScans(morrowlake::testing::queryPlan(*database, sql)).empty()) << sql;
    }
}
