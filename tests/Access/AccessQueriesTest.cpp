#include "Access/AccessQueries.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "Support/AccessConformance.hpp"
#include "Support/AccessFixtures.hpp"
#include "Support/AccessPlaceFixtures.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

using testing::AccessCase;
using testing::AccessFixture;
using testing::answered;
using testing::refused;

// Arguments of one events call, named so a table row reads like the call.
struct EventsCall {
    std::optional<std::string> kind = std::nullopt, source = std::nullopt, from = std::nullopt, to = std::nullopt;
    std::optional<int64_t> limit = std::nullopt;
    std::optional<std::string> cursor = std::nullopt;
};

std::function<nlohmann::json(const AccessQueries&)> events(EventsCall call) {
    return [call](const AccessQueries& queries) {
        return queries.events(call.kind, call.source, call.from, call.to, call.limit, call.cursor).json();
    };
}

const std::string emptyNote =
    "No raw events in that range. Morrowlake keeps them for the raw-retention window (14 days by default, "
    "configurable) and then deletes them; use morrowlake_get_day or morrowlake_stats for older days.";
const std::string promptNote =
    "Prompt events say when and where an agent was prompted; Morrowlake does not keep what was typed.";
const std::string hiddenNote =
    "Some window events carry `hidden` and no title: an “Always ignore” rule blanked them when they were "
    "recorded. The title was never stored.";

std::string dateMessage(const char* field, const std::string& value) {
    return std::string(field) + " must be a date as YYYY-MM-DD, got “" + value + "”.";
}
std::string kindMessage(const std::string& value) {
    return "kind must be one of session, window, file, prompt; got “" + value + "”.";
}
std::string cursorMessage(const std::string& value) {
    return "cursor must be the `next_cursor` from a previous call, got “" + value + "”.";
}

const std::string rawEventsOff =
    "The “Raw events” scope is off in Morrowlake › Settings › Access, so this call returns "
    "nothing. This restriction does not establish whether particular records exist.";
const std::string accessOff =
    "External access is turned off. Open Morrowlake › Settings › Access and turn on “Let other tools "
    "read Morrowlake’s data”. Nothing is readable until then.";

// Today is 2024-04-05 in Berlin; the default 14 days are 2024-03-23 … 2024-04-05. In them: a
// prompt and a hidden window at the first second, 1200 plain window rows on 25 March, a
// session at the last second and a Wi-Fi row; a window just before and a session just after.
class AccessQueriesTest : public ::testing::Test {
protected:
    void SetUp() override {
        fixture.insert(EventKind::window, "editor", fixture.at(2024, 3, 22, 23, 59, 59), std::nullopt,
                       R"({"app":"Editor","title":"before"})");
        firstSecond = fixture.at(2024, 3, 23);
        fixture.insert(EventKind::prompt, "claude", firstSecond, "/home/me/src", R"({"session_id":"s-1"})");
        hiddenID = fixture.insert(EventKind::window, "editor", firstSecond, std::nullopt,
                                  R"({"app":"Editor","title":"","hidden":"keyword"})");
        fixture.database->write([&](Connection& db) {
            for (int i = 0; i < 1200; ++i) {
                db.execute("INSERT INTO events (ts, kind, source, payload) VALUES (?, 'window', 'editor', ?)",
                           {fixture.at(2024, 3, 25, 9) + 60 * i, R"({"app":"Editor","title":"notes.md"})"});
            }
        });
        fixture.insert(EventKind::wifi, "wifi", fixture.at(2024, 3, 30, 12), "home", R"({"ssid":"home"})");
        fixture.insert(EventKind::session, "presence", fixture.at(2024, 4, 5, 23, 59, 59), std::nullopt,
                       R"({"reason":"lock"})");
        fixture.insert(EventKind::session, "presence", fixture.at(2024, 4, 6), std::nullopt, R"({"reason":"wake"})");
    }

    void run(const std::vector<AccessCase>& table) {
        for (const AccessCase& row : table) {
            testing::checkAccessCase(row, [&](ExternalAccessSettings consent) { return fixture.queries(consent); });
        }
    }

    AccessFixture fixture;
    int64_t firstSecond = 0;
    int64_t hiddenID = 0;
};

