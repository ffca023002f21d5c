#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Core/Database/Database.hpp"
#include "Core/Days/DayDigest.hpp"
#include "Core/Foundation/Clock.hpp"

namespace morrowlake {

class Connection;
class Row;

// The long-lived threads of work that day digests talk about, in `threads`,
// `thread_aliases` (former names) and `thread_days` (one row per thread and day). The only
// writer of those tables; a merge also stores the digest in the day's row of `days`.
//
// Holds only the database and the clock; every call reads the tables afresh, blocks, and
// throws the database's errors unchanged. Each writing operation is one transaction, so a
// failure leaves every table as it was. Day keys compare as plain text (their fixed form
// sorts in date order). There are no foreign keys: alias and day rows may name a thread
// that has no row, and the readers return them as they are.
class ThreadRegistry {
public:
    // A rename found while merging: the thread, its stored name and the digest's name.
    struct Rename {
        std::string id;
        std::string from;
        std::string to;
        friend bool operator==(const Rename&, const Rename&) = default;
    };

    struct MergeResult {
        DayDigest digest;                    // the input with every entry's threadID filled in
        std::vector<std::string> createdIDs;  // in entry order
        std::vector<std::string> linkedIDs;   // one per entry matched to an existing thread
        std::vector<Rename> renames;          // in entry order
        friend bool operator==(const MergeResult&, const MergeResult&) = default;
    };

    // Fills the span with random bytes; SecureRandom::fill unless a test gives another.
    using RandomBytes = std::function<void(std::span<uint8_t>)>;

    static constexpr const char* idAlphabet = "abcdefghijklmnopqrstuvwxyz234567";
    static constexpr size_t idLength = 8;
    static constexpr int idAttempts = 32;

    static constexpr const char* threadSQL = "SELECT * FROM threads WHERE id = ?";
    static constexpr const char* threadByNameSQL = "SELECT * FROM threads WHERE name = ? LIMIT 1";
    static constexpr const char* aliasByNameSQL = "SELECT thread_id FROM thread_aliases WHERE name = ? LIMIT 1";
    static constexpr const char* allThreadsSQL = "SELECT * FROM threads ORDER BY last_active DESC, id ASC";
    static constexpr const char* allAliasesSQL = "SELECT thread_id, name FROM thread_aliases ORDER BY thread_id";
    static constexpr const char* aliasesSQL = "SELECT name FROM thread_aliases WHERE thread_id = ? ORDER BY name";
    static constexpr const char* threadDayCountsSQL =
        "SELECT thread_id, COUNT(*) AS days FROM thread_days GROUP BY thread_id";
    static constexpr const char* threadDaysForDaySQL = "SELECT * FROM thread_days WHERE date = ? ORDER BY thread_id";
    static constexpr const char* threadDaysInRangeSQL =
        "SELECT * FROM thread_days WHERE date >= ? AND date <= ? ORDER BY date, thread_id";
    static constexpr const char* threadDayCountSQL = "SELECT COUNT(*) FROM thread_days";
    static constexpr const char* threadDaysOfThreadSQL = "SELECT * FROM thread_days WHERE thread_id = ? ORDER BY date";

