#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Core/Calendar/Calendar.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Changes/ChangeFlags.hpp"
#include "Core/Changes/ChangeFlush.hpp"
#include "Core/Changes/ChangeRow.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Events/DayFingerprint.hpp"

namespace morrowlake {

// The one writer of table `changes`, and the readers most consumers use. Holds only the
// database and the calendar; every call reads the table afresh. Every operation blocks and
// throws the database's errors unchanged.
//
// Path prefixes are compared byte for byte (file systems here are case-sensitive) and as
// whole components: a folder's prefix is the folder followed by "/".
class ChangeStore {
public:
    // A part of the table a page may reach: a whole root, or a path and everything below it.
    struct Scope {
        std::string root;
        std::string relative;  // empty: the whole root
        friend bool operator==(const Scope&, const Scope&) = default;
    };
    // Keyset position of the last row of the previous page.
    struct PageAfter {
        int64_t ts = 0;
        int64_t id = 0;
        friend bool operator==(const PageAfter&, const PageAfter&) = default;
    };

    static constexpr const char* upsertSQL =
        "INSERT INTO changes (bucket_ts, root, path, is_dir, here, away, agent, flags)\n"
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)\n"
        "ON CONFLICT(bucket_ts, root, path) DO UPDATE SET\n"
        "  here = here + excluded.here,\n"
        "  away = away + excluded.away,\n"
        "  agent = agent + excluded.agent,\n"
        "  is_dir = MAX(is_dir, excluded.is_dir),\n"
        "  flags = flags | excluded.flags";

    ChangeStore(std::shared_ptr<Database> database, Calendar calendar);

    // Writes. The commit runs the collapse orders, then the row upserts, then the
    // checkpoints, in one transaction; an empty flush does not touch the database.
    void commit(const ChangeFlush& flush);
    // The new row's id; none when an existing row was updated or the cleared-history
    // trigger dropped the row.
    std::optional<int64_t> record(std::string_view root, std::string_view path, int64_t bucketTs, bool isDir,
                                  int64_t here, int64_t away, int64_t agent, ChangeFlags flags);
    void record(const std::vector<ChangeRow>& rows);

    // Folds. The static forms run inside the caller's write transaction; each returns the
    // number of rows folded.
    static int64_t collapseDirectory(Connection& db, std::string_view root, std::string_view directory,
                                     int64_t bucketTs);
    static int64_t collapseSubtree(Connection& db, std::string_view root, std::string_view directory,
                                   int64_t bucketTs, ChangeFlags flags);
    int64_t collapseDirectory(std::string_view root, std::string_view directory, int64_t bucketTs);
    int64_t collapseSubtree(std::string_view root, std::string_view directory, int64_t bucketTs, ChangeFlags flags);
    // File rows of the bucket directly inside the directory.
    int64_t fileCount(std::string_view root, std::string_view directory, int64_t bucketTs);

    // Reads. A day key that is not a real date written as LocalDay writes it gives the empty
    // result without a query (LocalDay::strictRange).
    std::vector<ChangeRow> changes(int64_t from, int64_t to);
    std::vector<ChangeRow> changes(std::string_view dayKey);
    std::vector<ChangeRow> changes(std::string_view fromDay, std::string_view toDay);
    int64_t count();
    std::optional<int64_t> earliestBucket();
    // Streams the rows; one small record per local day. The range forms take the inclusive
    // days fromDayKey to toDayKey and give exactly the whole form's entries of those days.
    std::map<std::string, DayFingerprint> fingerprintsByDay();
    std::map<std::string, DayFingerprint> fingerprintsByDay(std::string_view fromDayKey, std::string_view toDayKey);
    // Ascending; one index seek per day with rows.
    std::vector<std::string> dayKeysWithChanges();
    std::vector<std::string> dayKeysWithChanges(std::string_view fromDayKey, std::string_view toDayKey);
    // Every directory row's absolute path and one file row per stored folder; no order.
    std::vector<std::string> absolutePaths();
    std::vector<std::string> roots();
    // The same inside the caller's read.
    static std::vector<std::string> roots(Connection& db);
    // The distinct roots of the rows of the inclusive days, in text order.
    std::vector<std::string> roots(std::string_view fromDay, std::string_view toDay);
    // Rows with from <= bucket_ts < to, inside the scopes when given (an empty list gives
    // nothing), after the position when given, ordered by (bucket_ts, id); at least one row
    // is asked for.
    std::vector<ChangeRow> page(int64_t from, int64_t to, const std::optional<std::vector<Scope>>& scopes,
                                std::optional<PageAfter> after, int64_t limit);

    // How many rows have from <= bucket_ts < to, counted on the bucket index alone (a heavy
    // day's list is read into room made for it), inside the caller's read.
    static size_t rowCount(Connection& db, int64_t from, int64_t to);

    // Deletes; each gives the number of rows deleted.
    int64_t deleteChangesForRoot(std::string_view root);
    int64_t deleteChanges(std::string_view onDay);
    int64_t deleteChanges(int64_t before);
    // Inside the caller's write transaction.
    static int64_t deleteChanges(Connection& db, int64_t from, int64_t to);
    // Roots equal to or below a target go entirely; targets below a root delete that path and
    // its subtree. One transaction per delete statement.
    int64_t deleteChangesUnderAbsolutePaths(const std::vector<std::string>& paths);
    // Rows of buckets at or after `since` whose absolute path is a target or lies below one;
    // gives the number of rows matched.
    int64_t deleteChangesUnderPaths(const std::vector<std::string>& paths, int64_t since);

    const Calendar& calendar() const { return calendar_; }
    const std::shared_ptr<Database>& database() const { return database_; }

    // The earliest and the latest bucket_ts; none for an empty table.
    std::optional<std::pair<int64_t, int64_t>> bucketBounds();

private:
    static void upsert(Connection& db, int64_t bucketTs, std::string_view root, std::string_view path, bool isDir,
                       int64_t here, int64_t away, int64_t agent, ChangeFlags flags);
    std::string dayKeyOf(int64_t bucketTs) const;
    // `span`: none for the whole history.
    std::map<std::string, DayFingerprint> fingerprintsByDay(std::optional<LocalDay::Range> span);
    std::vector<std::string> dayKeysWithChanges(std::optional<LocalDay::Range> span);

    std::shared_ptr<Database> database_;
    Calendar calendar_;
};

}  // namespace morrowlake
