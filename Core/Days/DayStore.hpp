#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Database/Database.hpp"
#include "Core/Days/DayDigest.hpp"
#include "Core/Days/DayStats.hpp"
#include "Core/Foundation/Clock.hpp"

namespace morrowlake {

class Row;

// One whole row of `days`.
struct DayRecord {
    std::string date;
    DayStatus status = DayStatus::pending;
    std::optional<std::string> dayNote;
    std::optional<int64_t> activeMinutes;
    std::optional<std::string> model;
    int64_t attempts = 0;
    std::optional<int64_t> eventsMaxTs;
    std::optional<std::string> digestJSON;
    std::optional<std::string> statsJSON;
    std::optional<int64_t> createdAt;
    std::optional<int64_t> updatedAt;

    const std::string& id() const { return date; }
    // None when the text is absent or no longer decodes; the error is dropped.
    std::optional<DayDigest> digest() const;
    std::optional<DayStats> stats() const;

    // By column name: `date` required; a NULL or unknown status reads as pending, NULL
    // attempts as 0, other NULLs as absent.
    static DayRecord fromRow(const Row& row);

    friend bool operator==(const DayRecord&, const DayRecord&) = default;
};

// The short form of a row for period views.
struct DaySummary {
    std::string date;
    DayStatus status = DayStatus::pending;
    int64_t activeMinutes = 0;  // 0 for NULL
    std::optional<std::string> model;
    std::optional<std::string> statsJSON;

    const std::string& id() const { return date; }
    std::optional<DayStats> stats() const;

    static DaySummary fromRow(const Row& row);

    friend bool operator==(const DaySummary&, const DaySummary&) = default;
};

// The owner of table `days`: one row per local day with its statistics, active minutes and
// digest. Holds only the database and the clock; every call reads the table afresh, blocks,
// and throws the database's errors unchanged. Each writer is one upsert in its own
// transaction that changes only its own columns; `created_at` is set on insert and
// `updated_at` on every write, in whole seconds of the clock. Writers refuse a text that is
// not a calendar day's key (DayRecordError) before touching the database.
class DayStore {
public:
    static constexpr const char* daySQL = "SELECT * FROM days WHERE date = ?";
    static constexpr const char* recentDaysSQL = "SELECT * FROM days ORDER BY date DESC LIMIT ?";
    static constexpr const char* daysSQL = "SELECT * FROM days WHERE date >= ? AND date <= ? ORDER BY date ASC";
    static constexpr const char* summariesSQL =
        "SELECT date, status, active_minutes, model, stats_json FROM days\n"
        "WHERE date >= ? AND date <= ? ORDER BY date ASC";
    static constexpr const char* dayKeysSQL = "SELECT date FROM days WHERE status = ? ORDER BY date ASC";
    static constexpr const char* statusesSQLPrefix = "SELECT date, status FROM days WHERE date IN (";
    static constexpr const char* statsSQL = "SELECT stats_json FROM days WHERE date = ?";
    static constexpr const char* statsRangeSQL =
        "SELECT date, stats_json FROM days\n"
        "WHERE date >= ? AND date <= ? AND stats_json IS NOT NULL\n"
        "ORDER BY date ASC";
    static constexpr const char* dayKeysWithStatsSQL = "SELECT date FROM days WHERE stats_json IS NOT NULL";
    static constexpr const char* setStatsSQL =
        "INSERT INTO days (date, status, stats_json, attempts, created_at, updated_at)\n"
        "VALUES (?, 'pending', ?, 0, ?, ?)\n"
        "ON CONFLICT(date) DO UPDATE SET\n"
        "    stats_json = excluded.stats_json,\n"
        "    updated_at = excluded.updated_at";
    static constexpr const char* ensureRowSQL =
        "INSERT INTO days (date, status, attempts, created_at, updated_at)\n"
        "VALUES (?, ?, 0, ?, ?)\n"
        "ON CONFLICT(date) DO NOTHING";
    // The thread registry stores a day's digest with this very statement.
    static constexpr const char* storeDigestSQL =
        "INSERT INTO days (date, status, day_note, digest_json, attempts, created_at, updated_at)\n"
        "VALUES (?, 'pending', ?, ?, 0, ?, ?)\n"
        "ON CONFLICT(date) DO UPDATE SET\n"
        "    day_note = excluded.day_note,\n"
        "    digest_json = excluded.digest_json,\n"
        "    updated_at = excluded.updated_at";
    static constexpr const char* markDoneSQL =
        "INSERT INTO days (date, status, day_note, active_minutes, model, attempts, events_max_ts, digest_json, "
        "created_at, updated_at)\n"
        "VALUES (?, 'done', ?, ?, ?, 1, ?, ?, ?, ?)\n"
        "ON CONFLICT(date) DO UPDATE SET\n"
        "    status = 'done',\n"
        "    day_note = excluded.day_note,\n"
        "    active_minutes = excluded.active_minutes,\n"
        "    model = excluded.model,\n"
        "    events_max_ts = excluded.events_max_ts,\n"
        "    digest_json = excluded.digest_json,\n"
        "    updated_at = excluded.updated_at";
    static constexpr const char* markFailedSQL =
        "INSERT INTO days (date, status, model, attempts, created_at, updated_at)\n"
        "VALUES (?, 'failed', ?, 1, ?, ?)\n"
        "ON CONFLICT(date) DO UPDATE SET\n"
        "    status = 'failed',\n"
        "    model = COALESCE(excluded.model, days.model),\n"
        "    updated_at = excluded.updated_at";
    static constexpr const char* recordAttemptSQL =
        "INSERT INTO days (date, status, attempts, created_at, updated_at)\n"
        "VALUES (?, 'pending', 1, ?, ?)\n"
        "ON CONFLICT(date) DO UPDATE SET\n"
        "    attempts = days.attempts + 1,\n"
        "    updated_at = excluded.updated_at";
    static constexpr const char* attemptsSQL = "SELECT attempts FROM days WHERE date = ?";
    static constexpr const char* setActiveMinutesSQL =
        "INSERT INTO days (date, status, active_minutes, attempts, created_at, updated_at)\n"
        "VALUES (?, 'pending', ?, 0, ?, ?)\n"
        "ON CONFLICT(date) DO UPDATE SET\n"
        "    active_minutes = excluded.active_minutes,\n"
        "    updated_at = excluded.updated_at";