// One row per case; the later queries add their own rows to this table's kind.
TEST_F(AccessQueriesTest, ConformanceOfTheEventsQuery) {
    const ExternalAccessSettings on = AccessFixture::on(), off = AccessFixture::off(),
                                 noRaw = AccessFixture::without(AccessScope::rawEvents);
    const auto page = answered().withOmitted({});
    const std::string afterHidden = std::to_string(firstSecond) + "." + std::to_string(hiddenID);
    run({
        // The order of the checks: consent, range, scope, kind, cursor.
        {"off beats a bad range", off, events({.from = "2024-02-30"}), refused("access_disabled", 403, accessOff)},
        {"off beats a bad everything", off, events({.kind = "wifi", .from = "x", .to = "y", .cursor = "z"}),
         refused("access_disabled", 403, accessOff)},
        {"off with good arguments", off, events({}), refused("access_disabled", 403, accessOff)},
        {"a bad range beats a withheld scope", noRaw, events({.from = "2024-02-30"}),
         refused("bad_argument", 400, dateMessage("from", "2024-02-30"))},
        {"a long range beats a withheld scope", noRaw, events({.from = "2020-01-01", .to = "2024-02-09"}),
         refused("bad_argument", 400, "That range covers 1501 days; ask for at most 1500.")},
        {"a withheld scope beats a bad kind", noRaw, events({.kind = "wifi", .cursor = "a.b"}),
         refused("scope_off", 403, rawEventsOff)},
        {"a withheld scope with good arguments", noRaw, events({}), refused("scope_off", 403, rawEventsOff)},
        {"a bad kind beats a bad cursor", on, events({.kind = "Window", .cursor = "a.b"}),
         refused("bad_argument", 400, kindMessage("Window"))},
        {"other scopes off leave events whole", AccessFixture::without(AccessScope::places), events({}),
         page.cut().count("events", 200)},
        {"stats off", AccessFixture::without(AccessScope::stats), events({}), page.cut()},

        // Day keys and ranges.
        {"a leap day", on, events({.from = "2024-02-29", .to = "2024-02-29"}),
         page.whole().with("from", "2024-02-29").with("to", "2024-02-29").count("events", 0).withNotes({emptyNote})},
        {"no leap day", on, events({.from = "2023-02-29"}), refused("bad_argument", 400, dateMessage("from", "2023-02-29"))},
        {"a short month", on, events({.from = "2024-1-05"}), refused("bad_argument", 400, dateMessage("from", "2024-1-05"))},
        {"a signed year", on, events({.from = "+024-01-05"}), refused("bad_argument", 400, dateMessage("from", "+024-01-05"))},
        {"white space", on, events({.to = " 2024-1-5"}), refused("bad_argument", 400, dateMessage("to", " 2024-1-5"))},
        {"an empty from", on, events({.from = ""}), refused("bad_argument", 400, dateMessage("from", ""))},
        {"an empty to", on, events({.to = ""}), refused("bad_argument", 400, dateMessage("to", ""))},
        {"both bad: to is named", on, events({.from = "x", .to = "y"}), refused("bad_argument", 400, dateMessage("to", "y"))},
        {"1500 days", on, events({.from = "2020-01-01", .to = "2024-02-08"}),
         page.whole().with("from", "2020-01-01").with("to", "2024-02-08").withNotes({emptyNote})},
        {"1501 days", on, events({.from = "2020-01-01", .to = "2024-02-09"}),
         refused("bad_argument", 400, "That range covers 1501 days; ask for at most 1500.")},
        {"1501 days swapped", on, events({.from = "2024-02-09", .to = "2020-01-01"}),
         refused("bad_argument", 400, "That range covers 1501 days; ask for at most 1500.")},
        {"swapped bounds", on, events({.from = "2024-04-05", .to = "2024-03-23", .limit = 1000}),
         page.cut().with("from", "2024-03-23").with("to", "2024-04-05").count("events", 1000)},
        {"the default 14 days", on, events({}), page.with("from", "2024-03-23").with("to", "2024-04-05")},
        {"only an end", on, events({.to = "2024-03-31"}), page.with("from", "2024-03-18").with("to", "2024-03-31")},
        {"only a start after today", on, events({.from = "2024-04-10"}),
         page.whole().with("from", "2024-04-05").with("to", "2024-04-10").count("events", 2)},
        {"the day before the range", on, events({.from = "2024-03-22", .to = "2024-03-22"}),
         page.whole().count("events", 1).withNotes({})},
        {"a day of context rows only", on, events({.from = "2024-03-30", .to = "2024-03-30"}),
         page.whole().count("events", 0).withNotes({emptyNote})},

        // Limits: clamped, never refused.
        {"no limit", on, events({}), page.cut().count("events", 200).withNotes({promptNote, hiddenNote})},
        {"limit 0", on, events({.limit = 0}), page.cut().count("events", 1).withNotes({promptNote})},
        {"limit -5", on, events({.limit = -5}), page.cut().count("events", 1)},
        {"limit minimum", on, events({.limit = std::numeric_limits<int64_t>::min()}), page.cut().count("events", 1)},
        {"limit 1000", on, events({.limit = 1000}), page.cut().count("events", 1000)},
        {"limit 1001", on, events({.limit = 1001}), page.cut().count("events", 1000)},
        {"limit maximum", on, events({.limit = std::numeric_limits<int64_t>::max()}), page.cut().count("events", 1000)},

        // Cursors.
        {"empty pieces are dropped", on, events({.cursor = "12..34"}), page.cut().count("events", 200)},
        {"a plus sign", on, events({.cursor = "+1.2"}), page.cut().count("events", 200)},
        {"letters", on, events({.cursor = "a.b"}), refused("bad_argument", 400, cursorMessage("a.b"))},
        {"three pieces", on, events({.cursor = "1.2.3"}), refused("bad_argument", 400, cursorMessage("1.2.3"))},
        {"one piece", on, events({.cursor = "12"}), refused("bad_argument", 400, cursorMessage("12"))},
        {"an empty cursor", on, events({.cursor = ""}), refused("bad_argument", 400, cursorMessage(""))},
        {"past 64 bits", on, events({.cursor = "9223372036854775808.1"}),
         refused("bad_argument", 400, cursorMessage("9223372036854775808.1"))},
        {"after the hidden row", on, events({.kind = "window", .limit = 1000, .cursor = afterHidden}),
         page.cut().count("events", 1000).withNotes({})},
        {"after the last row", on, events({.cursor = std::to_string(fixture.at(2024, 4, 5, 23, 59, 59)) + ".999999"}),
         page.whole().count("events", 0).withNotes({emptyNote})},

        // Kinds and sources.
        {"a capital letter", on, events({.kind = "Window"}), refused("bad_argument", 400, kindMessage("Window"))},
        {"a context kind", on, events({.kind = "wifi"}), refused("bad_argument", 400, kindMessage("wifi"))},
        {"no kind at all", on, events({.kind = "nothing"}), refused("bad_argument", 400, kindMessage("nothing"))},
        {"a padded kind", on, events({.kind = " session"}), refused("bad_argument", 400, kindMessage(" session"))},
        {"an empty kind", on, events({.kind = ""}), page.cut().count("events", 200)},
        {"sessions", on, events({.kind = "session"}), page.whole().count("events", 1).withNotes({})},
        {"prompts", on, events({.kind = "prompt"}), page.whole().count("events", 1).withNotes({promptNote})},
        {"an empty source", on, events({.source = ""}), page.cut().count("events", 200)},
        {"a source no row has", on, events({.source = "nobody"}),
         page.whole().count("events", 0).withNotes({emptyNote})},
        {"one source", on, events({.source = "claude"}), page.whole().count("events", 1).withNotes({promptNote})},
        {"kind and source", on, events({.kind = "window", .source = "claude"}),
         page.whole().count("events", 0).withNotes({emptyNote})},
    });
}

