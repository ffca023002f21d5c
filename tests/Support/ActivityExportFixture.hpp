#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Core/Calendar/Calendar.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Days/DayStats.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Core/Foundation/Locale.hpp"
#include "Core/Places/DayPlaces.hpp"
#include "Support/ScopedTimeZone.hpp"

namespace morrowlake::testing {

// One database holding what the activity export reads, in Europe/Berlin (2024-03-31 has 23
// hours). Range 2024-03-18 to 2024-04-02, "now" at noon of the last day.
//
// Digests: a done day with a model, a note holding a line feed, stored digest JSON, two
// threads whose names and intensities order differently, evidence holding backticks; a
// pending day whose thread row is missing; a failed day without threads; a done day with an
// empty note and nothing else; the daylight-saving day with 0 active minutes. Weeks: W12 a
// good roll-up, W13 a broken one, W14 a row without a roll-up.
//
// Day records: stored statistics on 03-18, stored places in all four trees with away and
// folded rows on 03-22, raw sessions across the clock change on 03-31 and raw rows today.
struct ActivityExportFixture {
    ScopedTimeZone zone{"Europe/Berlin"};
    Calendar calendar = Calendar::inTimeZone("Europe/Berlin");
    Locale locale{"en_US"};
    std::shared_ptr<Database> database = Database::openInMemory();
    static constexpr const char* from = "2024-03-18";
    static constexpr const char* to = "2024-04-02";

    int64_t at(const char* day, int hour, int minute = 0) const {
        return LocalDay::range(day, calendar)->start + hour * 3600 + minute * 60;
    }
    // Wall-clock time across a clock change: the calendar resolves it.
    int64_t wall(int year, int month, int day, int hour, int minute = 0) const {
        return unixSeconds(*calendar.date(year, month, day, hour, minute, 0));
    }
    Instant now() const { return Instant(std::chrono::seconds(at(to, 12))); }

    void sql(const std::string& statement, const DatabaseArguments& arguments = {}) {
        database->write([&](Connection& db) { db.execute(statement, arguments); });
    }
    void span(int64_t start, int64_t end) {
        sql("INSERT INTO events (ts, kind, source, key, payload) VALUES (?, 'session', 'session', 'active_start', "
            "'{\"reason\":\"launch\"}')",
            {start});
        sql("INSERT INTO events (ts, kind, source, key, payload) VALUES (?, 'session', 'session', 'active_end', "
            "'{\"reason\":\"idle\"}')",
            {end});
    }
    void window(int64_t start, int64_t end, const std::string& app, const std::string& title) {
        sql("INSERT INTO events (ts, kind, source, payload, last_ts, samples) VALUES (?, 'window', ?, ?, ?, 1)",
            {start, "com.example." + app, "{\"app\":\"" + app + "\",\"title\":\"" + title + "\"}", end});
    }

    static DayPlaces::Place place(const std::string& label, int64_t here, int64_t away = 0, int64_t folded = 0,
                                  DayPlaces::Place::Kind kind = DayPlaces::Place::Kind::place) {
        return DayPlaces::Place(label, {label}, kind, here, away, 0, folded, "", {}, ChangeFlags(), 0);
    }
    static DayPlaces::Tree tree(std::vector<DayPlaces::Place> places) {
        int64_t here = 0, away = 0;
        for (const DayPlaces::Place& row : places) {
            here += row.here;
            away += row.away;
        }
        return DayPlaces::Tree(std::move(places), here, away, 0);
    }
    static DayPlaces storedPlaces() {
        using Kind = DayPlaces::Place::Kind;
        DayPlaces places;
        places.date = "2024-03-22";
        places.changes = tree({place("morrowlake", 1204, 3), place("odd`name", 1), place("Other", 7, 0, 4, Kind::other)});
        places.attention = tree({place("Terminal", 5400), place("two\nlines", 60, 30)});
        places.websites = tree({place("github.com", 1800)});
        places.agents = tree({place("morrowlake", 3600, 0, 2)});
        places.totals = DayPlaces::Totals(7200, 1215, 3600, 2700, 5490, 0, 0);
        return places;
    }
    static DayStats storedStats() {
        DayStats stats;
        stats.activeMinutes = 130;
        stats.sessions = 1;
        stats.promptCounts = {{"claude", 1}, {"codex", 1203}};
        return stats;
    }

