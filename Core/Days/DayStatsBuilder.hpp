#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "Core/Calendar/Calendar.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Days/DayStats.hpp"
#include "Core/Events/ActiveSpan.hpp"
#include "Core/Foundation/Clock.hpp"

namespace morrowlake {

struct ChangeRow;
struct Event;

// The pure computations of a day's presence and statistics over its raw rows. Every figure
// of active time rests on `spans` (Core/Events/ActiveSpan.hpp).
namespace DayStatsBuilder {

inline constexpr int64_t defaultPollSeconds = 20;

// 24 entries: the minutes of each local hour, pieces cut at whole hours after the local
// midnight of each piece's day; seconds summed per hour first, then cut to minutes.
std::vector<int64_t> minutesByHour(const std::vector<ActiveSpan>& spans, const Calendar& calendar);

// `events` in the store's order (ts, then id); `changes` the day's change rows.
DayStats build(const std::vector<Event>& events, const std::vector<ChangeRow>& changes,
               const std::vector<ActiveSpan>& spans, int64_t pollSeconds, const Calendar& calendar);
// DayStats::empty() for a key that is not a calendar day; otherwise the spans of the
// day at `now` (whole seconds) and the build above.
DayStats build(std::string_view dayKey, const std::vector<Event>& events, const std::vector<ChangeRow>& changes,
               Instant now, int64_t pollSeconds, const Calendar& calendar, std::optional<int64_t> heartbeat);

}  // namespace DayStatsBuilder

}  // namespace morrowlake
