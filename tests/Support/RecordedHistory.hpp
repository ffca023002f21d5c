#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Core/Agents/AgentWorkStore.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Changes/ChangeStore.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Days/DayStatsJob.hpp"
#include "Core/Days/DayStore.hpp"
#include "Core/Events/CollectorStateKeys.hpp"
#include "Core/Events/CollectorStateStore.hpp"
#include "Core/Events/EventStore.hpp"
#include "Core/Places/DayPlacesJob.hpp"
#include "Core/Places/DayPlacesStore.hpp"
#include "Support/AccessFixtures.hpp"
#include "Support/AccessPlaceFixtures.hpp"

namespace morrowlake::testing {

// Six weeks of history as it stands in a user's database: work days with the records nightly
// maintenance stored, a day purged to its records, a day changed after its records were
// stored, a day never recorded, a day of Wi-Fi rows only, one of agent work only, a stored
// row for a day still to come, and today half recorded. Today is 2024-04-05, 15:00 in Berlin
// (AccessFixture); days are named by their offset from it.
struct RecordedHistory {
    AccessFixture fixture;
    AccessPlaceRows rows{fixture};
    // The folder of the two watched roots, "app" and "lib"; none exist on disk unless the
    // caller makes them.
    std::string code;

    std::string day(int offset) const { return *LocalDay::dayKey(offset, "2024-04-05", fixture.calendar); }
    int64_t at(int offset, int hour, int minute = 0) const {
        return LocalDay::range(day(offset), fixture.calendar)->start + hour * 3600 + minute * 60;
    }

    // A morning's work from `hour`: presence, two applications and a site, changes under two
    // roots, a prompt and an agent interval; `variant` moves the weights.
    void work(int offset, int hour, int variant = 0) {
        const int64_t start = at(offset, hour);
        rows.active(start, start + 3 * 3600);
        rows.window("Editor", start + 60, start + 5400 + variant * 300);
        rows.window("Browser", start + 5500, start + 7800, "https://github.com/me/app/pull/" + std::to_string(7 + variant));
        rows.window("Terminal", start + 7900, start + 10'000 - variant * 200);
        rows.change(code + "/app", "src/main.cpp", start, 4 + variant, 1, 2);
        rows.change(code + "/app", "src/view/list.cpp", start + 900, 3, 0, 1);
        rows.change(code + "/app", "docs/guide.md", start + 1800, 1 + variant);
        rows.change(code + "/lib", "include/lib.hpp", start + 2700, 2, 2, 0);
        rows.work(code + "/app", start + 600, start + 2400 + variant * 60);
        fixture.insert(EventKind::prompt, "claude", start + 610, std::string(code + "/app"), R"({"session_id":"s1"})",
                       start + 610, 1);
    }

    void nightlyRecords(int64_t when) const {
        auto clock = std::make_shared<FixedClock>(Instant(std::chrono::seconds(when)));
        auto events = std::make_shared<EventStore>(fixture.database, clock, fixture.calendar);
        auto changes = std::make_shared<ChangeStore>(fixture.database, fixture.calendar);
        DayStatsJob(events, changes, std::make_shared<DayStore>(fixture.database, clock), clock, fixture.calendar).backfill();
        DayPlacesJob(events, changes, std::make_shared<AgentWorkStore>(fixture.database, fixture.calendar),
                     std::make_shared<DayPlacesStore>(fixture.database, clock), clock, fixture.calendar)
            .backfill();
    }

    void forgetRecords(int offset) const {
        fixture.database->write([&](Connection& db) {
            db.execute("DELETE FROM days WHERE date = ?", {day(offset)});
            db.execute("DELETE FROM day_places WHERE date = ?", {day(offset)});
        });
    }

    void purgeRows(int offset) const {
        EventStore(fixture.database, fixture.clock, fixture.calendar).deleteEvents(day(offset));
        ChangeStore(fixture.database, fixture.calendar).deleteChanges(day(offset));
        AgentWorkStore(fixture.database, fixture.calendar).deleteWorkOnDay(day(offset));
    }

    explicit RecordedHistory(std::string codeFolder = "/home/me/code") : code(std::move(codeFolder)) {
        for (int offset : {-40, -20, -10, -5, -1}) work(offset, 9, offset % 3 == 0 ? 1 : 0);
        work(-20, 14, 2);
        rows.work(code + "/lib", at(-2, 10), at(-2, 11));
        fixture.insert(EventKind::wifi, "wifi", at(-3, 8), std::string("home"), R"({"state":"connected","ssid":"home"})",
                       at(-3, 12), 40);
        nightlyRecords(at(0, 3));
        purgeRows(-40);

        // Today: the morning recorded at noon, the afternoon after it, presence still open.
        work(0, 8, 1);
        nightlyRecords(at(0, 12));
        // Imported late: rows after the records were stored, and a day whose records went.
        rows.change(code + "/app", "src/late.cpp", at(-10, 18), 6);
        rows.window("Editor", at(-10, 19), at(-10, 19, 40));
        forgetRecords(-5);
        EventStore(fixture.database, fixture.clock, fixture.calendar)
            .recordSession(SessionMarker::activeStart, "launch", Instant(std::chrono::seconds(at(0, 13))));
        rows.window("Editor", at(0, 13, 1), at(0, 14, 50));
        rows.change(code + "/app", "src/main.cpp", at(0, 13, 30), 5);
        fixture.database->write([&](Connection& db) {
            db.execute(CollectorStateStore::upsertSQL,
                       {std::string(CollectorStateKeys::sessionHeartbeat), std::to_string(at(0, 14, 59))});
        });

        fixture.storeDay({.date = day(2), .statsJSON = R"({"schema":2,"active_minutes":5,"sessions":1})"});
        fixture.database->write([&](Connection& db) {
            db.execute("UPDATE days SET status = 'done', day_note = 'Reviewed the list view.', model = 'legacy' "
                       "WHERE date = ?",
                       {day(-20)});
        });
    }
};

}  // namespace morrowlake::testing
