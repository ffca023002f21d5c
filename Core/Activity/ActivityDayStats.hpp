#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "Core/Calendar/Calendar.hpp"
#include "Core/Days/DayStats.hpp"
#include "Core/Foundation/Clock.hpp"

namespace morrowlake {

class Database;
class DerivedDays;

// The statistics half of ActivityDayRecord, read without any place: a day's statistics and
// active minutes are those ActivityDayRecord::load gives, built from the day's raw rows while
// it has any and is not in the future (`isLive`), else taken from its row of `days` (the
// minutes also from its places record's active seconds, read in the statement).
//
// A finished day whose stored statistics carry the fingerprint its counters give now
// (DayVersions) is not built again: the record is what its rows would give. Only today and
// the finished days without current statistics read their rows, and those are kept in
// `derived` when given.
struct ActivityDayStats {
    std::optional<DayStats> stats;
    std::optional<int64_t> activeMinutes;
    bool isLive = false;

    // The days from `from` to `to` (inclusive) that have raw rows or stored records, from one
    // read. Empty without reading when the keys make no range.
    static std::map<std::string, ActivityDayStats> load(Database& database, std::string_view from, std::string_view to,
                                                        Instant now, const Calendar& calendar = Calendar::current(),
                                                        DerivedDays* derived = nullptr);

    friend bool operator==(const ActivityDayStats&, const ActivityDayStats&) = default;
};

}  // namespace morrowlake
