#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Core/Agents/AgentWork.hpp"
#include "Core/Calendar/Calendar.hpp"
#include "Core/Calendar/RangeNavigation.hpp"
#include "Core/Changes/ChangeRow.hpp"
#include "Core/Days/DayStore.hpp"
#include "Core/Events/DayFingerprint.hpp"
#include "Core/Events/Event.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Core/Places/RootAvailability.hpp"

namespace morrowlake {

class Connection;
class Database;

// Everything the derivation of a range of days needs, read in one snapshot. Each `Day` is
// also the cache key of its day: any field that differs means the day is built again.
struct ActivityPeriodInput {
    static constexpr const char* agentWorkSQL =
        "SELECT * FROM agent_work WHERE start_ts >= ? AND start_ts < ?\n"
        "UNION ALL\n"
        "SELECT * FROM agent_work WHERE end_ts > ? AND +start_ts < ?\n"
        "UNION ALL\n"
        "SELECT * FROM agent_work WHERE end_ts IS NULL AND +start_ts < ?\n"
        "    AND COALESCE(last_ts, start_ts) + ? > ?";
    static constexpr const char* changesSQL =
        "SELECT * FROM changes WHERE bucket_ts >= ? AND bucket_ts < ? ORDER BY bucket_ts, root, path";
    static constexpr const char* archiveSQL = "SELECT date, records_json FROM activity_days WHERE date >= ? AND date <= ?";
    static constexpr const char* placesSQL = "SELECT date, places_json FROM day_places WHERE date >= ? AND date <= ?";
    static constexpr const char* summariesSQL =
        "SELECT date, status, active_minutes, model, stats_json FROM days WHERE date >= ? AND date <= ?";
    static constexpr const char* heartbeatSQL = "SELECT value FROM collector_state WHERE key = ?";
    static constexpr int64_t openAgentSeconds = 1800;
    static constexpr int64_t liveTickSeconds = 30;

    struct Day {
        int64_t start = 0;  // 0 for a key that names no day
        int64_t end = 0;
        std::vector<Event> events;
        std::vector<ChangeRow> changes;
        std::vector<AgentWork> agents;
        std::optional<std::string> archive;
        std::optional<std::string> places;
        std::optional<DaySummary> summary;
        std::optional<int64_t> heartbeat;  // capped to `end`
        std::optional<int64_t> liveTick;   // today only: now / 30
        std::set<std::string> unavailableRoots;

        // Whether the day still has raw rows worth deriving from; a day with only agent
        // intervals counts while it is today or while nothing derived is stored for it.
        bool hasRaw() const;
        // Whether old file events are among its events: they feed its changes.
        bool hasFileEvents() const;

        friend bool operator==(const Day&, const Day&) = default;
    };

    std::map<std::string, Day> days;

    // One day's events as a read left them, so that the next read of that day (today, as it
    // grows) reads only the rows added since and those that may have grown in place, rather
    // than every row. A read given one records the table's greatest id and its own moment in
    // it; the caller hands the day's events back into `events` once it is done with them.
    struct KeptEvents {
        std::string key;                // the day
        std::vector<Event> events;      // in ts, id order; a read takes them
        std::optional<int64_t> lastID;  // the greatest event id when they were read; none: not read
        int64_t readAt = 0;             // the read's now, Unix seconds
        bool forward = false;           // whether the last read took them forward
        // Hidden windows among them, as the day's counters count them; none: not yet counted.
        std::optional<int64_t> hidden;
        // What DayFingerprint::make gives them, where the last read took them forward; none else.
        std::optional<DayFingerprint> fingerprint;

        // What its events hold, as DayResult::approximateBytes counts a day's results.
        size_t approximateBytes() const;
    };

    // A local day of a range in whole seconds, end exclusive.
    struct Bounds {
        std::string key;
        int64_t start = 0;
        int64_t end = 0;
    };
    // The keys of the range that name a day, in order; empty when none does.
    static std::vector<Bounds> bounds(const RangeNavigation& range, const Calendar& calendar);
    // The agent intervals of agentWorkSQL over the days, each placed in every day it overlaps
    // (an open one until its last sign of life plus openAgentSeconds, at most `nowSeconds`).
    // `isCancelled` is asked before each interval is placed; true throws CancellationError.
    // The last presence heartbeat as collector state stores it; none when absent or unreadable.
    static std::optional<int64_t> heartbeat(Connection& db);
    static std::map<std::string, std::vector<AgentWork>> agentsByDay(Connection& db, const std::vector<Bounds>& days,
                                                                     int64_t nowSeconds,
                                                                     const std::function<bool()>& isCancelled = {});

    // One `Day` for every key of the range, read in one database read (at most seven
    // statements). A range none of whose keys names a day touches no table. `isCancelled` is
    // asked before each agent interval is placed; true throws CancellationError.
    // `kept`, when given, is taken forward where the range is its day alone (see
    // KeptEvents): the rows added since it was read and those that may have grown in place
    // (each kind's newest row, any that ended shortly before the read) replace it, and the
    // result stands only where the day's counters (DayVersions) say it holds every row as the
    // table does now; otherwise the day is read whole, as after a purge or another process's
    // edit.
    static ActivityPeriodInput read(Database& database, const RangeNavigation& range, Instant now,
                                    const RootAvailability& roots, bool includeArchive,
                                    const Calendar& calendar = Calendar::current(),
                                    const std::function<bool()>& isCancelled = {}, KeptEvents* kept = nullptr);

    // read without the change rows (none listed, no root unavailable): for days whose change
    // rows are known not to have changed since what was derived from them.
    static ActivityPeriodInput readWithoutChanges(Database& database, const RangeNavigation& range, Instant now,
                                                  bool includeArchive, const Calendar& calendar = Calendar::current(),
                                                  const std::function<bool()>& isCancelled = {},
                                                  KeptEvents* kept = nullptr);

    friend bool operator==(const ActivityPeriodInput&, const ActivityPeriodInput&) = default;

private:
    static ActivityPeriodInput readRows(Database& database, const RangeNavigation& range, Instant now,
                                        bool includeChanges, bool includeArchive, const Calendar& calendar,
                                        const std::function<bool()>& isCancelled, KeptEvents* kept);
};

}  // namespace morrowlake
