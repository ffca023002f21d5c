#include "Core/Database/ChangePathsSchema.hpp"

#include <chrono>

#include "Core/Database/Connection.hpp"
#include "Core/Database/DayVersionsSchema.hpp"

namespace morrowlake {

namespace {

std::string key(const std::string& row) {
    return "is_dir = " + row + ".is_dir AND root = " + row + ".root AND folder = " +
           ChangePathsSchema::folderSQL(row + ".path") + " AND path = " + row + ".path";
}

// One row more for its path, when `condition` holds (the WHERE keeps the upsert unambiguous).
std::string addRow(const std::string& condition) {
    return "INSERT INTO change_paths (is_dir, root, folder, path, row_count)\n"
           "SELECT NEW.is_dir, NEW.root, " + ChangePathsSchema::folderSQL("NEW.path") + ", NEW.path, 1 WHERE " +
           condition + "\nON CONFLICT DO UPDATE SET row_count = row_count + 1;\n";
}

// One row less for its path, and the path gone with its last row.
std::string removeRow(const std::string& condition) {
    return "UPDATE change_paths SET row_count = row_count - 1 WHERE " + key("OLD") + " AND " + condition + ";\n" +
           "DELETE FROM change_paths WHERE " + key("OLD") + " AND row_count <= 0;\n";
}

// The seal first: capture's rows fail it at once.
std::string triggers(int64_t sealed) {
    const std::string seal = std::to_string(sealed);
    const std::string oldCounted = "OLD.bucket_ts < " + seal, newCounted = "NEW.bucket_ts < " + seal;
    std::string text;
    text += "CREATE TRIGGER change_paths_insert AFTER INSERT ON changes WHEN " + newCounted + "\nBEGIN\n" +
            addRow("1") + "END;\n";
    text += "CREATE TRIGGER change_paths_delete AFTER DELETE ON changes WHEN " + oldCounted + "\nBEGIN\n" +
            removeRow("1") + "END;\n";
    text += "CREATE TRIGGER change_paths_update AFTER UPDATE OF bucket_ts, is_dir, root, path ON changes WHEN (" +
            oldCounted + " OR " + newCounted +
            ") AND (OLD.bucket_ts IS NOT NEW.bucket_ts OR OLD.is_dir IS NOT NEW.is_dir OR OLD.root IS NOT NEW.root "
            "OR OLD.path IS NOT NEW.path)\nBEGIN\n" +
            removeRow(oldCounted) + addRow(newCounted) + "END;\n";
    return text;
}

// The rows of `range` (over the alias r) added to their paths.
std::string countInto(const std::string& range) {
    return "INSERT INTO change_paths (is_dir, root, folder, path, row_count)\n"
           "SELECT r.is_dir, r.root, " + ChangePathsSchema::folderSQL("r.path") + ", r.path, COUNT(*) FROM changes AS r\n"
           "WHERE " + range + " GROUP BY 1, 2, 3, 4\n"
           "ON CONFLICT DO UPDATE SET row_count = row_count + excluded.row_count";
}

}  // namespace

std::string ChangePathsSchema::folderSQL(const std::string& path) {
    return "rtrim(" + path + ", replace(" + path + ", '/', ''))";
}

std::string ChangePathsSchema::folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

const std::string& ChangePathsSchema::migrationScript() {
    static const std::string script = [] {
        const int64_t sealed = DayVersionsSchema::sealFor(
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
        return "CREATE TABLE change_paths (\n"
               "    is_dir INTEGER NOT NULL,\n"
               "    root TEXT NOT NULL,\n"
               "    folder TEXT NOT NULL,\n"
               "    path TEXT NOT NULL,\n"
               "    row_count INTEGER NOT NULL,\n"
               "    PRIMARY KEY (is_dir, root, folder, path)\n"
               ") WITHOUT ROWID;\n"
               "CREATE TABLE change_paths_sealed (until INTEGER NOT NULL);\n"
               "INSERT INTO change_paths_sealed (until) VALUES (" + std::to_string(sealed) + ");\n" +
               // Every row along the index by folder, which holds all the columns counted and
               // their order, then the few after the seal taken out (a range of buckets).
               countInto("1") + ";\n" +
               "UPDATE change_paths SET row_count = row_count - recent.n FROM (\n"
               "    SELECT r.is_dir, r.root, " + folderSQL("r.path") + " AS folder, r.path, COUNT(*) AS n\n"
               "    FROM changes AS r INDEXED BY idx_changes_ts WHERE r.bucket_ts >= " + std::to_string(sealed) +
               " GROUP BY 1, 2, 3, 4) AS recent\n"
               "WHERE change_paths.is_dir = recent.is_dir AND change_paths.root = recent.root\n"
               "  AND change_paths.folder = recent.folder AND change_paths.path = recent.path;\n"
               "DELETE FROM change_paths WHERE row_count <= 0;\n"
               "DROP INDEX idx_changes_folder;\n" + triggers(sealed);
    }();
    return script;
}

std::optional<int64_t> ChangePathsSchema::sealedUntil(Connection& db) {
    if (!db.tableExists("change_paths_sealed")) return std::nullopt;
    return db.value<int64_t>("SELECT until FROM change_paths_sealed");
}

bool ChangePathsSchema::seal(Connection& db, int64_t until) {
    const std::optional<int64_t> sealed = sealedUntil(db);
    if (!sealed || until <= *sealed) return false;
    db.execute(countInto("r.bucket_ts >= ?1 AND r.bucket_ts < ?2"), {*sealed, until});
    db.execute("UPDATE change_paths_sealed SET until = ?", {until});
    // The triggers hold the seal as a constant: a lookup of it would cost every capture row.
    for (const char* write : {"insert", "delete", "update"})
        db.execute(std::string("DROP TRIGGER IF EXISTS change_paths_") + write);
    db.executeScript(triggers(until));
    return true;
}

}  // namespace morrowlake