// The queries over stored day records.
TEST_F(AccessQueriesTest, ConformanceOfTheDayRecordQueries) {
    fixture.database->write([](Connection& db) {
        db.execute("INSERT INTO threads (id, name, status) VALUES ('t-1', 'One', 'active')");
        db.execute("INSERT INTO thread_aliases (thread_id, name) VALUES ('t-1', 'Alias')");
    });
    const ExternalAccessSettings on = AccessFixture::on(), off = AccessFixture::off(),
                                 noDigests = AccessFixture::without(AccessScope::digests);
    const std::string digestsOff =
        "The “Digests and threads” scope is off in Morrowlake › Settings › Access, so this call returns "
        "nothing. This restriction does not establish whether particular records exist.";
    auto days = [](std::optional<std::string> from, std::optional<std::string> to) {
        return [=](const AccessQueries& queries) { return queries.days(from, to, std::nullopt).json(); };
    };
    auto threads = [](std::optional<std::string> status) {
        return [=](const AccessQueries& queries) { return queries.threads(status, std::nullopt).json(); };
    };
    auto thread = [](std::string id) {
        return [=](const AccessQueries& queries) { return queries.thread(id, std::nullopt).json(); };
    };
    const std::string statusMessage = "status must be one of active, paused, done; got “";
    auto weeks = [](std::optional<std::string> from) {
        return [=](const AccessQueries& queries) { return queries.weeks(from, std::nullopt, std::nullopt).json(); };
    };
    auto search = [](std::string q, std::optional<std::string> from) {
        return [=](const AccessQueries& queries) { return queries.search(q, from, std::nullopt, std::nullopt).json(); };
    };
    run({
        {"days: off", off, days("x", std::nullopt), refused("access_disabled", 403, accessOff)},
        {"days: a bad key", noDigests, days("2024-02-30", std::nullopt),
         refused("bad_argument", 400, dateMessage("from", "2024-02-30"))},
        {"days: digests withheld answers", noDigests, days(std::nullopt, std::nullopt),
         answered().withOmitted({"digests"}).with("from", "2024-03-07").with("to", "2024-04-05")},
        {"days: stats withheld answers", AccessFixture::without(AccessScope::stats), days(std::nullopt, std::nullopt),
         answered().withOmitted({"stats"}).with("truncated", false)},
        {"threads: off", off, threads("bad"), refused("access_disabled", 403, accessOff)},
        {"threads: digests withheld beats a bad status", noDigests, threads("Done"),
         answered().withOmitted({"digests"}).count("threads", 0).with("truncated", false)},
        {"threads: Done", on, threads("Done"), refused("bad_argument", 400, statusMessage + "Done”.")},
        {"threads: done and a space", on, threads("done "), refused("bad_argument", 400, statusMessage + "done ”.")},
        {"threads: empty status", on, threads(""), answered().withOmitted({}).count("threads", 1)},
        {"thread: off", off, thread(""), refused("access_disabled", 403, accessOff)},
        {"thread: digests withheld beats an empty id", noDigests, thread(""), refused("scope_off", 403, digestsOff)},
        {"thread: an empty id", on, thread(" \n"), refused("bad_argument", 400, "thread_id is required.")},
        {"thread: spaces and a line break around the id", on, thread("  t-1\n"),
         answered().withOmitted({}).with("truncated", false)},
        {"weeks: off", off, weeks("bad"), refused("access_disabled", 403, accessOff)},
        {"weeks: digests withheld beats a bad week", noDigests, weeks("2025-W54"),
         answered().withOmitted({"digests"}).count("weeks", 0).with("truncated", false)},
        {"weeks: a bad week", on, weeks("2025-w07"),
         refused("bad_argument", 400, "from must be an ISO week as YYYY-Www, got “2025-w07”.")},
        {"search: off", off, search("a", "bad"), refused("access_disabled", 403, accessOff)},
        {"search: one letter beats a withheld scope", noDigests, search(" a ", std::nullopt),
         refused("bad_argument", 400, "q must be at least 2 characters.")},
        {"search: one letter beats a bad range", on, search("a", "bad"),
         refused("bad_argument", 400, "q must be at least 2 characters.")},
        {"search: digests withheld answers empty", noDigests, search("one", std::nullopt),
         answered().withOmitted({"digests"}).count("results", 0).count("searched", 0)},
        {"search: a bad range", on, search("one", "bad"), refused("bad_argument", 400, dateMessage("from", "bad"))},
        {"search: a thread name", on, search("ONE", std::nullopt), answered().withOmitted({}).count("results", 1)},
        {"thread: an alias", on, thread("Alias"), refused("not_found", 404, "No thread “Alias” — nothing stored under that key.")},
    });
}

