#include "Core/Events/ActiveSpan.hpp"

#include <algorithm>
#include <limits>

#include "Core/Calendar/OpenSpan.hpp"
#include "Core/Events/Event.hpp"
#include "Core/Events/SessionMarker.hpp"

namespace morrowlake {

namespace {

std::vector<const Event*> sessionsInOrder(const std::vector<Event>& events) {
    std::vector<const Event*> sessions;
    for (const Event& event : events) {
        if (event.kind == EventKind::session) sessions.push_back(&event);
    }
    std::stable_sort(sessions.begin(), sessions.end(), [](const Event* a, const Event* b) {
        if (a->ts != b->ts) return a->ts < b->ts;
        return a->id.value_or(0) < b->id.value_or(0);
    });
    return sessions;
}

}  // namespace

std::vector<ActiveSpan> DayStatsBuilder::spans(const std::vector<Event>& events, LocalDay::Range dayRange, int64_t now,
                                               std::optional<int64_t> heartbeat) {
    const int64_t clampedNow = std::min(std::max(now, dayRange.start), dayRange.end);

    const std::vector<const Event*> sessions = sessionsInOrder(events);

    std::vector<ActiveSpan> emitted;
    int64_t previousEnd = std::numeric_limits<int64_t>::min();
    auto emit = [&](int64_t start, int64_t end) {
        // A second end after one start would otherwise count the first span twice.
        emitted.push_back(ActiveSpan{std::max(start, previousEnd), end});
        previousEnd = std::max(previousEnd, end);
    };

    bool isOpen = false;
    int64_t open = 0;
    for (const Event* event : sessions) {
        std::optional<SessionMarker> marker = SessionMarker::fromRawValue(event->key ? *event->key : std::string_view());
        if (!marker) continue;
        if (*marker == SessionMarker::activeStart) {
            if (isOpen) emit(open, OpenSpan::end(open, heartbeat, now, clampedNow, event->ts));
            isOpen = true;
            open = event->ts;
        } else {
            emit(isOpen ? open : dayRange.start, event->ts);
            isOpen = false;
        }
    }
    if (isOpen) emit(open, OpenSpan::end(open, heartbeat, now, clampedNow, std::nullopt));

    std::vector<ActiveSpan> result;
    for (const ActiveSpan& span : emitted) {
        if (span.end - span.start >= 1) result.push_back(span);
    }
    return result;
}

bool DayStatsBuilder::hasOpenStart(const std::vector<Event>& events) {
    const std::vector<const Event*> sessions = sessionsInOrder(events);
    bool isOpen = false;
    for (const Event* event : sessions) {
        std::optional<SessionMarker> marker = SessionMarker::fromRawValue(event->key ? *event->key : std::string_view());
        if (!marker) continue;
        if (*marker == SessionMarker::activeStart && isOpen) return true;
        isOpen = *marker == SessionMarker::activeStart;
    }
    return isOpen;
}

}  // namespace morrowlake
