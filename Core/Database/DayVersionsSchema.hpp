#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace morrowlake {

class Connection;

// The counters of table `day_versions`: for each raw table's rows (a "source") and each
// quarter hour of Unix time (a "slot", floor(ts / 900); local midnights fall on quarter
// hours), the number of rows, their summed sample counts and flagged rows as the day
// fingerprint counts them, their greatest moment, end and id, and for agent work the sum of
// a checksum of each row's values (an end cut back under another's moves no other counter). Triggers keep them in the
// transaction of every write to the tables, so a day's counters are the sum of its slots.
// A greatest value that a delete or a shrinking update may have lowered is left NULL and
// read again from the slot's rows.
//
// Only rows before the seal (`day_versions_sealed`, and a constant in the triggers) are
// counted: the last hour's rows grow in place sample by sample, and a counter written with each
// of them would add a page to every capture commit. Readers count the rows after the seal from
// the rows themselves; a write moves the seal on (Database::write), counting the quarter hours
// it passes and writing the triggers again.
struct DayVersionsSchema {
    static constexpr const char* table = "day_versions";
    static constexpr int64_t slotSeconds = 900;
    static constexpr int64_t unsealedSeconds = 3600;

    struct Source {
        const char* name;     // the `source` column
        const char* table;    // the raw table
        const char* time;     // the column that places a row in its slot
        const char* columns;  // the columns the counted values read, for UPDATE OF
        // Expressions over one row, named by `row` ("NEW", "OLD" or a table alias).
        std::string member(const std::string& row) const;
        std::string counted(const std::string& row, int64_t sealed) const;  // a member before the seal
        std::string slot(const std::string& row) const;
        std::string samples(const std::string& row) const;
        std::string hidden(const std::string& row) const;
        std::string latest(const std::string& row) const;  // the fingerprint's moment
        std::string end(const std::string& row) const;     // last_ts, else ts
        // A number from 0 to 2^31 that the rows' values hash to; the counters keep its sum
        // (agent work only: "0" for the other sources).
        std::string checksum(const std::string& row) const;
    };

    // Activity events (session, window, file, prompt), the other supported events (wifi,
    // device, power, vpn), change rows, agent work intervals (in the slot of their start).
    static const std::array<Source, 4>& sources();
    static const Source& activity() { return sources()[0]; }
    static const Source& context() { return sources()[1]; }
    static const Source& changes() { return sources()[2]; }
    static const Source& agentWork() { return sources()[3]; }

    // The tables, sealed where a write at the script's making would seal them with the rows
    // before counted, and the triggers.
    static const std::string& migrationScript();
    // The checksum column (the sum of Source::checksum over a slot's rows, kept for agent
    // work), counted for the rows stored and kept by the agent work's triggers from then on.
    static const std::string& checksumMigrationScript();
    // False before that migration.
    static bool hasChecksum(Connection& db);
    // The counters of one source's rows with ?1 <= time < ?2, straight from the rows: rows,
    // samples, hidden, latest, end, id (NULL maxima without rows), checksum.
    static std::string countSQL(const Source& source);

    // The seal a write at `now` moves to: the quarter hour an hour back.
    static int64_t sealFor(int64_t now);
    // None before the migration.
    static std::optional<int64_t> sealedUntil(Connection& db);
    // Counts the rows from the seal to `until` and moves the seal there, triggers included,
    // inside the caller's write; false (nothing written) when the seal is there already or the
    // table is missing.
    static bool seal(Connection& db, int64_t until);
};

}  // namespace morrowlake