// The places, day-lanes and overview queries.
TEST_F(AccessQueriesTest, ConformanceOfThePlaceQueries) {
    const ExternalAccessSettings on = AccessFixture::on(), off = AccessFixture::off(),
                                 noPlaces = AccessFixture::without(AccessScope::places);
    ExternalAccessSettings noPlacesOrStats = noPlaces;
    noPlacesOrStats.stats = false;
    struct PlacesCall {
        std::optional<std::string> range = std::nullopt, date = std::nullopt, from = std::nullopt, to = std::nullopt,
                                   tree = std::nullopt;
        bool explain = false;
    };
    auto places = [](PlacesCall call) {
        return [call](const AccessQueries& queries) {
            return queries.places(call.range, call.date, call.from, call.to, call.tree, call.explain).json();
        };
    };
    auto lanes = [](std::string date) {
        return [date](const AccessQueries& queries) { return queries.dayLanes(date).json(); };
    };
    auto overview = [](const AccessQueries& queries) { return queries.overview().json(); };
    const std::string rangeMessage = "range must be one of day, week, 4weeks, quarter; got “";
    const std::string treeMessage = "tree must be one of changes, attention, websites, agents, or all; got “";
    const std::string withheldPlaces =
        "Place names are withheld: the place_names scope is off. Every weight, share and mark below is real; only the "
        "labels were replaced, and `path` was cleared.";
    const auto whole = answered().withOmitted({});
    run({
        // Check order: consent, span (range, date; mixing, to, from, order, length), then tree.
        {"places: off beats everything", off, places({.range = "year", .from = "x", .tree = "files"}),
         refused("access_disabled", 403, accessOff)},
        {"places: a bad range beats a bad date", on, places({.range = "Week", .date = "x", .tree = "files"}),
         refused("bad_argument", 400, rangeMessage + "Week”.")},
        {"places: a bad date beats a bad tree", noPlaces, places({.date = "2024-02-30", .tree = "files"}),
         refused("bad_argument", 400, dateMessage("date", "2024-02-30"))},
        {"places: an empty date", on, places({.date = ""}), refused("bad_argument", 400, dateMessage("date", ""))},
        {"places: mixing beats a bad to", on, places({.range = "day", .to = "x"}),
         refused("bad_argument", 400, "Pass either from/to or range/date, not both.")},
        {"places: order beats length", on, places({.from = "2024-04-05", .to = "2023-01-01"}),
         refused("bad_argument", 400, "from (2024-04-05) is after to (2023-01-01).")},
        {"places: 93 days beats a bad tree", on, places({.from = "2024-01-04", .to = "2024-04-05", .tree = "All"}),
         refused("bad_argument", 400, "That range covers 93 days; places rolls up at most 92 at once.")},
        {"places: a bad tree last", noPlaces, places({.tree = " all"}), refused("bad_argument", 400, treeMessage + " all”.")},
        {"places: files", on, places({.range = "week", .tree = "files"}), refused("bad_argument", 400, treeMessage + "files”.")},

        // Answers.
        {"places: today", on, places({}),
         whole.with("range", "day").with("from", "2024-04-05").with("to", "2024-04-05").with("days", 1).count("trees", 4)},
        {"places: 92 days", on, places({.from = "2024-01-05", .to = "2024-04-05", .tree = "changes"}),
         whole.with("range", "custom").with("days", 92).count("trees", 1)},
        {"places: month", on, places({.range = "month", .date = "2024-04-03", .tree = "agents"}),
         whole.with("range", "4weeks").with("from", "2024-03-11").with("to", "2024-04-07").with("days", 28)},
        {"places: only to", on, places({.range = "", .date = "", .to = "2024-03-25", .tree = "all"}),
         whole.with("range", "day").with("from", "2024-03-25").with("days", 1).count("trees", 4)},
        {"places: names withheld", noPlaces, places({.range = "quarter", .tree = "attention", .explain = true}),
         answered().withOmitted({"place_names"}).with("days", 91).count("trees", 1)},
        {"places: only place names are named", AccessFixture::without(AccessScope::rawEvents), places({.tree = "websites"}),
         whole.count("trees", 1)},
        {"day lanes: off", off, lanes("bad"), refused("access_disabled", 403, accessOff)},
        {"day lanes: a bad day", noPlaces, lanes("2024-02-30"), refused("bad_argument", 400, dateMessage("date", "2024-02-30"))},
        {"day lanes: no record", on, lanes("2024-03-01"),
         refused("not_found", 404,
                 "No lanes for 2024-03-01: no stored shape or raw rows are available. Missing data is not proof of zero "
                 "activity.")},
        {"day lanes: today", on, lanes("2024-04-05"),
         whole.with("source", "derived").with("record_schema", 3).count("trees", 4).count("notes", 2)},
        {"day lanes: names withheld", noPlaces, lanes("2024-03-25"),
         answered().withOmitted({"place_names"}).with("date", "2024-03-25").count("notes", 3)},
        {"overview: off", off, overview, refused("access_disabled", 403, accessOff)},
        {"overview: all scopes", on, overview, whole.count("notes", 5).with("today", "2024-04-05")},
        {"overview: two scopes withheld", noPlacesOrStats, overview,
         answered().withOmitted({"place_names", "stats"}).count("notes", 6).count("example_places", 0)},
    });
    const nlohmann::json withheld = places({.tree = "changes"})(fixture.queries(noPlaces));
    EXPECT_EQ(withheld["notes"].back(), withheldPlaces);
}

