#include "Core/Agents/AgentWorkStore.hpp"

#include <algorithm>
#include <utility>

#include "Core/Calendar/LocalDay.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Foundation/PathText.hpp"
#include "Core/CaptureRules/DirectoryLabel.hpp"

namespace morrowlake {

namespace {

constexpr const char* openRowSQL =
    "SELECT id, workdir, start_ts, last_ts, prompts FROM agent_work\n"
    "WHERE tool = ? AND COALESCE(session_id, '') = ? AND end_ts IS NULL\n"
    "ORDER BY start_ts DESC LIMIT 1";
constexpr const char* extendSQL =
    "UPDATE agent_work SET prompts = ?, start_ts = ?, last_ts = ?, workdir = ?\n"
    "WHERE id = ?";
constexpr const char* closeSQL = "UPDATE agent_work SET end_ts = ?, last_ts = ? WHERE id = ?";
constexpr const char* insertOpenSQL =
    "INSERT INTO agent_work (tool, workdir, session_id, start_ts, end_ts, last_ts, prompts)\n"
    "VALUES (?, ?, ?, ?, NULL, ?, ?)";
constexpr const char* insertSuccessorSQL =
    "INSERT INTO agent_work (tool, workdir, session_id, start_ts, end_ts, last_ts, prompts)\n"
    "VALUES (?, ?, ?, ?, NULL, ?, 0)";
constexpr const char* touchSQL = "UPDATE agent_work SET last_ts = ? WHERE id = ?";
constexpr const char* selectByIDSQL = "SELECT * FROM agent_work WHERE id = ?";
constexpr const char* recordSQL =
    "INSERT INTO agent_work (tool, workdir, session_id, start_ts, end_ts, last_ts, prompts)\n"
    "VALUES (?, ?, ?, ?, ?, ?, ?)";
constexpr const char* staleSQL = "SELECT * FROM agent_work WHERE end_ts IS NULL AND COALESCE(last_ts, start_ts) < ?";
constexpr const char* openSessionsSQL = "SELECT session_id FROM agent_work WHERE tool = ? AND end_ts IS NULL";
constexpr const char* openWorkSQL = "SELECT * FROM agent_work WHERE end_ts IS NULL ORDER BY start_ts ASC";
// The rows of "WHERE start_ts < ?1 AND COALESCE(end_ts, ?1) >= ?2". A closed row that ends at
// or after ?2 starts no earlier than ?2 minus the longest closed interval stored, a bound the
// length index gives at once; the open rows (few) are read through the end index.
const std::string longestClosedSQL =
    "COALESCE((SELECT MAX(end_ts - start_ts) FROM agent_work WHERE end_ts IS NOT NULL), 0)";
const std::string spanSQL =
    "SELECT * FROM agent_work\n"
    "WHERE end_ts IS NOT NULL AND start_ts < ?1 AND start_ts >= ?2 - " + longestClosedSQL + "\n"
    "  AND end_ts >= ?2\n"
    "UNION ALL\n"
    "SELECT * FROM agent_work\n"
    "WHERE end_ts IS NULL AND start_ts < ?1 AND ?1 >= ?2\n"
    "ORDER BY start_ts ASC, id ASC";
constexpr const char* fingerprintSQL = "SELECT start_ts, end_ts, last_ts, prompts, id FROM agent_work";
// The rows whose days, from the start to the later of start and end, reach [?2, ?1).
const std::string fingerprintSpanSQL =
    "SELECT start_ts, end_ts, last_ts, prompts, id FROM agent_work\n"
    "WHERE end_ts IS NOT NULL AND start_ts < ?1 AND start_ts >= ?2 - " + longestClosedSQL + "\n"
    "  AND MAX(start_ts, end_ts) >= ?2\n"
    "UNION ALL\n"
    "SELECT start_ts, end_ts, last_ts, prompts, id FROM agent_work\n"
    "WHERE end_ts IS NULL AND start_ts < ?1";

constexpr const char* keepTailSQL =
    "INSERT INTO agent_work (tool, workdir, session_id, start_ts, end_ts, last_ts, prompts)\n"
    "SELECT tool, workdir, session_id, ?, end_ts, MAX(COALESCE(last_ts, end_ts), ?), 0\n"
    "FROM agent_work WHERE end_ts IS NOT NULL AND start_ts < ? AND end_ts > ?";
constexpr const char* cutBeforeSQL =
    "UPDATE agent_work SET end_ts = ?, last_ts = MIN(COALESCE(last_ts, end_ts), ?)\n"
    "WHERE end_ts IS NOT NULL AND start_ts < ? AND end_ts >= ?";
constexpr const char* deleteInsideSQL =
    "DELETE FROM agent_work WHERE end_ts IS NOT NULL AND start_ts >= ? AND end_ts <= ?";
constexpr const char* moveStartSQL =
    "UPDATE agent_work SET start_ts = ?, last_ts = MAX(COALESCE(last_ts, end_ts), ?)\n"
    "WHERE end_ts IS NOT NULL AND start_ts >= ? AND start_ts < ? AND end_ts > ?";

DatabaseValue sessionArgument(const std::optional<std::string>& sessionID) { return DatabaseValue(sessionID); }

std::vector<AgentWork> decodeAll(const std::vector<Row>& rows) {
    std::vector<AgentWork> result;
    result.reserve(rows.size());
    for (const Row& row : rows) result.push_back(AgentWork::fromRow(row));
    return result;
}

}  // namespace

AgentWorkStore::AgentWorkStore(std::shared_ptr<Database> database, Calendar calendar)
    : database_(std::move(database)), calendar_(std::move(calendar)) {}

std::string AgentWorkStore::normalizedWorkdir(std::string_view workdir) {
    if (PathText::isClean(workdir)) return PathText::trimmingTrailingSlashes(workdir);
    return PathText::trimmingTrailingSlashes(PathText::expandingTilde(workdir));
}

// MARK: steps inside the caller's transaction

std::optional<AgentWorkStore::OpenRow> AgentWorkStore::openRow(Connection& db, std::string_view tool,
                                                               const std::optional<std::string>& sessionID) {
    std::optional<Row> row = db.row(openRowSQL, {tool, sessionID.value_or("")});
    if (!row) return std::nullopt;
    OpenRow open;
    open.id = row->get<int64_t>("id");
    open.workdir = row->optional<std::string>("workdir").value_or("");
    open.startTs = row->get<int64_t>("start_ts");
    open.lastTs = row->optional<int64_t>("last_ts").value_or(open.startTs);
    open.prompts = row->optional<int64_t>("prompts").value_or(0);
    return open;
}

void AgentWorkStore::closeLate(Connection& db, const OpenRow& row, int64_t ts, int64_t timeout) {
    const int64_t end = std::max(row.startTs, std::min(ts, row.lastTs + timeout));
    db.execute(closeSQL, {end, std::max(row.lastTs, end), row.id});
}

std::optional<int64_t> AgentWorkStore::begin(Connection& db, std::string_view tool, std::string_view workdir,
                                             const std::optional<std::string>& sessionID, int64_t ts,
                                             bool countsPrompt, int64_t timeout) {
    const std::string folder = normalizedWorkdir(workdir);
    if (std::optional<OpenRow> open = openRow(db, tool, sessionID)) {
        if (ts - open->lastTs <= timeout) {
            db.execute(extendSQL, {open->prompts + (countsPrompt ? 1 : 0), std::min(ts, open->startTs),
                                   std::max(open->lastTs, ts), folder, open->id});
            return open->id;
        }
        closeLate(db, *open, ts, timeout);
    }
    return db.insert(insertOpenSQL, {tool, folder, sessionArgument(sessionID), ts, ts, countsPrompt ? 1 : 0});
}

bool AgentWorkStore::touch(Connection& db, std::string_view tool, const std::optional<std::string>& sessionID,
                           int64_t ts, int64_t timeout) {
    std::optional<OpenRow> open = openRow(db, tool, sessionID);
    if (!open) return false;
    if (ts - open->lastTs <= timeout) {
        db.execute(touchSQL, {std::max(open->lastTs, ts), open->id});
        return true;
    }
    closeLate(db, *open, ts, timeout);
    db.insert(insertSuccessorSQL, {tool, open->workdir, sessionArgument(sessionID), ts, ts});
    return true;
}

std::optional<AgentWork> AgentWorkStore::end(Connection& db, std::string_view tool,
                                             const std::optional<std::string>& sessionID, int64_t ts,
                                             int64_t timeout) {
    std::optional<OpenRow> open = openRow(db, tool, sessionID);
    if (!open) return std::nullopt;
    const int64_t end = std::max(open->startTs, ts - open->lastTs > timeout ? open->lastTs + timeout : ts);
    db.execute(closeSQL, {end, std::max(open->lastTs, end), open->id});
    std::optional<Row> row = db.row(selectByIDSQL, {open->id});
    if (!row) return std::nullopt;
    return AgentWork::fromRow(*row);
}

int64_t AgentWorkStore::deleteWork(Connection& db, int64_t dayStart, int64_t dayEnd) {
    // Tails first: they start at dayEnd, so none of the later statements reaches them.
    db.execute(keepTailSQL, {dayEnd, dayEnd, dayStart, dayEnd});
    db.execute(cutBeforeSQL, {dayStart - 1, dayStart - 1, dayStart, dayStart});
    int64_t changed = db.changes();
    db.execute(deleteInsideSQL, {dayStart, dayEnd});
    changed += db.changes();
    db.execute(moveStartSQL, {dayEnd, dayEnd, dayStart, dayEnd, dayEnd});
    changed += db.changes();
    return changed;
}

// MARK: writes

std::optional<int64_t> AgentWorkStore::begin(std::string_view tool, std::string_view workdir,
                                             const std::optional<std::string>& sessionID, Instant at,
                                             bool countsPrompt, double timeout) {
    const int64_t ts = unixSeconds(at);
    const int64_t seconds = wholeSeconds(timeout);
    const std::string folder = normalizedWorkdir(workdir);
    return database_->write(
        [&](Connection& db) { return begin(db, tool, folder, sessionID, ts, countsPrompt, seconds); });
}

bool AgentWorkStore::touch(std::string_view tool, const std::optional<std::string>& sessionID, Instant at,
                           double timeout) {
    const int64_t ts = unixSeconds(at);
    const int64_t seconds = wholeSeconds(timeout);
    return database_->write([&](Connection& db) { return touch(db, tool, sessionID, ts, seconds); });
}

std::optional<AgentWork> AgentWorkStore::end(std::string_view tool, const std::optional<std::string>& sessionID,
                                             Instant at, double timeout) {
    const int64_t ts = unixSeconds(at);
    const int64_t seconds = wholeSeconds(timeout);
    return database_->write([&](Connection& db) { return end(db, tool, sessionID, ts, seconds); });
}

int64_t AgentWorkStore::record(const AgentWork& work) {
    const int64_t last = std::max(work.startTs, std::min(work.endTs.value_or(work.lastTs), work.lastTs));
    const DatabaseArguments arguments{work.tool,    normalizedWorkdir(work.workdir), sessionArgument(work.sessionID),
                                      work.startTs, DatabaseValue(work.endTs),       last,
                                      work.prompts};
    // A row the erased-history trigger dropped has no id of its own: 0.
    return database_->write([&](Connection& db) { return db.insert(recordSQL, arguments).value_or(0); });
}

std::vector<AgentWork> AgentWorkStore::closeStale(Instant now, double timeout) {
    const int64_t seconds = wholeSeconds(timeout);
    const int64_t cutoff = unixSeconds(now) - seconds;
    return database_->write([&](Connection& db) {
        std::vector<AgentWork> stale = decodeAll(db.rows(staleSQL, {cutoff}));
        for (AgentWork& work : stale) {
            const int64_t end = work.lastTs + seconds;
            db.execute(closeSQL, {end, end, work.id});
            work.endTs = end;
            work.lastTs = end;
        }
        return stale;
    });
}

void AgentWorkStore::closeOpen(std::string_view tool, Instant at, double timeout) {
    const int64_t ts = unixSeconds(at);
    const int64_t seconds = wholeSeconds(timeout);
    database_->write([&](Connection& db) {
        std::vector<std::optional<std::string>> sessions;
        for (const Row& row : db.rows(openSessionsSQL, {tool})) sessions.push_back(row.optional<std::string>(0));
        for (const auto& session : sessions) end(db, tool, session, ts, seconds);
    });
}

// MARK: readers

std::vector<AgentWork> AgentWorkStore::openWork() {
    return database_->read([](Connection& db) { return decodeAll(db.rows(openWorkSQL)); });
}

std::vector<AgentWork> AgentWorkStore::work(int64_t from, int64_t to) {
    return database_->read([&](Connection& db) { return decodeAll(db.rows(spanSQL, {to, from})); });
}

std::vector<AgentWork> AgentWorkStore::work(std::string_view dayKey) {
    std::optional<LocalDay::Range> range = LocalDay::strictRange(dayKey, calendar_);
    if (!range) return {};
    return work(range->start, range->end);
}

std::vector<AgentWork> AgentWorkStore::work(std::string_view fromDay, std::string_view toDay) {
    std::optional<LocalDay::Range> span = LocalDay::strictRange(fromDay, toDay, calendar_);
    if (!span) return {};
    return work(span->start, span->end);
}

int64_t AgentWorkStore::count() {
    return database_->read([](Connection& db) { return db.value<int64_t>("SELECT COUNT(*) FROM agent_work"); })
        .value_or(0);
}

std::optional<int64_t> AgentWorkStore::earliestStart() {
    return database_->read([](Connection& db) { return db.value<int64_t>("SELECT MIN(start_ts) FROM agent_work"); });
}

std::vector<std::string> AgentWorkStore::workdirs() {
    return database_->read([](Connection& db) {
        std::vector<std::string> result;
        for (const Row& row : db.rows("SELECT DISTINCT workdir FROM agent_work"))
            if (std::optional<std::string> folder = row.optional<std::string>(0)) result.push_back(*folder);
        return result;
    });
}

std::map<std::string, DayFingerprint> AgentWorkStore::fingerprintsByDay() { return fingerprintsByDay(std::nullopt); }

std::map<std::string, DayFingerprint> AgentWorkStore::fingerprintsByDay(std::string_view fromDayKey,
                                                                        std::string_view toDayKey) {
    std::optional<DaySpan> days = daySpan(fromDayKey, toDayKey);
    if (!days) return {};
    return fingerprintsByDay(days);
}

std::optional<AgentWorkStore::DaySpan> AgentWorkStore::daySpan(std::string_view fromDayKey,
                                                               std::string_view toDayKey) const {
    std::optional<LocalDay::Range> range = LocalDay::strictRange(fromDayKey, toDayKey, calendar_);
    if (!range) return std::nullopt;
    return DaySpan{*range, std::string(fromDayKey), std::string(toDayKey)};
}

std::map<std::string, DayFingerprint> AgentWorkStore::fingerprintsByDay(Connection& db, const Calendar& calendar,
                                                                        std::string_view fromDayKey,
                                                                        std::string_view toDayKey) {
    std::optional<LocalDay::Range> range = LocalDay::strictRange(fromDayKey, toDayKey, calendar);
    if (!range) return {};
    return fingerprintsByDay(db, calendar, DaySpan{*range, std::string(fromDayKey), std::string(toDayKey)});
}

std::map<std::string, DayFingerprint> AgentWorkStore::fingerprintsByDay(const std::optional<DaySpan>& span) {
    const Calendar calendar = calendar_;
    return database_->read([&](Connection& db) { return fingerprintsByDay(db, calendar, span); });
}

std::map<std::string, DayFingerprint> AgentWorkStore::fingerprintsByDay(Connection& db, const Calendar& calendar,
                                                                        const std::optional<DaySpan>& span) {
    std::map<std::string, DayFingerprint> days;
    LocalDay::KeyCache starts(calendar), tops(calendar);
    Cursor cursor = span ? db.cursor(fingerprintSpanSQL, {span->range.end, span->range.start})
                         : db.cursor(fingerprintSQL);
    while (std::optional<Row> row = cursor.next()) {
        const int64_t start = row->get<int64_t>(0);
        const std::optional<int64_t> end = row->optional<int64_t>(1);
        const int64_t finish = end ? *end : row->optional<int64_t>(2).value_or(start);
        const int64_t top = std::max(start, finish);
        const std::optional<int64_t> prompts = row->optional<int64_t>(3);
        const int64_t checksum =
            DayFingerprint::intervalChecksum(row->get<int64_t>(4), start, end, row->optional<int64_t>(2), prompts);

        std::string key = starts.key(start);
        std::string last = tops.key(top);
        if (span) {
            // The walk below passes through every day in between, so it may start and stop
            // at the span's own days.
            if (last < span->first || key > span->last) continue;
            if (key < span->first) key = span->first;
            if (last > span->last) last = span->last;
        }
        while (true) {
            DayFingerprint& day = days[key];
            day.events += 1;
            day.maxTs = std::max(day.maxTs, top);
            if (prompts && *prompts >= 0) day.samples += *prompts;
            if (!end) day.hidden += 1;
            day.checksum += checksum;
            if (!(key < last)) break;
            std::optional<std::string> next = LocalDay::dayKey(1, key, calendar);
            if (!next) break;
            key = std::move(*next);
        }
    }
    return days;
}

std::set<std::string> AgentWorkStore::dayKeysWithWork() {
    std::set<std::string> keys;
    for (const auto& [key, fingerprint] : fingerprintsByDay()) keys.insert(key);
    return keys;
}

std::set<std::string> AgentWorkStore::dayKeysWithWork(std::string_view fromDayKey, std::string_view toDayKey) {
    std::set<std::string> keys;
    for (const auto& [key, fingerprint] : fingerprintsByDay(fromDayKey, toDayKey)) keys.insert(key);
    return keys;
}

// MARK: deletes

int64_t AgentWorkStore::deleteWork(Instant endedBefore) {
    const int64_t before = unixSeconds(endedBefore);
    return database_->write([&](Connection& db) {
        db.execute("DELETE FROM agent_work WHERE end_ts IS NOT NULL AND end_ts < ?", {before});
        return db.changes();
    });
}

int64_t AgentWorkStore::deleteWork(std::string_view tool) {
    return database_->write([&](Connection& db) {
        db.execute("DELETE FROM agent_work WHERE tool = ?", {tool});
        return db.changes();
    });
}

int64_t AgentWorkStore::deleteWork(const std::vector<std::string>& underWorkdirs) {
    std::vector<std::string> folders;
    for (const std::string& folder : underWorkdirs) {
        std::string normalized = DirectoryLabel::normalize(folder);
        if (!normalized.empty()) folders.push_back(std::move(normalized));
    }
    if (folders.empty()) return 0;

    std::vector<int64_t> ids = database_->read([&](Connection& db) {
        std::vector<int64_t> selected;
        db.forEach("SELECT id, workdir FROM agent_work", {}, [&](const Row& row) {
            const std::string workdir = row.optional<std::string>(1).value_or("");
            for (const std::string& folder : folders)
                if (folderCovers(folder, workdir)) {
                    selected.push_back(row.get<int64_t>(0));
                    break;
                }
        });
        return selected;
    });
    if (ids.empty()) return 0;
    database_->write([&](Connection& db) {
        for (int64_t id : ids) db.execute("DELETE FROM agent_work WHERE id = ?", {id});
    });
    return static_cast<int64_t>(ids.size());
}

int64_t AgentWorkStore::deleteWorkOnDay(std::string_view dayKey) {
    std::optional<LocalDay::Range> range = LocalDay::strictRange(dayKey, calendar_);
    if (!range) return 0;
    return database_->write([&](Connection& db) { return deleteWork(db, range->start, range->end); });
}

}  // namespace morrowlake
