#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "Core/Calendar/Calendar.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Days/DayStats.hpp"
#include "Core/Foundation/Clock.hpp"

namespace morrowlake {

struct ChangeRow;
struct Event;

// One stretch of a local day in which the user was present; end exclusive, whole seconds.
struct ActiveSpan {
    int64_t start = 0;
    int64_t end = 0;

    // end - start, never negative.
    int64_t seconds() const { return end > start ? end - start : 0; }

    friend bool operator==(const ActiveSpan&, const ActiveSpan&) = default;
};

// The pure computations of a day's presence and statistics over its raw rows. Every figure
// of active time rests on `spans`.
struct DayStatsBuilder {
    static constexpr int64_t defaultPollSeconds = 20;

    // The day's spans from its session events (any kinds, any order: only session rows with
    // "active_start" or "active_end" count), in the order the events produce them. A span
    // never begins before the previous one ended, so an end with nothing open runs from the
    // day start or from the previous end, whichever is later. Spans under 1 second are dropped.
    static std::vector<ActiveSpan> spans(const std::vector<Event>& events, LocalDay::Range dayRange, int64_t now,
                                         std::optional<int64_t> heartbeat);
    // 24 entries: the minutes of each local hour, pieces cut at whole hours after the local
    // midnight of each piece's day; seconds summed per hour first, then cut to minutes.
    static std::vector<int64_t> minutesByHour(const std::vector<ActiveSpan>& spans, const Calendar& calendar);

    // `events` in the store's order (ts, then id); `changes` the day's change rows.
    static DayStats build(const std::vector<Event>& events, const std::vector<ChangeRow>& changes,
                          const std::vector<ActiveSpan>& spans, int64_t pollSeconds, const Calendar& calendar);
    // DayStats::empty() for a key that is not a calendar day; otherwise the spans of the
    // day at `now` (whole seconds) and the build above.
    static DayStats build(std::string_view dayKey, const std::vector<Event>& events,
                          const std::vector<ChangeRow>& changes, Instant now, int64_t pollSeconds,
                          const Calendar& calendar, std::optional<int64_t> heartbeat);
};

}  // namespace morrowlake