TEST_F(AccessQueriesTest, OmittedNamesTheWithheldScopesInTheOrderGiven) {
    AccessQueries rawOff = fixture.queries(AccessFixture::without(AccessScope::rawEvents));
    EXPECT_EQ(rawOff.omitted({AccessScope::stats, AccessScope::rawEvents}), std::vector<std::string>{"raw_events"});
    AccessQueries off = fixture.queries(AccessFixture::off());
    EXPECT_EQ(off.omitted({AccessScope::stats, AccessScope::rawEvents}),
              (std::vector<std::string>{"stats", "raw_events"}));
    // Scopes switched on but access off are all withheld.
    ExternalAccessSettings disabled = AccessFixture::on();
    disabled.enabled = false;
    EXPECT_EQ(fixture.queries(disabled).omitted({AccessScope::rawEvents, AccessScope::places}),
              (std::vector<std::string>{"raw_events", "place_names"}));
    EXPECT_EQ(off.omitted({AccessScope::rawEvents, AccessScope::rawEvents}),
              (std::vector<std::string>{"raw_events", "raw_events"}));
    EXPECT_EQ(off.omitted({}), std::vector<std::string>{});
    EXPECT_EQ(fixture.queries(AccessFixture::on()).omitted({AccessScope::places, AccessScope::digests, AccessScope::stats,
                                                            AccessScope::rawEvents}),
              std::vector<std::string>{});

    // The box is read at the call: an update reaches every copy of the facade.
    AccessQueries copy = rawOff;
    rawOff.settings()->update(AccessFixture::on(), false);
    EXPECT_EQ(copy.omitted({AccessScope::rawEvents}), std::vector<std::string>{});
    EXPECT_EQ(copy.access(), AccessFixture::on());
}

