#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Access/AccessQueries.hpp"
#include "Core/Calendar/Calendar.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Events/EventKind.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Core/Places/RootAvailability.hpp"
#include "Core/Settings/ExternalAccessSettings.hpp"
#include "Support/ScopedTimeZone.hpp"

namespace morrowlake::testing {

// A database and a facade over it in Europe/Berlin, today 2024-04-05 (the default 14 days,
// 2024-03-23 … 2024-04-05, hold the 23-hour day 2024-03-31).
struct AccessFixture {
    ScopedTimeZone zone{"Europe/Berlin"};
    Calendar calendar = Calendar::inTimeZone("Europe/Berlin");
    std::shared_ptr<Database> database;
    std::shared_ptr<FixedClock> clock;

    explicit AccessFixture(std::shared_ptr<Database> opened = nullptr)
        : database(opened ? std::move(opened) : Database::openInMemory()),
          clock(std::make_shared<FixedClock>(Instant(std::chrono::seconds(at(2024, 4, 5, 15))))) {}

    // Unix seconds of a Berlin wall time.
    int64_t at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) const {
        return unixSeconds(*calendar.date(year, month, day, hour, minute, second));
    }

    // Inserts a row as stored, past the writers' rules; gives its id.
    int64_t insert(EventKind kind, const std::string& source, int64_t ts, std::optional<std::string> key = std::nullopt,
                   std::optional<std::string> payload = std::nullopt, std::optional<int64_t> lastTs = std::nullopt,
                   std::optional<int64_t> samples = std::nullopt) {
        return database->write([&](Connection& db) {
            return *db.insert(
                "INSERT INTO events (ts, kind, source, key, payload, last_ts, samples) VALUES (?, ?, ?, ?, ?, ?, ?)",
                {ts, kind.rawValue(), source, key, payload, lastTs, samples});
        });
    }

    // A row of `days` as stored, past the day store's writers.
    struct StoredDay {
        std::string date;
        std::string status = "pending";
        std::optional<std::string> dayNote = std::nullopt;
        std::optional<int64_t> activeMinutes = std::nullopt;
        std::optional<std::string> model = std::nullopt;
        std::optional<std::string> digestJSON = std::nullopt;
        std::optional<std::string> statsJSON = std::nullopt;
    };
    void storeDay(const StoredDay& day) const {
        database->write([&](Connection& db) {
            db.execute(
                "INSERT INTO days (date, status, day_note, active_minutes, model, digest_json, stats_json) "
                "VALUES (?, ?, ?, ?, ?, ?, ?)",
                {day.date, day.status, day.dayNote, day.activeMinutes, day.model, day.digestJSON, day.statsJSON});
        });
    }

    AccessQueries queries(const ExternalAccessSettings& consent) const {
        return AccessQueries(database, consent, clock, calendar, RootAvailability::all());
    }

    static ExternalAccessSettings on() {
        ExternalAccessSettings consent;
        consent.enabled = true;
        return consent;
    }
    static ExternalAccessSettings off() { return ExternalAccessSettings::allOff(); }
    static ExternalAccessSettings without(AccessScope scope) {
        ExternalAccessSettings consent = on();
        switch (scope) {
        case AccessScope::places: consent.places = false; break;
        case AccessScope::digests: consent.digests = false; break;
        case AccessScope::stats: consent.stats = false; break;
        case AccessScope::rawEvents: consent.rawEvents = false; break;
        }
        return consent;
    }

    // Every row of every table (the schema included), to show that nothing was written.
    std::map<std::string, std::vector<Row>> dump() const {
        return database->read([](Connection& db) {
            std::map<std::string, std::vector<Row>> tables;
            tables["sqlite_master"] = db.rows("SELECT * FROM sqlite_master ORDER BY type, name");
            for (const Row& table : db.rows("SELECT name, sql FROM sqlite_master WHERE type = 'table' ORDER BY name")) {
                const std::string name = table.get<std::string>(0);
                // A table without rowid reads in the order of its key.
                const bool rowid = table.get<std::string>(1).find("WITHOUT ROWID") == std::string::npos;
                tables[name] = db.rows("SELECT * FROM \"" + name + "\"" + (rowid ? " ORDER BY rowid" : ""));
            }
            return tables;
        });
    }
};

}  // namespace morrowlake::testing
