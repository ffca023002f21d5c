#include "Core/Events/ContextInterval.hpp"

#include <algorithm>

#include "Core/Calendar/LocalDay.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Events/Event.hpp"
#include "Core/Events/EventDecodingError.hpp"

namespace morrowlake {

int64_t ContextInterval::endOfLocalDay(int64_t t, const Calendar& calendar) {
    const Instant instant{std::chrono::seconds(t)};
    if (auto range = LocalDay::range(LocalDay::dayKey(instant, calendar), calendar)) {
        if (range->end > t) return range->end;
    }
    return (t / 86'400 + 1) * 86'400;
}

std::optional<int64_t> ContextInterval::write(Connection& db, const Calendar& calendar) const {
    const std::string& afterCut = splitPayload ? *splitPayload : payload;
    int64_t from = start;
    const std::string* text = &payload;

    if (continuing) {
        std::optional<Row> row = db.row("SELECT * FROM events WHERE id = ?", {*continuing});
        std::optional<Event> stored;
        try {
            if (row) stored = Event::fromRow(*row);
        } catch (const EventDecodingError&) {
            // A foreign kind never continues a stretch.
        }
        if (stored && stored->kind == kind && stored->key == key) {
            const int64_t end = stored->lastTs.value_or(stored->ts);
            if (lastSeen >= end) {
                const int64_t dayEnd = endOfLocalDay(stored->ts, calendar);
                if (lastSeen < dayEnd) {
                    db.execute("UPDATE events SET last_ts = ?, samples = samples + 1, payload = ? WHERE id = ?",
                               {lastSeen, payload, *continuing});
                    return continuing;
                }
                db.execute("UPDATE events SET last_ts = ? WHERE id = ?", {dayEnd, *continuing});
                from = dayEnd;
                text = &afterCut;
            }
        }
    }

    if (lastSeen < from) return std::nullopt;
    while (true) {
        const int64_t dayEnd = endOfLocalDay(from, calendar);
        std::optional<int64_t> id = db.insert(
            "INSERT INTO events (ts, kind, source, key, payload, last_ts, samples) VALUES (?, ?, ?, ?, ?, ?, 1)",
            {from, kind.rawValue(), source, key, *text, std::min(dayEnd, lastSeen)});
        if (dayEnd >= lastSeen) return id;
        from = dayEnd;
        text = &afterCut;
    }
}

}  // namespace morrowlake