TEST_F(AccessQueriesTest, TheFacadeOverAGivenBoxFollowsItsUpdates) {
    auto box = std::make_shared<AccessSettingsBox>(AccessFixture::off(), false);
    AccessQueries queries(fixture.database, box, fixture.clock, fixture.calendar, RootAvailability::all());
    EXPECT_EQ(queries.settings(), box);
    EXPECT_THROW(queries.events(std::nullopt, std::nullopt, std::nullopt, std::nullopt, 1, std::nullopt), AccessError);
    box->update(AccessFixture::on(), false);
    EXPECT_EQ(queries.events(std::nullopt, std::nullopt, std::nullopt, std::nullopt, 1, std::nullopt).events.size(), 1u);
}

// With place names withheld, no name the user's work carries reaches any answer's bytes: not
// in labels, paths, members, decisions, drill-down prefixes or notes.
TEST(AccessQueriesNamesTest, WithheldPlaceNamesLeaveNoNameInAnyAnswer) {
    AccessFixture fixture;
    testing::AccessPlaceRows rows{fixture};
    const std::vector<std::string> names = {"Zanzibar", "quokka", "Quixotica", "xylophonic", "Marzipan"};
    auto day = [&](int d, int hour) { return fixture.at(2024, 4, d, hour); };
    for (int d : {4, 5}) {
        rows.active(day(d, 9), day(d, 12));
        rows.change("/home/me/Zanzibar", "quokka/deep/file.c", day(d, 9) + 600, 30, 4);
        for (int i = 0; i < 6; ++i) {
            rows.change("/home/me/Zanzibar", "Marzipan" + std::to_string(i) + "/x.c", day(d, 10) + i, 1 + i);
        }
        rows.window("Quixotica", day(d, 9), day(d, 10));
        rows.window("Browser", day(d, 10), day(d, 11), "https://xylophonic.example/Marzipan/page");
        rows.work("/home/me/Zanzibar/quokka", day(d, 9), day(d, 13));
    }
    DayPlaces stored;
    stored.date = "2024-03-01";
    stored.changes = DayPlaces::Tree(
        {DayPlaces::Place("Marzipan", {"home", "Zanzibar", "Marzipan"}, DayPlaces::Place::Kind::cluster, 9, 1, 0, 0,
                          std::string(96, '1'), {{"quokka", 5, 0, 0}, {"Quixotica", 4, 1, 0}}, ChangeFlags(), 1)},
        9, 1, 0);
    rows.store(stored);

    auto answers = [&](const ExternalAccessSettings& consent) {
        const AccessQueries queries = fixture.queries(consent);
        std::vector<std::string> texts;
        for (const auto& span : std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>>{
                 {std::nullopt, std::nullopt}, {"week", std::nullopt}, {"day", "2024-03-01"}}) {
            texts.push_back(AccessJSON::string(queries.places(span.first, span.second, std::nullopt, std::nullopt,
                                                              std::nullopt, true)));
        }
        texts.push_back(AccessJSON::string(queries.places(std::nullopt, std::nullopt, "2024-03-01", "2024-04-05",
                                                          std::nullopt, true)));
        for (const char* date : {"2024-04-04", "2024-04-05", "2024-03-01"}) {
            texts.push_back(AccessJSON::string(queries.dayLanes(date)));
        }
        texts.push_back(AccessJSON::string(queries.overview()));
        return texts;
    };
    // The fixture is worth something: with names allowed, each name shows somewhere.
    std::string all;
    for (const std::string& text : answers(AccessFixture::on())) all += text;
    for (const std::string& name : names) EXPECT_NE(all.find(name), std::string::npos) << name;

    for (const std::string& text : answers(AccessFixture::without(AccessScope::places))) {
        for (const std::string& name : names) EXPECT_EQ(text.find(name), std::string::npos) << name << " in " << text;
        EXPECT_EQ(text.find("\"changes_under\":"), std::string::npos);
    }
}