    ActivityExportFixture() {
        const std::string digest = R"({"day_note":"Shipped","threads":[]})";
        sql("INSERT INTO days (date, status, day_note, active_minutes, model, attempts, digest_json, stats_json) "
            "VALUES ('2024-03-18', 'done', ?, 125, 'claude-x', 1, ?, ?)",
            {"Shipped the `export` sheet.\n# Not a heading", digest, storedStats().jsonString()});
        sql("INSERT INTO days (date, status, attempts) VALUES ('2024-03-19', 'pending', 0)");
        sql("INSERT INTO days (date, status, active_minutes, model, attempts) VALUES ('2024-03-20', 'failed', 45, "
            "'m2', 1)");
        sql("INSERT INTO days (date, status, day_note, attempts) VALUES ('2024-03-21', 'done', '', 1)");
        sql("INSERT INTO days (date, status, active_minutes, attempts) VALUES ('2024-03-31', 'done', 0, 1)");

        sql("INSERT INTO threads (id, name, summary, first_active, last_active, status, created_at) VALUES "
            "('t1', 'Zebra work', '', '2024-03-18', '2024-03-18', 'active', 0), "
            "('t2', 'Alpha fixes', '', '2024-03-18', '2024-03-18', 'active', 0), "
            "('t9', 'Outside the range', '', '2024-01-01', '2024-01-01', 'active', 0)");
        sql("INSERT INTO thread_days (thread_id, date, intensity, summary, evidence_json) VALUES "
            "('t1', '2024-03-18', 3, 'Deep export work', ?), "
            "('t2', '2024-03-18', 1, 'Small\nfixes', '[]'), "
            "('ghost', '2024-03-19', 0, 'A thread without a row', '[\"plain\"]'), "
            "('t9', '2024-01-01', 2, 'Outside', '[]')",
            {R"(["run `make`", "``double``", "`edge`"])"});

        sql("INSERT INTO weeks (iso_week, rollup_json, created_at) VALUES ('2024-W12', ?, 0), "
            "('2024-W13', '{\"headline\":1}', 0), ('2024-W14', NULL, 0)",
            {R"({"headline":"Export week","note":"Quiet\nweek","threads":[)"
             R"({"thread_id":"t1","name":"Zebra work","days":1,"summary":"one day"},)"
             R"({"thread_id":"t2","name":"Alpha fixes","days":3,"summary":"three days"},)"
             R"({"thread_id":"t3","name":"Zero","days":0,"summary":"none"}]})"});

        sql("INSERT INTO day_places (date, schema, places_json) VALUES ('2024-03-22', 3, ?)", {storedPlaces().jsonString()});

        // 01:30 to 03:30 on the wall clock is one hour: 02:00 becomes 03:00.
        span(wall(2024, 3, 31, 1, 30), wall(2024, 3, 31, 3, 30));
        window(wall(2024, 3, 31, 1, 30), wall(2024, 3, 31, 3, 30), "Editor", "notes");

        span(at(to, 9), at(to, 10, 15));
        window(at(to, 9), at(to, 10), "Terminal", "build");
        window(at(to, 10), at(to, 10, 15), "Browser", "docs");
        sql("INSERT INTO agent_work (id, tool, workdir, start_ts, end_ts, last_ts) VALUES (1, 'codex', '/w', ?, ?, ?)",
            {at(to, 9, 30), at(to, 10), at(to, 10)});
    }
};

}  // namespace morrowlake::testing
