#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Core/Calendar/Calendar.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Events/Event.hpp"
#include "Core/Events/EventStore.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Support/ScopedTimeZone.hpp"

namespace morrowlake::testing {

// An in-memory migrated database with an event store in a zone with daylight
// saving (Europe/Berlin: 2024-03-31 has 23 hours, 2024-10-27 has 25).
struct EventStoreFixture {
    ScopedTimeZone zone{"Europe/Berlin"};
    Calendar calendar = Calendar::inTimeZone("Europe/Berlin");
    std::shared_ptr<Database> database = Database::openInMemory();
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(Instant(std::chrono::seconds(1'700'000'000)));
    EventStore store{database, clock, calendar};

    // Unix seconds of a local wall time.
    int64_t at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) const {
        return unixSeconds(*calendar.date(year, month, day, hour, minute, second));
    }
    static Instant instant(int64_t seconds) { return Instant(std::chrono::seconds(seconds)); }

    std::vector<Event> rows() {
        return database->read([](Connection& db) {
            std::vector<Event> all;
            db.forEach("SELECT * FROM events ORDER BY id", {}, [&](const Row& row) { all.push_back(Event::fromRow(row)); });
            return all;
        });
    }
    void sql(const std::string& statement, const DatabaseArguments& arguments = {}) {
        database->write([&](Connection& db) { db.execute(statement, arguments); });
    }
    void eraseHistory(int64_t start, int64_t end) {
        sql("INSERT INTO history_erased (start_ts, end_ts) VALUES (?, ?)", {start, end});
    }
};

}  // namespace morrowlake::testing

namespace morrowlake {

// Readable failure messages for rows.
inline void PrintTo(const Event& event, std::ostream* out) {
    *out << "Event{id=" << (event.id ? std::to_string(*event.id) : "none") << " ts=" << event.ts
         << " kind=" << event.kind.rawValue() << " source=" << event.source << " key=" << event.key.value_or("<none>")
         << " payload=" << event.payload.value_or("<none>")
         << " last_ts=" << (event.lastTs ? std::to_string(*event.lastTs) : "none")
         << " samples=" << (event.samples ? std::to_string(*event.samples) : "none") << "}";
}

}  // namespace morrowlake