    static constexpr const char* deleteDaySQL = "DELETE FROM thread_days WHERE date = ?";
    static constexpr const char* insertAliasSQL =
        "INSERT INTO thread_aliases (thread_id, name, since) VALUES (?, ?, ?)\n"
        "ON CONFLICT(thread_id, name) DO NOTHING";
    static constexpr const char* updateThreadSQL =
        "UPDATE threads SET name = ?, summary = ?, first_active = ?, last_active = ?, status = ?\n"
        "WHERE id = ?";
    static constexpr const char* insertThreadSQL =
        "INSERT INTO threads (id, name, summary, first_active, last_active, status, created_at)\n"
        "VALUES (?, ?, ?, ?, ?, ?, ?)";
    static constexpr const char* upsertThreadDaySQL =
        "INSERT INTO thread_days (thread_id, date, intensity, summary, evidence_json)\n"
        "VALUES (?, ?, ?, ?, ?)\n"
        "ON CONFLICT(thread_id, date) DO UPDATE SET\n"
        "    intensity = excluded.intensity,\n"
        "    summary = excluded.summary,\n"
        "    evidence_json = excluded.evidence_json";
    static constexpr const char* idExistsSQL = "SELECT EXISTS(SELECT 1 FROM threads WHERE id = ?)";
    static constexpr const char* quietThreadsSQL =
        "SELECT id FROM threads\n"
        "WHERE status = 'active' AND (last_active IS NULL OR last_active < ?)\n"
        "ORDER BY id";
    // The same condition as the selection, in the same transaction: one statement whatever
    // the number of threads, where a "?" per id would fail past the engine's bind limit.
    static constexpr const char* pauseQuietThreadsSQL =
        "UPDATE threads SET status = 'paused'\n"
        "WHERE status = 'active' AND (last_active IS NULL OR last_active < ?)";
    static constexpr const char* seedThreadSQL =
        "INSERT INTO threads (id, name, summary, first_active, last_active, status, created_at)\n"
        "VALUES (?, ?, ?, ?, ?, 'active', ?)\n"
        "ON CONFLICT(id) DO UPDATE SET\n"
        "    name = excluded.name,\n"
        "    summary = excluded.summary,\n"
        "    last_active = excluded.last_active";
    static constexpr const char* activeContextSQL =
        "SELECT id, name, COALESCE(summary, '') AS summary FROM threads\n"
        "WHERE last_active >= ?\n"
        "ORDER BY last_active DESC, id ASC";

    ThreadRegistry(std::shared_ptr<Database> database, std::shared_ptr<const Clock> clock,
                   RandomBytes randomBytes = nullptr);

    // Matches each entry to a thread by id, then current name, then former name; creates
    // the rest; rewrites the day's thread rows and stores the digest with its ids in `days`.
    // A text that is not a calendar day's key is refused (DayRecordError) before any write.
    MergeResult merge(const DayDigest& digest, std::string_view dayKey);
    // Pauses the active threads last active before the day `quietDays` days before `asOf`'s
    // (or never); their ids, ascending. Days are counted in the current calendar.
    std::vector<std::string> markPaused(Instant asOf, int quietDays);
    // Creates the threads as active, or renames existing ones, with `lastActive` as their
    // last (and, when new, first) active day. A non-day key is refused as in merge.
    void seed(const std::vector<ThreadContext>& contexts, std::string_view lastActive);
    // The threads of any status last active on the day `days` days before `asOf`'s or later,
    // newest first, by id within a day.
    std::vector<ThreadContext> activeContext(Instant asOf, int days);

    std::optional<ThreadRecord> thread(std::string_view id);
    // Most recently active first; threads never active last.
    std::vector<ThreadRecord> allThreads();
    // The thread's former names in text order.
    std::vector<std::string> aliases(std::string_view threadID);
    // Every alias as (thread id, name), by thread id.
    std::vector<std::pair<std::string, std::string>> allAliases();
    std::map<std::string, int64_t> threadDayCounts();
    // The thread days of one day, by thread id.
    std::vector<ThreadDay> threadDays(std::string_view dayKey);
    // Both days included, by day then thread id.
    std::vector<ThreadDay> threadDays(std::string_view fromDayKey, std::string_view toDayKey);
    int64_t threadDayCount();
    // The days of one thread, oldest first (the single-key form is taken by the day's).
    std::vector<ThreadDay> threadDaysOf(std::string_view threadID);

    // A NULL or unknown status reads as active; NULL optional columns as absent.
    static ThreadRecord threadRecord(const Row& row);
    // NULL intensity 0, NULL summary empty; evidence that is not a JSON array reads as none,
    // and only its string elements are kept. "/" may come escaped or not.
    static ThreadDay threadDay(const Row& row);
    // The stored form of a day's evidence: each quote cut to 160 characters, a compact JSON
    // array with "/" unescaped; "[]" should the writer fail.
    static std::string evidenceJSON(const std::vector<std::string>& evidence);

private:
    int64_t now() const;
    std::string randomID() const;
    std::string newID(Connection& db) const;
    static std::optional<std::string> movedDayKey(Instant asOf, int days);

    std::shared_ptr<Database> database_;
    std::shared_ptr<const Clock> clock_;
    RandomBytes randomBytes_;
};

}  // namespace morrowlake
