#include "Core/Changes/ChangeStore.hpp"

#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "Core/Calendar/LocalDay.hpp"
#include "Core/Database/ChangePathsSchema.hpp"
#include "Core/Events/CollectorStateStore.hpp"
#include "Core/Foundation/PathText.hpp"
#include "Core/CaptureRules/DirectoryLabel.hpp"
#include "Core/CaptureRules/PathPrefix.hpp"

namespace morrowlake {

namespace {

// Prefix tests compare the leading characters exactly: LIKE would ignore ASCII case, and
// on these file systems "Docs/" and "docs/" are different folders.
constexpr const char* directoryFoldSelectSQL =
    "SELECT here, away, agent, flags FROM changes\n"
    "WHERE bucket_ts = ? AND root = ? AND is_dir = 0\n"
    "  AND (? = '' OR substr(path, 1, length(?)) = ?)\n"
    "  AND instr(substr(path, length(?) + 1), '/') = 0";
constexpr const char* directoryFoldDeleteSQL =
    "DELETE FROM changes\n"
    "WHERE bucket_ts = ? AND root = ? AND is_dir = 0\n"
    "  AND (? = '' OR substr(path, 1, length(?)) = ?)\n"
    "  AND instr(substr(path, length(?) + 1), '/') = 0";
constexpr const char* fileCountSQL =
    "SELECT COUNT(*) FROM changes\n"
    "WHERE bucket_ts = ? AND root = ? AND is_dir = 0\n"
    "  AND (? = '' OR substr(path, 1, length(?)) = ?)\n"
    "  AND instr(substr(path, length(?) + 1), '/') = 0";
constexpr const char* subtreeFoldSelectSQL =
    "SELECT here, away, agent, flags FROM changes\n"
    "WHERE bucket_ts = ? AND root = ?\n"
    "  AND NOT (path = ? AND is_dir = 1)\n"
    "  AND (? = '' OR path = ? OR substr(path, 1, length(?)) = ?)";
constexpr const char* subtreeFoldDeleteSQL =
    "DELETE FROM changes\n"
    "WHERE bucket_ts = ? AND root = ?\n"
    "  AND NOT (path = ? AND is_dir = 1)\n"
    "  AND (? = '' OR path = ? OR substr(path, 1, length(?)) = ?)";
constexpr const char* rangeCountSQL = "SELECT COUNT(*) FROM changes WHERE bucket_ts >= ? AND bucket_ts < ?";
constexpr const char* rangeSelectSQL =
    "SELECT * FROM changes\n"
    "WHERE bucket_ts >= ? AND bucket_ts < ?\n"
    "ORDER BY bucket_ts ASC, root ASC, path ASC";
// The walk over stored paths, one distinct entry per seek: the entries (root, folder, path) of
// one kind, and the kinds and roots for the roots walk.
struct PathWalk {
    std::string firstEntry, nextInFolder, nextFolder, nextRoot;
    std::string firstKind, nextKind, firstRootOfKind, nextRootOfKind;
};

PathWalk walkOver(const std::string& table, const std::string& folder) {
    const std::string entry = "SELECT root, " + folder + ", path FROM " + table + "\n";
    return {
        entry + "WHERE is_dir = ?\nORDER BY root, " + folder + ", path LIMIT 1",
        entry + "WHERE is_dir = ? AND root = ? AND " + folder + " = ? AND path > ?\nORDER BY path LIMIT 1",
        entry + "WHERE is_dir = ? AND root = ? AND " + folder + " > ?\nORDER BY " + folder + ", path LIMIT 1",
        entry + "WHERE is_dir = ? AND root > ?\nORDER BY root, " + folder + ", path LIMIT 1",
        "SELECT MIN(is_dir) FROM " + table + " WHERE is_dir >= ?",
        "SELECT MIN(is_dir) FROM " + table + " WHERE is_dir > ?",
        "SELECT MIN(root) FROM " + table + " WHERE is_dir = ?",
        "SELECT MIN(root) FROM " + table + " WHERE is_dir = ? AND root > ?",
    };
}

// The counted paths of the rows before the seal (ChangePathsSchema), or, in a file from before
// them, the rows themselves along their index by folder.
const PathWalk& walkFor(const std::optional<int64_t>& sealed) {
    static const PathWalk stored = walkOver(ChangePathsSchema::table, "folder");
    static const PathWalk rows = walkOver("changes", ChangePathsSchema::folderSQL("path"));
    return sealed ? stored : rows;
}

constexpr const char* deletePathSQL =
    "DELETE FROM changes WHERE root = ? AND (path = ? OR substr(path, 1, length(?)) = ?)";

int64_t nonNegative(int64_t value) { return value < 0 ? 0 : value; }

std::string directoryPrefix(std::string_view directory) {
    if (directory.empty()) return {};
    std::string prefix(directory);
    prefix += '/';
    return prefix;
}

DatabaseArguments directoryFoldArguments(std::string_view root, std::string_view directory, int64_t bucketTs) {
    std::string prefix = directoryPrefix(directory);
    return {bucketTs, root, directory, prefix, prefix, prefix};
}

DatabaseArguments subtreeFoldArguments(std::string_view root, std::string_view directory, int64_t bucketTs) {
    std::string prefix = directoryPrefix(directory);
    return {bucketTs, root, directory, directory, directory, prefix, prefix};
}

struct FoldSums {
    int64_t rows = 0;
    int64_t here = 0;
    int64_t away = 0;
    int64_t agent = 0;
    int64_t flags = 0;
};

FoldSums sum(Connection& db, const char* sql, const DatabaseArguments& arguments, ChangeFlags startFlags) {
    FoldSums sums;
    sums.flags = startFlags.rawValue;
    db.forEach(sql, arguments, [&](const Row& row) {
        ++sums.rows;
        sums.here += row.optional<int64_t>(0).value_or(0);
        sums.away += row.optional<int64_t>(1).value_or(0);
        sums.agent += row.optional<int64_t>(2).value_or(0);
        sums.flags |= row.optional<int64_t>(3).value_or(0);
    });
    return sums;
}

std::vector<ChangeRow> changeRows(Connection& db, std::string_view sql, const DatabaseArguments& arguments,
                                  size_t expected = 0) {
    std::vector<ChangeRow> rows;
    rows.reserve(expected);
    std::optional<ChangeRow::Columns> columns;
    db.forEach(sql, arguments, [&](const Row& row) {
        if (!columns) columns.emplace(row);
        rows.push_back(ChangeRow::fromRow(row, *columns));
    });
    return rows;
}

std::string absolutePath(const std::string& root, const std::string& path) {
    return path.empty() ? root : root + "/" + path;
}

}  // namespace

ChangeStore::ChangeStore(std::shared_ptr<Database> database, Calendar calendar)
    : database_(std::move(database)), calendar_(std::move(calendar)) {}

void ChangeStore::upsert(Connection& db, int64_t bucketTs, std::string_view root, std::string_view path, bool isDir,
                         int64_t here, int64_t away, int64_t agent, ChangeFlags flags) {
    db.execute(upsertSQL, {bucketTs, root, path, isDir ? 1 : 0, nonNegative(here), nonNegative(away),
                           nonNegative(agent), flags.rawValue});
}

void ChangeStore::commit(const ChangeFlush& flush) {
    if (flush.isEmpty()) return;
    database_->write([&](Connection& db) {
        for (const ChangeCollapse& order : flush.collapses) {
            if (order.deep) {
                collapseSubtree(db, order.root, order.directory, order.bucketTs, ChangeFlags::collapsed);
            } else {
                collapseDirectory(db, order.root, order.directory, order.bucketTs);
            }
        }
        for (const ChangeRow& row : flush.rows) {
            upsert(db, row.bucketTs, row.root, row.path, row.isDir, row.here, row.away, row.agent, row.flags);
        }
        for (const auto& [key, value] : flush.checkpoints) {
            db.execute(CollectorStateStore::upsertSQL, {key, value});
        }
    });
}

std::optional<int64_t> ChangeStore::record(std::string_view root, std::string_view path, int64_t bucketTs, bool isDir,
                                           int64_t here, int64_t away, int64_t agent, ChangeFlags flags) {
    return database_->write([&](Connection& db) {
        return db.insert(upsertSQL, {bucketTs, root, path, isDir ? 1 : 0, nonNegative(here), nonNegative(away),
                                     nonNegative(agent), flags.rawValue});
    });
}

void ChangeStore::record(const std::vector<ChangeRow>& rows) {
    if (rows.empty()) return;
    database_->write([&](Connection& db) {
        for (const ChangeRow& row : rows) {
            upsert(db, row.bucketTs, row.root, row.path, row.isDir, row.here, row.away, row.agent, row.flags);
        }
    });
}

int64_t ChangeStore::collapseDirectory(Connection& db, std::string_view root, std::string_view directory,
                                       int64_t bucketTs) {
    DatabaseArguments arguments = directoryFoldArguments(root, directory, bucketTs);
    FoldSums sums = sum(db, directoryFoldSelectSQL, arguments, ChangeFlags::collapsed);
    if (sums.rows == 0) return 0;
    db.execute(directoryFoldDeleteSQL, arguments);
    upsert(db, bucketTs, root, directory, true, sums.here, sums.away, sums.agent, ChangeFlags(sums.flags));
    return sums.rows;
}

int64_t ChangeStore::collapseSubtree(Connection& db, std::string_view root, std::string_view directory,
                                     int64_t bucketTs, ChangeFlags flags) {
    DatabaseArguments arguments = subtreeFoldArguments(root, directory, bucketTs);
    FoldSums sums = sum(db, subtreeFoldSelectSQL, arguments, flags);
    if (sums.rows == 0) return 0;
    db.execute(subtreeFoldDeleteSQL, arguments);
    upsert(db, bucketTs, root, directory, true, sums.here, sums.away, sums.agent, ChangeFlags(sums.flags));
    return sums.rows;
}

int64_t ChangeStore::collapseDirectory(std::string_view root, std::string_view directory, int64_t bucketTs) {
    return database_->write([&](Connection& db) { return collapseDirectory(db, root, directory, bucketTs); });
}

int64_t ChangeStore::collapseSubtree(std::string_view root, std::string_view directory, int64_t bucketTs,
                                     ChangeFlags flags) {
    return database_->write([&](Connection& db) { return collapseSubtree(db, root, directory, bucketTs, flags); });
}

int64_t ChangeStore::fileCount(std::string_view root, std::string_view directory, int64_t bucketTs) {
    return database_->read([&](Connection& db) {
        return db.value<int64_t>(fileCountSQL, directoryFoldArguments(root, directory, bucketTs)).value_or(0);
    });
}

std::vector<ChangeRow> ChangeStore::changes(int64_t from, int64_t to) {
    return database_->read([&](Connection& db) {
        // A heavy day's tens of thousands of rows are read into their room, not moved each
        // time the list grows.
        return changeRows(db, rangeSelectSQL, {from, to}, rowCount(db, from, to));
    });
}

size_t ChangeStore::rowCount(Connection& db, int64_t from, int64_t to) {
    return static_cast<size_t>(std::max<int64_t>(db.value<int64_t>(rangeCountSQL, {from, to}).value_or(0), 0));
}

std::vector<ChangeRow> ChangeStore::changes(std::string_view dayKey) {
    std::optional<LocalDay::Range> range = LocalDay::strictRange(dayKey, calendar_);
    if (!range) return {};
    return changes(range->start, range->end);
}

std::vector<ChangeRow> ChangeStore::changes(std::string_view fromDay, std::string_view toDay) {
    std::optional<LocalDay::Range> span = LocalDay::strictRange(fromDay, toDay, calendar_);
    if (!span) return {};
    return changes(span->start, span->end);
}

int64_t ChangeStore::count() {
    return database_->read(
        [](Connection& db) { return db.value<int64_t>("SELECT COUNT(*) FROM changes").value_or(0); });
}

std::optional<int64_t> ChangeStore::earliestBucket() {
    return database_->read([](Connection& db) { return db.value<int64_t>("SELECT MIN(bucket_ts) FROM changes"); });
}

std::string ChangeStore::dayKeyOf(int64_t bucketTs) const {
    return LocalDay::dayKey(instantFromUnixSeconds(static_cast<double>(bucketTs)), calendar_);
}

std::map<std::string, DayFingerprint> ChangeStore::fingerprintsByDay() { return fingerprintsByDay(std::nullopt); }

std::map<std::string, DayFingerprint> ChangeStore::fingerprintsByDay(std::string_view fromDayKey,
                                                                     std::string_view toDayKey) {
    std::optional<LocalDay::Range> span = LocalDay::strictRange(fromDayKey, toDayKey, calendar_);
    if (!span) return {};
    return fingerprintsByDay(span);
}

std::map<std::string, DayFingerprint> ChangeStore::fingerprintsByDay(std::optional<LocalDay::Range> span) {
    std::string sql = "SELECT bucket_ts, here, away, agent, is_dir FROM changes";
    DatabaseArguments arguments;
    if (span) {
        sql += " WHERE bucket_ts >= ? AND bucket_ts < ?";
        arguments = {span->start, span->end};
    }
    return database_->read([&](Connection& db) {
        std::map<std::string, DayFingerprint> days;
        // Many rows share a bucket: look each bucket's day up once.
        std::unordered_map<int64_t, DayFingerprint*> byBucket;
        Cursor cursor = db.cursor(sql, arguments);
        while (std::optional<Row> row = cursor.next()) {
            int64_t bucketTs = row->get<int64_t>(0);
            DayFingerprint*& day = byBucket[bucketTs];
            if (day == nullptr) day = &days[dayKeyOf(bucketTs)];
            ++day->events;
            day->maxTs = std::max(day->maxTs, bucketTs);
            int64_t samples = row->optional<int64_t>(1).value_or(0) + row->optional<int64_t>(2).value_or(0) +
                              row->optional<int64_t>(3).value_or(0);
            if (samples >= 0) day->samples += samples;
            if (row->optional<int64_t>(4).value_or(0) != 0) ++day->hidden;
        }
        return days;
    });
}

std::vector<std::string> ChangeStore::dayKeysWithChanges() { return dayKeysWithChanges(std::nullopt); }

std::vector<std::string> ChangeStore::dayKeysWithChanges(std::string_view fromDayKey, std::string_view toDayKey) {
    std::optional<LocalDay::Range> span = LocalDay::strictRange(fromDayKey, toDayKey, calendar_);
    if (!span) return {};
    return dayKeysWithChanges(span);
}

std::vector<std::string> ChangeStore::dayKeysWithChanges(std::optional<LocalDay::Range> span) {
    // The first bucket at or after the lower bound, which then moves to the next local midnight.
    return database_->read([&](Connection& db) {
        std::set<std::string> keys;
        int64_t lower = span ? span->start : std::numeric_limits<int64_t>::min();
        while (std::optional<int64_t> bucket =
                   db.value<int64_t>("SELECT MIN(bucket_ts) FROM changes WHERE bucket_ts >= ?", {lower})) {
            if (span && *bucket >= span->end) break;
            keys.insert(dayKeyOf(*bucket));
            const LocalDay::Range day = LocalDay::range(instantFromUnixSeconds(static_cast<double>(*bucket)), calendar_);
            if (*bucket >= day.start && *bucket < day.end) {
                lower = day.end;
            } else if (*bucket == std::numeric_limits<int64_t>::max()) {
                break;
            } else {
                lower = *bucket + 1;
            }
        }
        return std::vector<std::string>(keys.begin(), keys.end());
    });
}

std::vector<std::string> ChangeStore::absolutePaths() {
    // Every directory row's path and the smallest file path of each folder, as the statement
    // of the whole table would give them, but in as many index seeks as there are answers
    // (the same folders recur day after day, so the history's length hardly matters), and the
    // rows after the seal, which are not counted yet, read as they are.
    return database_->read([](Connection& db) {
        const std::optional<int64_t> sealed = ChangePathsSchema::sealedUntil(db);
        const PathWalk& walk = walkFor(sealed);
        std::unordered_set<std::string> paths;
        std::map<std::pair<std::string, std::string>, std::string> firstFiles;  // by (root, folder)
        for (int isDir : {1, 0}) {
            std::optional<Row> entry = db.row(walk.firstEntry, {isDir});
            while (entry) {
                const std::string root = entry->optional<std::string>(0).value_or("");
                const std::string folder = entry->optional<std::string>(1).value_or("");
                const std::string path = entry->optional<std::string>(2).value_or("");
                if (isDir) {
                    paths.insert(absolutePath(root, path));
                } else {
                    firstFiles.emplace(std::pair{root, folder}, path);
                }
                std::optional<Row> next;
                if (isDir) next = db.row(walk.nextInFolder, {isDir, root, folder, path});
                if (!next) next = db.row(walk.nextFolder, {isDir, root, folder});
                if (!next) next = db.row(walk.nextRoot, {isDir, root});
                entry = std::move(next);
            }
        }
        if (sealed) {
            db.forEach("SELECT is_dir, root, path FROM changes WHERE bucket_ts >= ?", {*sealed}, [&](const Row& row) {
                const std::optional<int64_t> isDir = row.optional<int64_t>(0);
                const std::string root = row.optional<std::string>(1).value_or("");
                const std::string path = row.optional<std::string>(2).value_or("");
                if (isDir == 1) {
                    paths.insert(absolutePath(root, path));
                } else if (isDir == 0) {
                    auto [first, added] = firstFiles.try_emplace(std::pair{root, ChangePathsSchema::folderOf(path)}, path);
                    if (!added && path < first->second) first->second = path;
                }
            });
        }
        for (const auto& [folder, path] : firstFiles) paths.insert(absolutePath(folder.first, path));
        return std::vector<std::string>(paths.begin(), paths.end());
    });
}

std::vector<std::string> ChangeStore::roots() {
    // Two seeks per (is_dir, root) pair along the stored paths: a DISTINCT would read every row
    // of the table, hundreds of thousands over the raw window, on each call of the change page.
    // Each found value is bound back as stored, so the walk always moves past it.
    return database_->read([](Connection& db) { return roots(db); });
}

std::vector<std::string> ChangeStore::roots(Connection& db) {
    const std::optional<int64_t> sealed = ChangePathsSchema::sealedUntil(db);
    const PathWalk& walk = walkFor(sealed);
    std::set<std::string> values;
    std::optional<Row> kind = db.row(walk.firstKind, {std::numeric_limits<int64_t>::min()});
    while (kind && !(*kind)[0].isNull()) {
        const DatabaseValue isDir = (*kind)[0];
        std::optional<Row> root = db.row(walk.firstRootOfKind, {isDir});
        while (root && !(*root)[0].isNull()) {
            values.insert(root->optional<std::string>(0).value_or(""));
            root = db.row(walk.nextRootOfKind, {isDir, (*root)[0]});
        }
        kind = db.row(walk.nextKind, {isDir});
    }
    if (sealed) {
        // A range of the key index; the set takes the repeats (a DISTINCT would sort in a temporary tree).
        db.forEach("SELECT root FROM changes WHERE bucket_ts >= ?", {*sealed},
                   [&](const Row& row) { values.insert(row.optional<std::string>(0).value_or("")); });
    }
    return std::vector<std::string>(values.begin(), values.end());
}

std::vector<std::string> ChangeStore::roots(std::string_view fromDay, std::string_view toDay) {
    std::optional<LocalDay::Range> span = LocalDay::strictRange(fromDay, toDay, calendar_);
    if (!span) return {};
    return database_->read([&](Connection& db) {
        std::vector<std::string> values;
        db.forEach("SELECT DISTINCT root FROM changes WHERE bucket_ts >= ? AND bucket_ts < ? ORDER BY root",
                   {span->start, span->end},
                   [&](const Row& row) { values.push_back(row.optional<std::string>(0).value_or("")); });
        return values;
    });
}

std::vector<ChangeRow> ChangeStore::page(int64_t from, int64_t to, const std::optional<std::vector<Scope>>& scopes,
                                         std::optional<PageAfter> after, int64_t limit) {
    if (scopes && scopes->empty()) return {};
    // One lower bound the planner can seek to: a position at or after `from` implies
    // bucket_ts >= from, and one before it is implied by that. (An OR of the two parts of the
    // position would bound nothing: every page would read its day again from the start.)
    std::string sql;
    DatabaseArguments arguments;
    if (after && after->ts >= from) {
        sql = "SELECT * FROM changes WHERE (bucket_ts, id) > (?, ?) AND bucket_ts < ?";
        arguments = {after->ts, after->id, to};
    } else {
        sql = "SELECT * FROM changes WHERE bucket_ts >= ? AND bucket_ts < ?";
        arguments = {from, to};
    }
    if (scopes) {
        std::string clauses;
        for (const Scope& scope : *scopes) {
            if (!clauses.empty()) clauses += " OR ";
            if (scope.relative.empty()) {
                clauses += "root = ?";
                arguments.emplace_back(scope.root);
            } else {
                std::string prefix = scope.relative + "/";
                clauses += "(root = ? AND (path = ? OR substr(path, 1, length(?)) = ?))";
                arguments.emplace_back(scope.root);
                arguments.emplace_back(scope.relative);
                arguments.emplace_back(prefix);
                arguments.emplace_back(prefix);
            }
        }
        sql += " AND (" + clauses + ")";
    }
    sql += " ORDER BY bucket_ts ASC, id ASC LIMIT ?";
    arguments.emplace_back(std::max<int64_t>(limit, 1));
    return database_->read([&](Connection& db) { return changeRows(db, sql, arguments); });
}

int64_t ChangeStore::deleteChangesForRoot(std::string_view root) {
    return database_->write([&](Connection& db) {
        db.execute("DELETE FROM changes WHERE root = ?", {root});
        return db.changes();
    });
}

int64_t ChangeStore::deleteChanges(std::string_view onDay) {
    std::optional<LocalDay::Range> range = LocalDay::strictRange(onDay, calendar_);
    if (!range) return 0;
    return database_->write([&](Connection& db) { return deleteChanges(db, range->start, range->end); });
}

int64_t ChangeStore::deleteChanges(int64_t before) {
    return database_->write([&](Connection& db) {
        db.execute("DELETE FROM changes WHERE bucket_ts < ?", {before});
        return db.changes();
    });
}

int64_t ChangeStore::deleteChanges(Connection& db, int64_t from, int64_t to) {
    db.execute("DELETE FROM changes WHERE bucket_ts >= ? AND bucket_ts < ?", {from, to});
    return db.changes();
}

int64_t ChangeStore::deleteChangesUnderAbsolutePaths(const std::vector<std::string>& paths) {
    std::vector<std::string> targets;
    std::unordered_set<std::string> seen;
    for (const std::string& path : paths) {
        std::string target = DirectoryLabel::normalize(path);
        if (!target.empty() && seen.insert(target).second) targets.push_back(std::move(target));
    }
    if (targets.empty()) return 0;

    std::vector<std::string> storedRoots = roots();

    int64_t deleted = 0;
    for (const std::string& root : storedRoots) {
        std::string normalized = DirectoryLabel::normalize(root);
        bool wholeRoot = std::any_of(targets.begin(), targets.end(), [&](const std::string& target) {
            return PathPrefix::isSameOrBelow(normalized, target);
        });
        if (wholeRoot) {
            deleted += deleteChangesForRoot(root);
            continue;
        }
        std::vector<std::string> relatives;
        for (const std::string& target : targets) {
            if (!PathPrefix::isStrictlyBelow(target, normalized)) continue;
            size_t cut = normalized.back() == '/' ? normalized.size() : normalized.size() + 1;
            std::string relative = target.substr(cut);
            if (!relative.empty()) relatives.push_back(std::move(relative));
        }
        std::sort(relatives.begin(), relatives.end());
        for (const std::string& relative : relatives) {
            std::string prefix = relative + "/";
            deleted += database_->write([&](Connection& db) {
                db.execute(deletePathSQL, {root, relative, prefix, prefix});
                return db.changes();
            });
        }
    }
    return deleted;
}

int64_t ChangeStore::deleteChangesUnderPaths(const std::vector<std::string>& paths, int64_t since) {
    if (paths.empty()) return 0;
    struct Stored {
        int64_t id;
        std::string absolute;
    };
    std::vector<Stored> stored = database_->read([&](Connection& db) {
        std::vector<Stored> values;
        db.forEach("SELECT id, root, path FROM changes WHERE bucket_ts >= ?", {since}, [&](const Row& row) {
            values.push_back({row.get<int64_t>(0), absolutePath(row.optional<std::string>(1).value_or(""),
                                                                row.optional<std::string>(2).value_or(""))});
        });
        return values;
    });
    std::vector<std::string> targets;
    for (const std::string& path : paths) {
        std::string target = PathText::isClean(path) ? path : PathText::expandingTilde(path);
        targets.push_back(PathText::trimmingTrailingSlashes(target));
    }
    std::vector<int64_t> matched;
    for (const Stored& row : stored) {
        bool hit = std::any_of(targets.begin(), targets.end(), [&](const std::string& target) {
            return PathPrefix::isSameOrBelow(row.absolute, target);
        });
        if (hit) matched.push_back(row.id);
    }
    if (matched.empty()) return 0;
    database_->write([&](Connection& db) {
        for (int64_t id : matched) db.execute("DELETE FROM changes WHERE id = ?", {id});
    });
    return static_cast<int64_t>(matched.size());
}

std::optional<std::pair<int64_t, int64_t>> ChangeStore::bucketBounds() {
    return database_->read([](Connection& db) -> std::optional<std::pair<int64_t, int64_t>> {
        // Two subqueries: each takes one end of the bucket index; MIN and MAX in one select scan.
        std::optional<Row> row =
            db.row("SELECT (SELECT MIN(bucket_ts) FROM changes), (SELECT MAX(bucket_ts) FROM changes)");
        if (!row) return std::nullopt;
        std::optional<int64_t> first = row->optional<int64_t>(0), last = row->optional<int64_t>(1);
        if (!first || !last) return std::nullopt;
        return std::pair{*first, *last};
    });
}

}  // namespace morrowlake
