#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "Core/Calendar/LocalDay.hpp"

namespace morrowlake {

struct Event;

// One stretch of a local day in which the user was present; end exclusive, whole seconds.
struct ActiveSpan {
    int64_t start = 0;
    int64_t end = 0;

    // end - start, never negative.
    int64_t seconds() const { return end > start ? end - start : 0; }

    friend bool operator==(const ActiveSpan&, const ActiveSpan&) = default;
};

// The presence part of the day statistics builder (the rest is in
// Core/Days/DayStatsBuilder.hpp): the event store's active time rests on it as well.
namespace DayStatsBuilder {

// The day's spans from its session events (any kinds, any order: only session rows with
// "active_start" or "active_end" count), in the order the events produce them. A span
// never begins before the previous one ended, so an end with nothing open runs from the
// day start or from the previous end, whichever is later. Spans under 1 second are dropped.
std::vector<ActiveSpan> spans(const std::vector<Event>& events, LocalDay::Range dayRange, int64_t now,
                               std::optional<int64_t> heartbeat);

// Whether a start is left without its end (followed by another start, or by nothing): only
// then do the spans rest on the heartbeat and on `now`.
bool hasOpenStart(const std::vector<Event>& events);

}  // namespace DayStatsBuilder

}  // namespace morrowlake