    DayStore(std::shared_ptr<Database> database, std::shared_ptr<const Clock> clock);

    // Readers.
    std::optional<DayRecord> day(std::string_view dayKey);
    // Newest day first; 0 gives nothing, a negative limit every row.
    std::vector<DayRecord> recentDays(int64_t limit);
    // Both days included, oldest first.
    std::vector<DayRecord> days(std::string_view fromDayKey, std::string_view toDayKey);
    std::vector<DaySummary> summaries(std::string_view fromDayKey, std::string_view toDayKey);
    std::vector<std::string> dayKeys(DayStatus status);
    // Exactly the given keys: the stored status, or pending. One statement for all keys.
    std::map<std::string, DayStatus> statuses(const std::vector<std::string>& dayKeys);
    // None when there is no row, no statistics, or they no longer decode.
    std::optional<DayStats> stats(std::string_view dayKey);
    // The days of the range whose statistics decode.
    std::map<std::string, DayStats> stats(std::string_view fromDayKey, std::string_view toDayKey);
    // Days with statistics text, whether or not it decodes.
    std::set<std::string> dayKeysWithStats();

    // Writers.
    void setStats(const DayStats& stats, std::string_view dayKey);
    // Creates the row with the status when there is none; an existing row stays as it is.
    void ensureRow(std::string_view dayKey, DayStatus status);
    // The digest and its note; the status stays.
    void storeDigest(const DayDigest& digest, std::string_view dayKey);
    // Absent minutes or event time are written as NULL over stored values.
    void markDone(std::string_view dayKey, const DayDigest& digest, std::string_view model,
                  std::optional<int64_t> activeMinutes, std::optional<int64_t> eventsMaxTs);
    // The stored model stays when none is given.
    void markFailed(std::string_view dayKey, const std::optional<std::string>& model);
    // The new count.
    int64_t recordAttempt(std::string_view dayKey);
    void setActiveMinutes(int64_t minutes, std::string_view dayKey);

    // "%04d-%02d-%02d" of a date of the Gregorian calendar, year 1 to 9999.
    static bool isDayKey(std::string_view text);

private:
    int64_t now() const;
    static void requireDayKey(std::string_view dayKey);

    std::shared_ptr<Database> database_;
    std::shared_ptr<const Clock> clock_;
};

}  // namespace morrowlake
