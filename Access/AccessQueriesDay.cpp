// AccessQueries::day: one day in full, each part behind its scope.
#include <utility>

#include "Access/AccessQueries.hpp"
#include "Access/AccessSchema.hpp"
#include "Core/Activity/ActivityDayStats.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Days/DayStore.hpp"
#include "Core/Events/EventKind.hpp"

namespace morrowlake {

namespace {

constexpr const char* noStatisticsNote =
    "No statistics are available for this day; this does not establish zero activity.";
constexpr const char* liveNote = "Statistics computed from the current raw rows.";
// The 14 is the standard raw window, whatever the user's retention setting.
constexpr const char* purgedNote =
    "No raw events remain for this day — they are purged after the raw-retention window (14 days by default, "
    "configurable). The statistics and places stay.";

std::string dayEventsSQL() { return "SELECT * FROM events\nWHERE ts >= ? AND ts < ? AND " + EventKind::activitySQL(); }

}  // namespace

std::vector<Event> AccessQueries::dayEvents(std::string_view dayKey) const {
    std::optional<LocalDay::Range> range = LocalDay::range(dayKey, calendar_);
    if (!range) return {};
    const std::string sql = dayEventsSQL() + "\nORDER BY ts ASC, id ASC";
    return database_->read([&](Connection& connection) {
        std::vector<Event> rows;
        connection.forEach(sql, {range->start, range->end}, [&](const Row& row) { rows.push_back(Event::fromRow(row)); });
        return rows;
    });
}

AccessDayDetail AccessQueries::day(std::string_view date, std::optional<int64_t> eventLimit) const {
    const ExternalAccessSettings consent = gate();
    std::string key = validateDay(date);
    std::optional<DayRecord> row = DayStore(database_, clock_).day(key);

    AccessDayDetail detail;
    detail.date = key;
    detail.status = row ? std::string(row->status.rawValue()) : "missing";
    if (row) detail.model = row->model;
    detail.omitted = omitted(consent, {AccessScope::places, AccessScope::digests, AccessScope::stats,
                                       AccessScope::rawEvents});

    if (consent.allows(AccessScope::digests) && row) {
        detail.dayNote = row->dayNote;
        // An undecodable digest shows no threads and is not reported.
        if (std::optional<DayDigest> digest = row->digest()) {
            detail.threads.reserve(digest->threads.size());
            for (const ThreadEntry& entry : digest->threads) detail.threads.emplace_back(entry);
        }
    }

    if (consent.allows(AccessScope::stats)) {
        std::map<std::string, ActivityDayStats> records =
            ActivityDayStats::load(*database_, key, key, clock_->now(), calendar_, derived_.get());
        auto found = records.find(key);
        // The derived record wins over the row's minutes, also when it has none.
        if (found == records.end()) {
            detail.notes.emplace_back(noStatisticsNote);
        } else {
            detail.activeMinutes = found->second.activeMinutes;
            if (!found->second.stats) {
                detail.notes.emplace_back(noStatisticsNote);
            } else {
                AccessDayStats stats(key, *found->second.stats, found->second.isLive);
                detail.stats = consent.allows(AccessScope::places) ? std::move(stats) : stats.withoutPlaceNames();
                if (found->second.isLive) detail.notes.emplace_back(liveNote);
            }
        }
    }

    if (consent.allows(AccessScope::rawEvents)) {
        const int64_t size = pageSize(eventLimit, AccessSchema::defaultEventPageSize, AccessSchema::maxEventPageSize);
        std::vector<Event> events;
        int64_t count = 0;
        // The count and the first rows from one snapshot; the rest of the day is never loaded.
        if (std::optional<LocalDay::Range> range = LocalDay::range(key, calendar_)) {
            database_->read([&](Connection& connection) {
                count = connection
                            .value<int64_t>("SELECT COUNT(*) FROM events WHERE ts >= ? AND ts < ? AND " +
                                                EventKind::activitySQL(),
                                            {range->start, range->end})
                            .value_or(0);
                connection.forEach(dayEventsSQL() + "\nORDER BY ts ASC, id ASC LIMIT ?",
                                   {range->start, range->end, size},
                                   [&](const Row& event) { events.push_back(Event::fromRow(event)); });
            });
        }
        std::vector<AccessEvent> page;
        page.reserve(events.size());
        for (const Event& event : events) {
            if (std::optional<AccessEvent> record = AccessEvent::make(event, consent)) page.push_back(std::move(*record));
        }
        detail.events = std::move(page);
        detail.eventCount = count;
        detail.eventsTruncated = count > size;
        if (count == 0 && row) detail.notes.emplace_back(purgedNote);
    }
    return detail;
}

}  // namespace morrowlake
