#include "Core/Events/EventStore.hpp"

#include <algorithm>
#include <limits>
#include <set>

#include "Core/Database/DayVersionsSchema.hpp"
#include "Core/Events/ActiveSpan.hpp"
#include "Core/Events/CollectorStateKeys.hpp"
#include "Core/Events/CollectorStateStore.hpp"
#include "Core/Events/ContextInterval.hpp"
#include "Core/Events/EventSource.hpp"
#include "Core/Events/FilePayload.hpp"
#include "Core/Events/PromptPayload.hpp"
#include "Core/Events/SessionPayload.hpp"
#include "Core/Events/Trim.hpp"
#include "Core/Events/WindowKey.hpp"
#include "Core/Events/WindowMerge.hpp"
#include "Core/Events/WindowPayload.hpp"

namespace morrowlake {

namespace {

constexpr const char* insertSQL =
    "INSERT INTO events (ts, kind, source, \"key\", payload, last_ts, samples)\nVALUES (?, ?, ?, ?, ?, ?, ?)";

Instant instantAt(int64_t seconds) { return Instant(std::chrono::seconds(seconds)); }

std::vector<Event> fetchEvents(Connection& db, std::string_view sql, const DatabaseArguments& arguments) {
    std::vector<Event> events;
    db.forEach(sql, arguments, [&](const Row& row) { events.push_back(Event::fromRow(row)); });
    return events;
}

std::optional<int64_t> readHeartbeat(Connection& db) {
    std::optional<std::string> text =
        db.value<std::string>(CollectorStateStore::selectSQL, {CollectorStateKeys::sessionHeartbeat});
    if (!text) return std::nullopt;
    return CollectorStateStore::parseInteger(*text);
}

}  // namespace

EventStore::EventStore(std::shared_ptr<Database> database, std::shared_ptr<const Clock> clock, Calendar calendar)
    : database_(std::move(database)), clock_(std::move(clock)), calendar_(std::move(calendar)) {}

int64_t EventStore::unixTime(std::optional<Instant> at) const { return unixSeconds(at ? *at : clock_->now()); }

// MARK: writers

std::optional<int64_t> EventStore::recordSession(SessionMarker marker, std::string_view reason,
                                                 std::optional<Instant> at) {
    const int64_t t = unixTime(at);
    Event event{std::nullopt, t, EventKind::session, EventSource::session, std::string(marker.rawValue()),
                Trim::payloadJSON(SessionPayload{std::string(reason)}), t, 1};
    return insert(event);
}

WindowWriteResult EventStore::recordWindowSample(std::string_view app, std::string_view bundleID,
                                                 std::string_view title, const std::optional<std::string>& document,
                                                 const std::optional<std::string>& url,
                                                 std::optional<HiddenReason> hidden, bool startsNewEvent,
                                                 std::optional<Instant> at) {
    const int64_t now = unixTime(at);
    const std::string cutTitle = Trim::title(title);
    const std::string key = WindowKey::make(bundleID, cutTitle);
    const WindowPayload payload(std::string(app), cutTitle, document, url, hidden);
    const std::string payloadText = Trim::payloadJSON(payload);

    return database_->write([&](Connection& db) -> WindowWriteResult {
        std::optional<Row> newest = db.row(
            "SELECT id, \"key\", samples, ts, last_ts, payload FROM events\nWHERE kind = 'window'\n"
            "ORDER BY ts DESC, id DESC\nLIMIT 1");
        std::optional<WindowMerge::Newest> stored;
        if (newest) {
            stored = WindowMerge::Newest{newest->optional<std::string>(1), newest->optional<std::string>(5),
                                         newest->optional<int64_t>(3), newest->optional<int64_t>(4)};
        }
        if (WindowMerge::extends(stored, startsNewEvent, key, payload, now, calendar_)) {
            const int64_t id = newest->get<int64_t>(0);
            const int64_t samples = newest->optional<int64_t>(2).value_or(1) + 1;
            db.execute("UPDATE events SET last_ts = ?, samples = ? WHERE id = ?", {now, samples, id});
            return WindowWriteResult{id, true, samples};
        }
        std::optional<int64_t> id = db.insert(
            "INSERT INTO events (ts, kind, source, \"key\", payload, last_ts, samples)\n"
            "VALUES (?, 'window', ?, ?, ?, ?, 1)",
            {now, bundleID, key, payloadText, now});
        return WindowWriteResult{id, false, id ? 1 : 0};
    });
}

std::optional<int64_t> EventStore::recordFileBucket(std::string_view root, std::string_view relativeDir,
                                                    Instant bucketStart, int64_t count, bool noisy) {
    const int64_t bucketTs = unixSeconds(bucketStart);
    const std::string fresh = Trim::payloadJSON(FilePayload{std::string(root), noisy});
    const std::string noisyText = Trim::payloadJSON(FilePayload{std::string(root), true});

    return database_->write([&](Connection& db) -> std::optional<int64_t> {
        std::optional<Row> found = db.row(
            "SELECT id, samples, payload FROM events\nWHERE kind = 'file' AND \"key\" = ? AND ts = ?\n"
            "  AND COALESCE(json_extract(payload, '$.root'), '') = ?\nLIMIT 1",
            {relativeDir, bucketTs, root});
        if (found) {
            const int64_t id = found->get<int64_t>(0);
            Event stored;
            stored.payload = found->optional<std::string>(2);
            const std::optional<FilePayload> was = stored.decodePayload<FilePayload>();
            const bool staysNoisy = noisy || (was && was->noisy);
            db.execute("UPDATE events SET samples = ?, last_ts = ?, payload = ? WHERE id = ?",
                       {count + found->optional<int64_t>(1).value_or(0), bucketTs, staysNoisy ? noisyText : fresh,
                        id});
            return id;
        }
        return db.insert(
            "INSERT INTO events (ts, kind, source, \"key\", payload, last_ts, samples)\n"
            "VALUES (?, 'file', ?, ?, ?, ?, ?)",
            {bucketTs, EventSource::fsevents, relativeDir, fresh, bucketTs, count});
    });
}

std::optional<int64_t> EventStore::recordPrompt(std::string_view source, const std::optional<std::string>& cwd,
                                                const std::optional<std::string>& sessionID, Instant at) {
    const int64_t t = unixSeconds(at);
    Event event{std::nullopt, t, EventKind::prompt, std::string(source), cwd,
                Trim::payloadJSON(PromptPayload{sessionID}), t, 1};
    return insert(event);
}

std::optional<int64_t> EventStore::insert(const Event& event) {
    const DatabaseArguments arguments = event.insertArguments();
    return database_->write([&](Connection& db) { return db.insert(insertSQL, arguments); });
}

std::optional<int64_t> EventStore::recordContextInterval(EventKind kind, std::string_view source,
                                                         std::string_view key, std::string_view payload,
                                                         const std::optional<std::string>& splitPayload,
                                                         int64_t start, int64_t lastSeen,
                                                         std::optional<int64_t> continuing) {
    const ContextInterval interval{kind,       std::string(source), std::string(key), std::string(payload),
                                   splitPayload, start,             lastSeen,         continuing};
    const Calendar calendar = calendar_;
    return database_->write([&](Connection& db) { return interval.write(db, calendar); });
}

// MARK: readers

std::vector<Event> EventStore::eventsBetween(int64_t start, int64_t end) {
    const std::string sql =
        "SELECT * FROM events WHERE " + EventKind::supportedSQL() + " AND ts >= ? AND ts < ? ORDER BY ts ASC, id ASC";
    return database_->read([&](Connection& db) { return fetchEvents(db, sql, {start, end}); });
}

std::vector<Event> EventStore::events(std::string_view dayKey) {
    std::optional<LocalDay::Range> range = LocalDay::strictRange(dayKey, calendar_);
    if (!range) return {};
    return eventsBetween(range->start, range->end);
}

std::vector<Event> EventStore::events(std::string_view dayKey, EventKind kind) {
    std::optional<LocalDay::Range> range = LocalDay::strictRange(dayKey, calendar_);
    if (!range) return {};
    return database_->read([&](Connection& db) {
        return fetchEvents(db, "SELECT * FROM events WHERE kind = ? AND ts >= ? AND ts < ? ORDER BY ts ASC, id ASC",
                           {kind.rawValue(), range->start, range->end});
    });
}

std::vector<Event> EventStore::events(std::string_view firstDayKey, std::string_view lastDayKey) {
    std::optional<LocalDay::Range> span = LocalDay::strictRange(firstDayKey, lastDayKey, calendar_);
    if (!span) return {};
    return eventsBetween(span->start, span->end);
}

std::vector<Event> EventStore::lastEvents(int64_t limit) {
    const std::string sql =
        "SELECT * FROM events WHERE " + EventKind::supportedSQL() + " ORDER BY ts DESC, id DESC LIMIT ?";
    return database_->read([&](Connection& db) { return fetchEvents(db, sql, {limit}); });
}

int64_t EventStore::count() {
    const std::string sql = "SELECT COUNT(*) FROM events WHERE " + EventKind::supportedSQL();
    return database_->read([&](Connection& db) { return db.value<int64_t>(sql).value_or(0); });
}

std::optional<int64_t> EventStore::maxTs(std::string_view dayKey) {
    std::optional<LocalDay::Range> range = LocalDay::strictRange(dayKey, calendar_);
    if (!range) return std::nullopt;
    const std::string sql =
        "SELECT MAX(COALESCE(last_ts, ts)) FROM events\nWHERE ts >= ? AND ts < ? AND " + EventKind::activitySQL();
    return database_->read([&](Connection& db) { return db.value<int64_t>(sql, {range->start, range->end}); });
}

std::optional<Instant> EventStore::firstEventDate() {
    const std::string sql = "SELECT MIN(ts) FROM events WHERE " + EventKind::supportedSQL();
    std::optional<int64_t> first = database_->read([&](Connection& db) { return db.value<int64_t>(sql); });
    if (!first) return std::nullopt;
    return instantAt(*first);
}

std::map<std::string, int64_t> EventStore::maxTsByDay() { return maxTsByDay(std::nullopt); }

std::map<std::string, int64_t> EventStore::maxTsByDay(std::string_view fromDayKey, std::string_view toDayKey) {
    std::optional<LocalDay::Range> span = LocalDay::strictRange(fromDayKey, toDayKey, calendar_);
    if (!span) return {};
    return maxTsByDay(span);
}

std::map<std::string, int64_t> EventStore::maxTsByDay(std::optional<LocalDay::Range> span) {
    std::string sql = "SELECT ts, COALESCE(last_ts, ts) AS m FROM events WHERE " + EventKind::activitySQL();
    DatabaseArguments arguments;
    if (span) {
        sql += " AND ts >= ? AND ts < ?";
        arguments = {span->start, span->end};
    }
    return database_->read([&](Connection& db) {
        std::map<std::string, int64_t> result;
        LocalDay::KeyCache days(calendar_);
        db.forEach(sql, arguments, [&](const Row& row) {
            const int64_t ts = row.get<int64_t>(0);
            const int64_t m = row.optional<int64_t>(1).value_or(ts);
            int64_t& value = result.try_emplace(days.key(ts), 0).first->second;
            value = std::max({value, ts, m});
        });
        return result;
    });
}

std::map<std::string, DayFingerprint> EventStore::fingerprintsByDay(EventKindFilter filter) {
    return fingerprintsByDay(filter, std::nullopt);
}

std::map<std::string, DayFingerprint> EventStore::fingerprintsByDay(EventKindFilter filter,
                                                                    std::string_view fromDayKey,
                                                                    std::string_view toDayKey) {
    std::optional<LocalDay::Range> span = LocalDay::strictRange(fromDayKey, toDayKey, calendar_);
    if (!span) return {};
    return fingerprintsByDay(filter, span);
}

std::map<std::string, DayFingerprint> EventStore::fingerprintsByDay(EventKindFilter filter,
                                                                    std::optional<LocalDay::Range> span) {
    // The hidden test of DayFingerprint::isHiddenWindow, as the day counters apply it.
    std::string sql = "SELECT ts, last_ts, samples, " + DayVersionsSchema::activity().hidden("events") +
                      " AS hidden\nFROM events\nWHERE " + EventKind::sql(filter);
    DatabaseArguments arguments;
    if (span) {
        sql += " AND ts >= ? AND ts < ?";
        arguments = {span->start, span->end};
    }
    return database_->read([&](Connection& db) {
        std::map<std::string, DayFingerprint> result;
        LocalDay::KeyCache days(calendar_);
        Cursor cursor = db.cursor(sql, arguments);
        while (std::optional<Row> row = cursor.next()) {
            const int64_t ts = row->get<int64_t>(0);
            DayFingerprint& print = result[days.key(ts)];
            print.events += 1;
            const std::optional<int64_t> last = row->optional<int64_t>(1);
            print.maxTs = std::max(print.maxTs, last && *last > ts ? *last : ts);
            const std::optional<int64_t> samples = row->optional<int64_t>(2);
            if (samples && *samples >= 0) print.samples += *samples;
            const std::optional<int64_t> hidden = row->optional<int64_t>(3);
            if (hidden && *hidden != 0) print.hidden += 1;
        }
        return result;
    });
}

std::vector<std::string> EventStore::dayKeys(std::optional<EventKindFilter> filter,
                                             std::optional<LocalDay::Range> span) {
    // One index seek per day with rows: the first ts at or after the lower bound, which then
    // moves to the next local midnight. Per kind, so each seek is a MIN over (kind, ts).
    std::vector<std::string> kinds;
    if (filter)
        for (EventKind kind : EventKind::kinds(*filter)) kinds.emplace_back(kind.rawValue());
    return database_->read([&](Connection& db) {
        auto first = [&](int64_t lower) -> std::optional<int64_t> {
            if (!filter) return db.value<int64_t>("SELECT MIN(ts) FROM events WHERE ts >= ?", {lower});
            std::optional<int64_t> best;
            for (const std::string& kind : kinds) {
                std::optional<int64_t> ts =
                    db.value<int64_t>("SELECT MIN(ts) FROM events WHERE kind = ? AND ts >= ?", {kind, lower});
                if (ts && (!best || *ts < *best)) best = ts;
            }
            return best;
        };
        std::set<std::string> keys;
        int64_t lower = span ? span->start : std::numeric_limits<int64_t>::min();
        while (std::optional<int64_t> ts = first(lower)) {
            if (span && *ts >= span->end) break;
            keys.insert(LocalDay::dayKey(instantAt(*ts), calendar_));
            const LocalDay::Range day = LocalDay::range(instantAt(*ts), calendar_);
            if (*ts >= day.start && *ts < day.end) {
                lower = day.end;
            } else if (*ts == std::numeric_limits<int64_t>::max()) {
                break;
            } else {
                lower = *ts + 1;  // a calendar that cannot say where this day ends: the next row
            }
        }
        return std::vector<std::string>(keys.begin(), keys.end());
    });
}

std::vector<std::string> EventStore::dayKeysWithEvents() { return dayKeys(EventKindFilter::activity, std::nullopt); }

std::vector<std::string> EventStore::dayKeysWithEvents(std::string_view fromDayKey, std::string_view toDayKey) {
    std::optional<LocalDay::Range> span = LocalDay::strictRange(fromDayKey, toDayKey, calendar_);
    if (!span) return {};
    return dayKeys(EventKindFilter::activity, span);
}

std::vector<std::string> EventStore::dayKeysWithAnyEvents() { return dayKeys(std::nullopt, std::nullopt); }

std::vector<std::string> EventStore::dayKeysWithAnyEvents(std::string_view fromDayKey, std::string_view toDayKey) {
    std::optional<LocalDay::Range> span = LocalDay::strictRange(fromDayKey, toDayKey, calendar_);
    if (!span) return {};
    return dayKeys(std::nullopt, span);
}

std::optional<int64_t> EventStore::sessionHeartbeat() {
    return database_->read([](Connection& db) { return readHeartbeat(db); });
}

std::vector<Event> EventStore::sessionRows(Connection& db, int64_t from, int64_t to) {
    std::vector<Event> rows;
    db.forEach("SELECT id, ts, \"key\" FROM events\nWHERE kind = 'session' AND ts >= ? AND ts < ?\nORDER BY ts ASC, id ASC",
               {from, to}, [&](const Row& row) {
                   Event event;
                   event.id = row.optional<int64_t>(0);
                   event.ts = row.get<int64_t>(1);
                   event.kind = EventKind::session;
                   event.key = row.optional<std::string>(2);
                   rows.push_back(std::move(event));
               });
    return rows;
}

std::optional<std::vector<ActiveSpan>> EventStore::activeSpans(std::string_view dayKey) {
    std::optional<LocalDay::Range> range = LocalDay::strictRange(dayKey, calendar_);
    if (!range) return std::nullopt;
    std::vector<Event> rows;
    std::optional<int64_t> heartbeat;
    database_->read([&](Connection& db) {
        rows = sessionRows(db, range->start, range->end);
        heartbeat = readHeartbeat(db);
    });
    // The spans every other figure of active time rests on.
    return DayStatsBuilder::spans(rows, *range, unixTime(std::nullopt), heartbeat);
}

int64_t EventStore::activeMinutes(std::string_view dayKey) {
    std::optional<std::vector<ActiveSpan>> spans = activeSpans(dayKey);
    if (!spans) return 0;
    int64_t seconds = 0;
    for (const ActiveSpan& span : *spans) seconds += span.seconds();
    return seconds / 60;
}

std::map<int, int64_t> EventStore::activeSecondsByHour(std::string_view dayKey) {
    std::map<int, int64_t> hours;
    std::optional<std::vector<ActiveSpan>> spans = activeSpans(dayKey);
    if (!spans) return hours;
    for (const ActiveSpan& span : *spans) {
        for (int64_t t = span.start; t < span.end;) {
            // Chunks end at whole multiples of 3600 s since 1970 (remainder with the sign of t).
            const int64_t chunkEnd = std::min(t - (t % 3600) + 3600, span.end);
            hours[calendar_.components(instantAt(t)).hour] += chunkEnd - t;
            t = chunkEnd;
        }
    }
    return hours;
}

std::vector<EventStore::DanglingStart> EventStore::danglingSessionStarts() {
    return database_->read([](Connection& db) {
        std::vector<DanglingStart> result;
        std::optional<int64_t> open;
        db.forEach("SELECT ts, \"key\" FROM events\nWHERE kind = 'session'\nORDER BY ts ASC, id ASC", {},
                   [&](const Row& row) {
                       const int64_t ts = row.get<int64_t>(0);
                       std::optional<SessionMarker> marker =
                           SessionMarker::fromRawValue(row.optional<std::string>(1).value_or(""));
                       if (!marker) return;
                       if (*marker == SessionMarker::activeStart) {
                           if (open) result.push_back(DanglingStart{*open, ts});
                           open = ts;
                       } else {
                           open.reset();
                       }
                   });
        if (open) result.push_back(DanglingStart{*open, std::nullopt});
        return result;
    });
}

// MARK: deletes

int64_t EventStore::deleteEvents(int64_t before) {
    return database_->write([&](Connection& db) {
        db.execute("DELETE FROM events WHERE ts < ?", {before});
        return db.changes();
    });
}

int64_t EventStore::deletePrompts(std::string_view source, int64_t from) {
    return database_->write([&](Connection& db) {
        db.execute("DELETE FROM events WHERE kind = 'prompt' AND source = ? AND ts >= ?", {source, from});
        return db.changes();
    });
}

int64_t EventStore::deleteEvents(std::string_view onDay) {
    std::optional<LocalDay::Range> range = LocalDay::strictRange(onDay, calendar_);
    if (!range) return 0;
    return database_->write([&](Connection& db) { return deleteEvents(db, range->start, range->end); });
}

int64_t EventStore::deleteEvents(Connection& db, int64_t from, int64_t to) {
    db.execute("DELETE FROM events WHERE ts >= ? AND ts < ?", {from, to});
    return db.changes();
}

std::optional<std::pair<int64_t, int64_t>> EventStore::tsBounds(EventKindFilter filter) {
    return database_->read([&](Connection& db) -> std::optional<std::pair<int64_t, int64_t>> {
        // MIN and MAX per kind each take the (kind, ts) index's end; one over several kinds
        // would read every row of them.
        std::optional<std::pair<int64_t, int64_t>> bounds;
        for (EventKind kind : EventKind::kinds(filter)) {
            std::optional<int64_t> first = db.value<int64_t>("SELECT MIN(ts) FROM events WHERE kind = ?", {kind.rawValue()});
            if (!first) continue;
            const int64_t last = db.value<int64_t>("SELECT MAX(ts) FROM events WHERE kind = ?", {kind.rawValue()}).value_or(*first);
            bounds = bounds ? std::pair{std::min(bounds->first, *first), std::max(bounds->second, last)}
                            : std::pair{*first, last};
        }
        return bounds;
    });
}

}  // namespace morrowlake