// The raw pages of changes and agent work, and one day in full.
TEST_F(AccessQueriesTest, ConformanceOfTheChangeAgentWorkAndDayQueries) {
    const ExternalAccessSettings on = AccessFixture::on(), off = AccessFixture::off(),
                                 noRaw = AccessFixture::without(AccessScope::rawEvents);
    auto changes = [](std::optional<std::string> from, std::optional<std::string> under,
                      std::optional<std::string> cursor) {
        return [=](const AccessQueries& queries) {
            return queries.changes(from, std::nullopt, under, std::nullopt, cursor).json();
        };
    };
    auto agentWork = [](std::optional<std::string> to, std::optional<std::string> tool,
                        std::optional<std::string> cursor) {
        return [=](const AccessQueries& queries) {
            return queries.agentWork(std::nullopt, to, tool, std::nullopt, cursor).json();
        };
    };
    auto stats = [](std::optional<std::string> from, std::optional<std::string> to) {
        return [=](const AccessQueries& queries) { return queries.stats(from, to).json(); };
    };
    const std::string statsOff =
        "The “Daily statistics” scope is off in Morrowlake › Settings › Access, so this call returns "
        "nothing. This restriction does not establish whether particular records exist.";
    auto day = [](std::string date, std::optional<int64_t> limit = std::nullopt) {
        return [=](const AccessQueries& queries) { return queries.day(date, limit).json(); };
    };
    const std::string toolMessage = "tool must be one of claude, codex; got “";
    const std::vector<std::string> changeNotes = {
        "here + away is the number of changes; agent is an overlay counting how many of them an AI agent had an open "
        "work interval over, not a third bucket.",
        "is_dir means the row stands for a whole directory: a bucket past the 24-file cap, a document package counted "
        "at its boundary, or a legacy row.",
        "No rows matched these dates and this path prefix. Check changes_under from the changes tree, the filter and "
        "actual coverage; this is not proof of zero changes or that retention deleted them."};
    const std::string liveNote = "Statistics computed from the current raw rows.";
    ExternalAccessSettings nothing = on;
    nothing.places = nothing.digests = nothing.stats = nothing.rawEvents = false;
    const auto page = answered().withOmitted({});
    run({
        {"stats: off", off, stats("x", "y"), refused("access_disabled", 403, accessOff)},
        {"stats: a bad to beats a withheld scope", AccessFixture::without(AccessScope::stats), stats("2024-03-01", "3/5"),
         refused("bad_argument", 400, dateMessage("to", "3/5"))},
        {"stats: a long range beats a withheld scope", AccessFixture::without(AccessScope::stats),
         stats("2020-01-01", "2024-02-09"), refused("bad_argument", 400, "That range covers 1501 days; ask for at most 1500.")},
        {"stats: withheld", AccessFixture::without(AccessScope::stats), stats(std::nullopt, std::nullopt),
         refused("scope_off", 403, statsOff)},
        {"stats: the default 28 days", on, stats(std::nullopt, std::nullopt),
         page.with("from", "2024-03-09").with("to", "2024-04-05").count("missing_days", 22).count("days", 6)},
        {"stats: place names withheld", AccessFixture::without(AccessScope::places), stats("2024-03-25", "2024-03-25"),
         answered().withOmitted({"place_names"}).count("days", 1).count("missing_days", 0)},
        {"changes: off", off, changes("x", "/", "y"), refused("access_disabled", 403, accessOff)},
        {"changes: a bad from beats a withheld scope", noRaw, changes("2024-13-01", std::nullopt, std::nullopt),
         refused("bad_argument", 400, dateMessage("from", "2024-13-01"))},
        {"changes: withheld beats a bad cursor", noRaw, changes(std::nullopt, "src", "a.b"),
         refused("scope_off", 403, rawEventsOff)},
        {"changes: a bad cursor", on, changes(std::nullopt, std::nullopt, "1.2.3"),
         refused("bad_argument", 400, cursorMessage("1.2.3"))},
        {"changes: the default 14 days", on, changes(std::nullopt, std::nullopt, std::nullopt),
         page.whole().with("from", "2024-03-23").with("to", "2024-04-05").count("rows", 0).withNotes(changeNotes)},
        {"changes: blanks", on, changes(std::nullopt, "  ", std::nullopt), page.whole().withNotes(changeNotes)},
        {"agent work: off", off, agentWork("x", "Claude", "y"), refused("access_disabled", 403, accessOff)},
        {"agent work: a bad to beats a withheld scope", noRaw, agentWork("2024-4-5", std::nullopt, std::nullopt),
         refused("bad_argument", 400, dateMessage("to", "2024-4-5"))},
        {"agent work: withheld beats a bad tool", noRaw, agentWork(std::nullopt, "Claude", std::nullopt),
         refused("scope_off", 403, rawEventsOff)},
        {"agent work: withheld beats a bad cursor", noRaw, agentWork(std::nullopt, std::nullopt, "x"),
         refused("scope_off", 403, rawEventsOff)},
        {"agent work: Claude", on, agentWork(std::nullopt, "Claude", std::nullopt),
         refused("bad_argument", 400, toolMessage + "Claude”.")},
        {"agent work: a padded tool", on, agentWork(std::nullopt, "codex ", std::nullopt),
         refused("bad_argument", 400, toolMessage + "codex ”.")},
        {"agent work: the tool before the cursor", on, agentWork(std::nullopt, "gpt", "x"),
         refused("bad_argument", 400, toolMessage + "gpt”.")},
        {"agent work: a bad cursor", on, agentWork(std::nullopt, "codex", "x"),
         refused("bad_argument", 400, cursorMessage("x"))},
        {"agent work: an empty tool", on, agentWork(std::nullopt, "", std::nullopt),
         page.whole().with("from", "2024-03-23").count("intervals", 0).with("total_seconds", 0).count("notes", 5)},
        {"day: off", off, day("2024-02-30"), refused("access_disabled", 403, accessOff)},
        {"day: a bad date whatever the scopes", nothing, day("2024-02-30"),
         refused("bad_argument", 400, dateMessage("date", "2024-02-30"))},
        // 900 of the 1200 window rows fall on 25 March; the rest run past midnight.
        {"day: every scope", on, day("2024-03-25"),
         page.with("status", "missing").with("event_count", 900).with("events_truncated", true).count("events", 200)
             .withNotes({liveNote})},
        {"day: a limit", on, day("2024-03-25", 1500),
         page.with("event_count", 900).with("events_truncated", false).count("events", 900)},
        {"day: limit 0", on, day("2024-03-25", 0),
         page.with("event_count", 900).with("events_truncated", true).count("events", 1)},
        {"day: without digests", AccessFixture::without(AccessScope::digests), day("2024-03-25"),
         answered().withOmitted({"digests"}).count("threads", 0).with("event_count", 900)},
        {"day: without statistics", AccessFixture::without(AccessScope::stats), day("2024-03-25"),
         answered().withOmitted({"stats"}).withNotes({}).with("stats", nullptr).with("event_count", 900)},
        {"day: without raw events", noRaw, day("2024-03-25"),
         answered().withOmitted({"raw_events"}).withNotes({liveNote}).with("events", nullptr)
             .with("event_count", nullptr).with("events_truncated", false)},
        {"day: access on, every scope withheld", nothing, day("2024-03-25"),
         answered().withOmitted({"place_names", "digests", "stats", "raw_events"}).withNotes({})
             .with("status", "missing").with("active_minutes", nullptr).with("events_truncated", false)},
    });
}

