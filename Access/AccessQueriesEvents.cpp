// AccessQueries::events: the raw-events page.
#include <algorithm>

#include "Access/AccessCursor.hpp"
#include "Access/AccessError.hpp"
#include "Access/AccessQueries.hpp"
#include "Access/AccessSchema.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Events/EventKind.hpp"
#include "Core/Events/WindowPayload.hpp"

namespace morrowlake {

namespace {

constexpr int defaultEventDays = 14;

// The 14 is the standard raw window, whatever the user's retention setting.
constexpr const char* emptyPageNote =
    "No raw events in that range. Morrowlake keeps them for the raw-retention window (14 days by default, "
    "configurable) and then deletes them; use morrowlake_get_day or morrowlake_stats for older days.";
constexpr const char* promptNote =
    "Prompt events say when and where an agent was prompted; Morrowlake does not keep what was typed.";
constexpr const char* hiddenNote =
    "Some window events carry `hidden` and no title: an “Always ignore” rule blanked them when they "
    "were recorded. The title was never stored.";

std::optional<EventKind> kindFilter(const std::optional<std::string>& kind) {
    if (!kind || kind->empty()) return std::nullopt;
    std::optional<EventKind> parsed = EventKind::fromRawValue(*kind);
    if (parsed && !parsed->isContext()) return parsed;
    std::string message = "kind must be one of ";
    bool first = true;
    for (EventKind activity : EventKind::activity()) {
        if (!first) message += ", ";
        message += activity.rawValue();
        first = false;
    }
    message += "; got “" + AccessError::shown(*kind) + "”.";
    throw AccessError::badArgument(std::move(message));
}

// Whether the row's payload is a window payload with a hidden reason. A window row's mapped
// record already says so; any other row is decoded only when its text could hold one.
bool carriesHidden(const Event& row, const std::optional<AccessEvent>& record) {
    if (row.kind == EventKind::window) return record && record->hidden.has_value();
    if (!row.payload || row.payload->find("hidden") == std::string::npos) return false;
    std::optional<WindowPayload> payload = row.decodePayload<WindowPayload>();
    return payload && payload->hidden.has_value();
}

}  // namespace

AccessEventsResponse AccessQueries::events(const std::optional<std::string>& kind,
                                           const std::optional<std::string>& source,
                                           const std::optional<std::string>& from,
                                           const std::optional<std::string>& to, std::optional<int64_t> limit,
                                           const std::optional<std::string>& cursor) const {
    const ExternalAccessSettings consent = gate();
    auto [fromKey, toKey] = dayRange(from, to, defaultEventDays);
    requireScope(consent, AccessScope::rawEvents);
    const std::optional<EventKind> filter = kindFilter(kind);
    std::optional<AccessCursor::Position> after;
    if (cursor) after = AccessCursor::parse(*cursor);
    const int64_t size = pageSize(limit, AccessSchema::defaultEventPageSize, AccessSchema::maxEventPageSize);
    const LocalDay::Range span = localRange(fromKey, toKey);

    // Fixed fragments only; every value is bound. The time index is named: without statistics the engine takes (kind, ts) for the kind list
    // and sorts the whole rest of the range on every page. The cursor's second is a lower bound
    // the cursor condition implies; bound as the start, it lets each page seek to the cursor,
    // which the engine cannot do through the OR.
    std::string sql =
        "SELECT * FROM events INDEXED BY idx_events_ts WHERE ts >= ? AND ts < ? AND " + EventKind::activitySQL();
    DatabaseArguments arguments{after ? std::max(span.start, after->ts) : span.start, span.end};
    if (filter) {
        sql += " AND kind = ?";
        arguments.emplace_back(filter->rawValue());
    }
    if (source && !source->empty()) {
        sql += " AND source = ?";
        arguments.emplace_back(*source);
    }
    if (after) {
        sql += " AND (ts > ? OR (ts = ? AND id > ?))";
        arguments.emplace_back(after->ts);
        arguments.emplace_back(after->ts);
        arguments.emplace_back(after->id);
    }
    sql += " ORDER BY ts ASC, id ASC LIMIT ?";
    // One row past the page says whether more follow, without a count.
    arguments.emplace_back(size + 1);

    std::vector<Event> rows = database_->read([&](Connection& connection) {
        std::vector<Event> read;
        read.reserve(static_cast<size_t>(size) + 1);
        connection.forEach(sql, arguments, [&](const Row& row) { read.push_back(Event::fromRow(row)); });
        return read;
    });

    const bool truncated = static_cast<int64_t>(rows.size()) > size;
    if (truncated) rows.resize(static_cast<size_t>(size));

    std::vector<AccessEvent> page;
    page.reserve(rows.size());
    bool anyPrompt = false, anyHidden = false;
    for (const Event& row : rows) {
        std::optional<AccessEvent> record = AccessEvent::make(row, consent);
        anyPrompt = anyPrompt || row.kind == EventKind::prompt;
        anyHidden = anyHidden || carriesHidden(row, record);
        if (record) page.push_back(std::move(*record));
    }

    std::vector<std::string> notes;
    if (rows.empty()) {
        notes.emplace_back(emptyPageNote);
    } else {
        if (anyPrompt) notes.emplace_back(promptNote);
        if (anyHidden) notes.emplace_back(hiddenNote);
    }

    std::optional<std::string> nextCursor;
    if (truncated) nextCursor = AccessCursor::make(rows.back());
    return AccessEventsResponse(AccessSchema::version, std::move(fromKey), std::move(toKey), std::move(page), truncated,
                                std::move(nextCursor), std::move(notes), omitted(consent, {AccessScope::rawEvents}));
}

}  // namespace morrowlake
