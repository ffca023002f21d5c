#include "Core/Activity/ActivityPeriodInput.hpp"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "Core/Activity/ActivityInvestigation.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Changes/ChangeStore.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Database/Row.hpp"
#include "Core/Days/DayVersions.hpp"
#include "Core/Events/CollectorStateKeys.hpp"
#include "Core/Events/CollectorStateStore.hpp"
#include "Core/Events/EventKind.hpp"
#include "Core/Foundation/CancellationError.hpp"
#include "Core/Foundation/HeapBytes.hpp"

namespace morrowlake {

namespace {

using Span = ActivityPeriodInput::Bounds;

// The first span whose end is after `instant`.
std::vector<Span>::const_iterator firstEndingAfter(const std::vector<Span>& spans, int64_t instant) {
    return std::upper_bound(spans.begin(), spans.end(), instant,
                            [](int64_t value, const Span& span) { return value < span.end; });
}

const Span* spanOf(const std::vector<Span>& spans, int64_t instant) {
    auto it = firstEndingAfter(spans, instant);
    if (it == spans.end() || instant < it->start) return nullptr;
    return &*it;
}

// A kept row that ended this close before its read may still be growing.
constexpr int64_t growingSeconds = 600;
// More rows than this to read again and the day is read whole.
constexpr size_t mostReadAgain = 256;

bool eventOrder(const Event& a, const Event& b) {
    return a.ts != b.ts ? a.ts < b.ts : a.id.value_or(0) < b.id.value_or(0);
}

// The day's events taken forward from `kept` (see ActivityPeriodInput::KeptEvents) into
// `events`; false where the counters say the result would not be every row of the day.
bool takeForward(Connection& db, const Span& day, ActivityPeriodInput::KeptEvents& kept, const Calendar& calendar,
                 std::vector<Event>& events) {
    events = std::move(kept.events);
    kept.events.clear();
    kept.fingerprint.reset();
    // The rows that may have changed in place: each kind's and window key's newest, and those that
    // were still going shortly before the read. The keys view texts of `events`, which stay in
    // place until the newest are noted.
    std::map<std::pair<std::string_view, std::string_view>, int64_t> newest;
    std::set<int64_t> again;
    for (const Event& event : events) {
        if (!event.id) return false;
        const std::string_view key = event.kind == EventKind::window || !event.key ? std::string_view() : std::string_view(*event.key);
        newest[{event.kind.rawValue(), key}] = *event.id;
        if (event.lastTs.value_or(event.ts) + growingSeconds >= kept.readAt) again.insert(*event.id);
    }
    for (const auto& [kind, id] : newest) again.insert(id);
    if (again.size() > mostReadAgain) return false;
    // The kept rows' hidden windows are counted once, when first read: only those read again
    // or anew are looked at.
    int64_t hidden = 0;
    if (kept.hidden) {
        hidden = *kept.hidden;
    } else {
        for (const Event& event : events)
            if (DayFingerprint::isHiddenWindow(event)) ++hidden;
    }
    std::erase_if(events, [&](const Event& event) {
        if (again.count(*event.id) == 0) return false;
        if (DayFingerprint::isHiddenWindow(event)) --hidden;
        return true;
    });

    std::vector<Event> read;
    auto keep = [&](const Row& row) {
        Event event = Event::fromRow(row);
        if (event.ts >= day.start && event.ts < day.end) read.push_back(std::move(event));
    };
    if (!again.empty()) {
        std::string sql = "SELECT * FROM events WHERE " + EventKind::supportedSQL() + " AND id IN (";
        DatabaseArguments ids;
        for (int64_t id : again) {
            sql += ids.empty() ? "?" : ", ?";
            ids.push_back(id);
        }
        db.forEach(sql + ")", ids, keep);
    }
    // By rowid: the kind and time indexes would walk every row of the kinds.
    db.forEach("SELECT * FROM events NOT INDEXED WHERE id > ? AND " + EventKind::supportedSQL() + " AND ts >= ? AND ts < ?",
               {*kept.lastID, day.start, day.end}, keep);
    std::sort(read.begin(), read.end(), eventOrder);
    for (const Event& event : read)
        if (DayFingerprint::isHiddenWindow(event)) ++hidden;
    std::vector<Event> merged;
    merged.reserve(events.size() + read.size());
    std::merge(std::make_move_iterator(events.begin()), std::make_move_iterator(events.end()),
               std::make_move_iterator(read.begin()), std::make_move_iterator(read.end()), std::back_inserter(merged),
               eventOrder);
    events = std::move(merged);

    // What the counters would hold for these rows, against what they hold.
    DayFingerprint activity, context;
    int64_t activityID = 0, contextID = 0;
    for (const Event& event : events) {
        const bool isContext = event.kind.isContext();
        (isContext ? context : activity).add(event.ts, event.lastTs, event.samples, false);
        int64_t& greatest = isContext ? contextID : activityID;
        greatest = std::max(greatest, *event.id);
    }
    activity.hidden = hidden;
    kept.hidden = hidden;
    const std::map<std::string, DayVersion> versions = DayVersions::read(db, {day.key}, calendar);
    auto version = versions.find(day.key);
    if (version == versions.end()) return events.empty();
    const bool agree = version->second.activity == activity && version->second.context == context &&
                       version->second.activityID == activityID && version->second.contextID == contextID;
    if (agree) kept.fingerprint = activity;
    return agree;
}

}  // namespace

bool ActivityPeriodInput::Day::hasRaw() const {
    if (!events.empty() || !changes.empty()) return true;
    if (agents.empty()) return false;
    if (liveTick) return true;
    if (archive || places) return false;
    return !summary || !summary->statsJSON;
}

bool ActivityPeriodInput::Day::hasFileEvents() const {
    return std::any_of(events.begin(), events.end(), [](const Event& event) { return event.kind == EventKind::file; });
}

std::vector<ActivityPeriodInput::Bounds> ActivityPeriodInput::bounds(const RangeNavigation& range,
                                                                    const Calendar& calendar) {
    std::vector<Bounds> days;
    for (const std::string& key : range.dayKeys(calendar)) {
        std::optional<Instant> start = LocalDay::date(key, calendar);
        if (!start) continue;
        std::optional<Instant> end = calendar.adding(Calendar::Field::day, 1, *start);
        if (!end) continue;
        days.push_back({key, unixSeconds(*start), unixSeconds(*end)});
    }
    return days;
}

std::optional<int64_t> ActivityPeriodInput::heartbeat(Connection& db) {
    std::optional<Row> row = db.row(heartbeatSQL, {std::string(CollectorStateKeys::sessionHeartbeat)});
    if (!row) return std::nullopt;
    const DatabaseValue& value = (*row)[0];
    if (const int64_t* integer = value.integerIf()) return *integer;
    if (const std::string* text = value.textIf()) return CollectorStateStore::parseInteger(*text);
    return std::nullopt;
}

std::map<std::string, std::vector<AgentWork>> ActivityPeriodInput::agentsByDay(Connection& db,
                                                                               const std::vector<Bounds>& days,
                                                                               int64_t nowSeconds,
                                                                               const std::function<bool()>& isCancelled) {
    std::map<std::string, std::vector<AgentWork>> placed;
    if (days.empty()) return placed;
    const int64_t rangeStart = days.front().start;
    const int64_t rangeEnd = days.back().end;
    std::vector<AgentWork> work;
    db.forEach(agentWorkSQL, {rangeStart, rangeEnd, rangeStart, rangeStart, rangeStart, openAgentSeconds, rangeStart},
               [&](const Row& row) { work.push_back(AgentWork::fromRow(row)); });
    std::stable_sort(work.begin(), work.end(), [](const AgentWork& a, const AgentWork& b) {
        if (a.startTs != b.startTs) return a.startTs < b.startTs;
        return a.id.value_or(0) < b.id.value_or(0);
    });
    for (const AgentWork& interval : work) {
        if (isCancelled && isCancelled()) throw CancellationError();
        const int64_t effectiveEnd =
            interval.endTs ? *interval.endTs
                           : std::min(ActivityInvestigation::saturatingAdd(interval.lastTs, openAgentSeconds), nowSeconds);
        const int64_t overlapEnd = std::max(effectiveEnd, ActivityInvestigation::saturatingAdd(interval.startTs, 1));
        for (auto it = firstEndingAfter(days, interval.startTs); it != days.end() && it->start < overlapEnd; ++it) {
            placed[it->key].push_back(interval);
        }
    }
    return placed;
}

size_t ActivityPeriodInput::KeptEvents::approximateBytes() const {
    size_t bytes = events.capacity() * sizeof(Event);
    for (const Event& event : events) {
        bytes += heapBytes(event.source) + heapBytes(event.key) + heapBytes(event.payload);
    }
    return bytes;
}

ActivityPeriodInput ActivityPeriodInput::readWithoutChanges(Database& database, const RangeNavigation& range,
                                                            Instant now, bool includeArchive, const Calendar& calendar,
                                                            const std::function<bool()>& isCancelled,
                                                            KeptEvents* kept) {
    return readRows(database, range, now, false, includeArchive, calendar, isCancelled, kept);
}

ActivityPeriodInput ActivityPeriodInput::readRows(Database& database, const RangeNavigation& range, Instant now,
                                                  bool includeChanges, bool includeArchive, const Calendar& calendar,
                                                  const std::function<bool()>& isCancelled, KeptEvents* kept) {
    const std::vector<std::string> keys = range.dayKeys(calendar);
    const std::vector<Span> spans = bounds(range, calendar);
    ActivityPeriodInput input;
    if (spans.empty()) return input;

    const int64_t rangeStart = spans.front().start;
    const int64_t rangeEnd = spans.back().end;
    const std::string& firstKey = spans.front().key;
    const std::string& lastKey = spans.back().key;
    const std::string today = LocalDay::dayKey(now, calendar);
    const int64_t nowSeconds = unixSeconds(now);

    database.read([&](Connection& db) {
        for (const std::string& key : keys) input.days[key] = Day();

        bool forward = false;
        if (kept) {
            const std::optional<int64_t> lastID = db.value<int64_t>("SELECT MAX(id) FROM events");
            if (kept->lastID && spans.size() == 1 && spans.front().key == kept->key) {
                std::vector<Event>& events = input.days[kept->key].events;
                forward = takeForward(db, spans.front(), *kept, calendar, events);
                if (!forward) events.clear();
            }
            kept->events.clear();
            kept->lastID = lastID.value_or(0);
            kept->readAt = nowSeconds;
            kept->forward = forward;
        }
        if (!forward) {
            db.forEach("SELECT * FROM events WHERE " + EventKind::supportedSQL() + " AND ts >= ? AND ts < ? ORDER BY ts, id",
                       {rangeStart, rangeEnd}, [&](const Row& row) {
                           Event event = Event::fromRow(row);
                           if (const Span* span = spanOf(spans, event.ts))
                               input.days[span->key].events.push_back(std::move(event));
                       });
            if (kept) {
                kept->hidden.reset();
                kept->fingerprint.reset();
            }
        }
        if (includeChanges) {
            // One day's rows, counted first on the bucket index, are read into their room: a
            // heavy day's list would otherwise be moved each time it grows.
            if (spans.size() == 1)
                input.days[spans.front().key].changes.reserve(ChangeStore::rowCount(db, rangeStart, rangeEnd));
            std::optional<ChangeRow::Columns> columns;
            db.forEach(changesSQL, {rangeStart, rangeEnd}, [&](const Row& row) {
                if (!columns) columns.emplace(row);
                ChangeRow change = ChangeRow::fromRow(row, *columns);
                if (const Span* span = spanOf(spans, change.bucketTs))
                    input.days[span->key].changes.push_back(std::move(change));
            });
        }

        for (auto& [key, work] : agentsByDay(db, spans, nowSeconds, isCancelled)) input.days[key].agents = std::move(work);

        if (includeArchive) {
            db.forEach(archiveSQL, {firstKey, lastKey}, [&](const Row& row) {
                auto it = input.days.find(row.get<std::string>(0));
                if (it != input.days.end()) it->second.archive = row.optional<std::string>(1);
            });
        }
        db.forEach(placesSQL, {firstKey, lastKey}, [&](const Row& row) {
            auto it = input.days.find(row.get<std::string>(0));
            if (it != input.days.end()) it->second.places = row.optional<std::string>(1);
        });
        db.forEach(summariesSQL, {firstKey, lastKey}, [&](const Row& row) {
            DaySummary summary = DaySummary::fromRow(row);
            auto it = input.days.find(summary.date);
            if (it != input.days.end()) it->second.summary = std::move(summary);
        });
        const std::optional<int64_t> heartbeat = ActivityPeriodInput::heartbeat(db);

        for (const Span& span : spans) {
            Day& day = input.days[span.key];
            day.start = span.start;
            day.end = span.end;
            day.heartbeat = heartbeat ? std::optional<int64_t>(std::min(*heartbeat, span.end)) : std::nullopt;
            day.liveTick = span.key == today ? std::optional<int64_t>(nowSeconds / liveTickSeconds) : std::nullopt;
        }
    });
    return input;
}

ActivityPeriodInput ActivityPeriodInput::read(Database& database, const RangeNavigation& range, Instant now,
                                              const RootAvailability& roots, bool includeArchive,
                                              const Calendar& calendar, const std::function<bool()>& isCancelled,
                                              KeptEvents* kept) {
    ActivityPeriodInput input = readRows(database, range, now, true, includeArchive, calendar, isCancelled, kept);

    // Outside the read: availability may look at the disk.
    std::set<std::string> seen;
    for (const auto& [key, day] : input.days) {
        // A day's rows come by bucket, root and path: a root is mostly the last one's.
        const std::string* last = nullptr;
        for (const ChangeRow& change : day.changes) {
            if (last && *last == change.root) continue;
            seen.insert(change.root);
            last = &change.root;
        }
    }
    std::set<std::string> unavailable;
    for (const std::string& root : seen) {
        if (!roots.includes(root)) unavailable.insert(root);
    }
    if (!unavailable.empty()) {
        for (auto& [key, day] : input.days) {
            for (const ChangeRow& change : day.changes) {
                if (unavailable.count(change.root)) day.unavailableRoots.insert(change.root);
            }
        }
    }
    return input;
}

}  // namespace morrowlake