// Outside text reaches the database only as bound values: nothing a caller passes changes
// any table, and a source that looks like SQL or a pattern matches only itself.
TEST(AccessQueriesHostileTest, HostileArgumentsLeaveEveryTableUnchanged) {
    testing::TemporaryDirectory folder;
    auto database = Database::open(folder / "morrowlake.sqlite", DatabaseKey::random());
    AccessFixture fixture(database);
    const std::string injection = "'; DROP TABLE events; --";
    fixture.insert(EventKind::window, "editor", fixture.at(2024, 4, 5, 9), std::nullopt, R"({"app":"E","title":"t"})");
    const int64_t literal = fixture.insert(EventKind::session, injection, fixture.at(2024, 4, 5, 10));
    fixture.insert(EventKind::session, "a_c", fixture.at(2024, 4, 5, 11));
    const auto before = fixture.dump();

    const std::vector<std::string> hostile = {
        injection, "%", "_", std::string(1, '\0'), std::string("2024-04-05") + '\0', std::string(1 << 20, 'x'),
        "\xff\xfe", "1.2'; DELETE FROM events; --", "*", "\\", "\"", "2024-04-05' OR '1'='1",
    };
    const std::vector<std::optional<int64_t>> limits = {std::nullopt, 0, -1, std::numeric_limits<int64_t>::min(),
                                                        std::numeric_limits<int64_t>::max()};
    AccessQueries queries = fixture.queries(AccessFixture::on());
    size_t answered = 0, refusedCalls = 0;
    auto call = [&](auto&& body) {
        try {
            body();
            ++answered;
        } catch (const AccessError&) {
            ++refusedCalls;
        }
    };
    for (const std::string& text : hostile) {
        for (const std::optional<int64_t>& limit : limits) {
            call([&] { queries.events(text, std::nullopt, std::nullopt, std::nullopt, limit, std::nullopt); });
            call([&] { queries.events(std::nullopt, text, std::nullopt, std::nullopt, limit, std::nullopt); });
            call([&] { queries.events(std::nullopt, std::nullopt, text, std::nullopt, limit, std::nullopt); });
            call([&] { queries.events(std::nullopt, std::nullopt, std::nullopt, text, limit, std::nullopt); });
            call([&] { queries.events(std::nullopt, std::nullopt, std::nullopt, std::nullopt, limit, text); });
            call([&] { queries.events(text, text, text, text, limit, text); });
        }
        call([&] { queries.places(text, std::nullopt, std::nullopt, std::nullopt, std::nullopt, true); });
        call([&] { queries.places(std::nullopt, text, std::nullopt, std::nullopt, std::nullopt, true); });
        call([&] { queries.places(std::nullopt, std::nullopt, text, text, std::nullopt, true); });
        call([&] { queries.places(std::nullopt, std::nullopt, std::nullopt, std::nullopt, text, true); });
        call([&] { queries.dayLanes(text); });
        AccessEventsResponse bySource =
            queries.events(std::nullopt, text, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
        if (text == injection) {
            ASSERT_EQ(bySource.events.size(), 1u);
            EXPECT_EQ(bySource.events[0].id, literal);
        } else {
            EXPECT_TRUE(bySource.events.empty()) << text.substr(0, 40);
        }
    }
    EXPECT_GT(answered, 0u);
    EXPECT_GT(refusedCalls, 0u);
    EXPECT_EQ(fixture.dump(), before);
}

}  // namespace
}  // namespace morrowlake
