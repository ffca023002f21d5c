// Clearing recent history: EventStore::clearHistory and trimErasedStretches.
#include "Core/Events/EventStore.hpp"

#include "Core/Calendar/LocalDay.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Events/CollectorStateKeys.hpp"

namespace morrowlake {
namespace {

// The daily pass's record of its last day, and file capture's noisy folders (a key the
// collectors library owns).
constexpr const char* clearedStateKeys[] = {CollectorStateKeys::maintenanceLastDay, "file.noisy"};

constexpr const char* everyTable[] = {"events",         "changes", "agent_work",     "day_places",
                                      "activity_days",  "days",    "thread_days",    "thread_aliases",
                                      "threads",        "weeks",   "questions",      "access_log",
                                      "activity_catalog", "day_results"};

int64_t floorToBucket(int64_t seconds) {
    int64_t bucket = seconds / 900;
    if (seconds % 900 < 0) --bucket;
    return bucket * 900;
}

}  // namespace

void EventStore::clearHistory(HistoryRemovalRange range, std::optional<Instant> at) {
    const Instant nowInstant = at ? *at : clock_->now();
    const int64_t now = unixSeconds(nowInstant);
    const int64_t cutoff = range.cutoff(nowInstant);
    const int64_t bucketStart = floorToBucket(cutoff);
    const std::string cutoffDay = LocalDay::dayKey(Instant(std::chrono::seconds(bucketStart)), calendar_);
    const std::string cutoffWeek = LocalDay::weekKey(cutoffDay).value_or(cutoffDay);

    database_->write([&](Connection& db) {
        // The deletes below include `now`; the triggers read the end as exclusive.
        db.execute("INSERT INTO history_erased (start_ts, end_ts) VALUES (?, ?)", {cutoff, now + 1});
        if (range == HistoryRemovalRange::all) {
            for (const char* table : everyTable) db.execute(std::string("DELETE FROM ") + table);
        } else {
            db.execute("DELETE FROM events WHERE ts >= ? AND ts <= ?", {cutoff, now});
            db.execute("DELETE FROM events WHERE kind = 'window' AND ts < ? AND ts + ? > ?", {cutoff, 20, cutoff});
            db.execute(
                "UPDATE events SET last_ts = ?, samples = MAX(1, (? - ts) / ?) WHERE kind = 'window' AND ts < ? AND COALESCE(last_ts, ts) + ? > ?",
                {cutoff - 20, cutoff, 20, cutoff, 20, cutoff});
            db.execute(
                "UPDATE events SET last_ts = ?, samples = MAX(1, (? - ts) / ?) WHERE kind = 'wifi' AND ts < ? AND COALESCE(last_ts, ts) > ?",
                {cutoff, cutoff, 30, cutoff, cutoff});
            db.execute(
                "UPDATE events SET last_ts = ? WHERE kind IN ('device', 'power', 'vpn') AND ts < ? AND COALESCE(last_ts, ts) > ?",
                {cutoff, cutoff, cutoff});
            db.execute("DELETE FROM changes WHERE bucket_ts >= ? AND bucket_ts <= ?", {bucketStart, now});
            db.execute("DELETE FROM events WHERE kind = 'file' AND ts >= ? AND ts <= ?", {bucketStart, now});
            db.execute("DELETE FROM agent_work WHERE start_ts >= ? AND start_ts <= ?", {cutoff, now});
            db.execute(
                "UPDATE agent_work SET end_ts = ?, last_ts = MIN(COALESCE(last_ts, start_ts), ?) WHERE start_ts < ? AND COALESCE(end_ts, ?) > ?",
                {cutoff, cutoff, cutoff, now, cutoff});
            db.execute("INSERT INTO events (ts, kind, source, key, payload, last_ts, samples)\n"
                       "SELECT ?, 'session', 'session', 'active_end', ?, ?, 1\n"
                       "WHERE (SELECT \"key\" FROM events WHERE kind = 'session' AND ts < ?\n"
                       "       ORDER BY ts DESC, id DESC LIMIT 1) = 'active_start'",
                       {cutoff, "{\"reason\":\"history_cleared\"}", cutoff, cutoff});
            db.execute("DELETE FROM thread_days WHERE date >= ?", {cutoffDay});
            db.execute("DELETE FROM thread_aliases WHERE thread_id IN (SELECT id FROM threads\n"
                       "    WHERE NOT EXISTS (SELECT 1 FROM thread_days WHERE thread_days.thread_id = threads.id))");
            db.execute("DELETE FROM threads\n"
                       "WHERE NOT EXISTS (SELECT 1 FROM thread_days WHERE thread_days.thread_id = threads.id)");
            for (const char* table : {"days", "day_places", "activity_days", "day_results"})
                db.execute(std::string("DELETE FROM ") + table + " WHERE date >= ?", {cutoffDay});
            // It holds the contexts of the days just erased; the next catalogue makes it again.
            db.execute("DELETE FROM activity_catalog");
            db.execute("DELETE FROM weeks WHERE iso_week >= ?", {cutoffWeek});
            db.execute("DELETE FROM questions WHERE ts >= ?", {cutoff});
            db.execute("DELETE FROM access_log WHERE ts >= ?", {cutoff});
        }
        for (const char* key : clearedStateKeys) db.execute("DELETE FROM collector_state WHERE key = ?", {key});
    });

    database_->truncateWriteAheadLog();
    database_->incrementalVacuum();
    database_->truncateWriteAheadLog();
}

void EventStore::trimErasedStretches(Instant at) {
    const int64_t now = unixSeconds(at);
    database_->write([&](Connection& db) {
        // An empty stretch at now would still drop the change bucket holding now.
        db.execute("DELETE FROM history_erased WHERE start_ts >= ?", {now});
        db.execute("UPDATE history_erased SET end_ts = ? WHERE end_ts > ?", {now, now});
    });
}

}  // namespace morrowlake
