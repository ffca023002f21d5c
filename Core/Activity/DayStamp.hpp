#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "Core/Activity/ActivityPeriodInput.hpp"
#include "Core/Calendar/Calendar.hpp"
#include "Core/Calendar/RangeNavigation.hpp"
#include "Core/Days/DayStore.hpp"
#include "Core/Days/DayVersions.hpp"
#include "Core/Foundation/Clock.hpp"

namespace morrowlake {

class Connection;
class Database;

// What a day's derivation rests on, read without its raw rows: the day's counters
// (day_versions), those of the agent work that reaches it and its open intervals, its stored
// records and the heartbeat. Two equal stamps mean the day's rows and records are what they
// were, so whatever was derived from them still holds (a day whose presence is still open
// also moves with the clock: see `settling`).
struct DayStamp {
    // Seconds after a day's latest row during which its slices may still grow with the clock
    // (a window's last sample is credited up to a poll; an open span goes stale after this).
    static constexpr int64_t settleSeconds = 120;

    std::optional<DayVersion> version;  // none: no raw rows
    size_t agents = 0;                  // of the agent work counters and open intervals reaching the day
    size_t archive = 0;                 // hashes of the stored texts; 0 when absent
    size_t places = 0;
    std::optional<DaySummary> summary;
    std::optional<int64_t> heartbeat;  // capped to the day's end
    // Today only: an agent interval still open or a row within settleSeconds of now, so the
    // derivation moves with the clock even without new rows.
    bool settling = false;

    bool hasRows() const { return version.has_value(); }

    friend bool operator==(const DayStamp&, const DayStamp&) = default;

    // One stamp for every key of the range that names a day, in one read (a handful of
    // statements, none over the raw rows before the counters' seal).
    static std::map<std::string, DayStamp> read(Database& database, const RangeNavigation& range, Instant now,
                                                const Calendar& calendar = Calendar::current());
    // The stamps of `days` inside the caller's read without the stored texts (`archive`,
    // `places`, `summary`): what the raw rows are now, from their counters.
    static std::map<std::string, DayStamp> fromCounters(Connection& db, const std::vector<ActivityPeriodInput::Bounds>& days,
                                                        Instant now, const Calendar& calendar);
    // The hash of a day's open intervals that `agents` holds beside the counters' (in id order).
    static size_t hash(const std::vector<AgentWork>& agents);
};

}  // namespace morrowlake
