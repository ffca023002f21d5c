#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace morrowlake {

class Connection;

// Table `change_paths`: each (is_dir, root, folder, path) of the rows of `changes` once, with
// the number of its rows, in place of an index of every row by folder (a flush wrote into
// that index at each of its folders, a page per folder that grew with the history). The
// folder of a path is the path up to and including its last "/" ("" without one).
//
// Only rows before the seal (`change_paths_sealed`, and a constant in the triggers) are
// counted, as with the day counters: capture writes the current quarter hour, and a count
// raised with each of its rows would add pages to every flush. Readers take the rows after the
// seal from the rows themselves; a write moves the seal on with the day counters'
// (Database::write), counting the quarter hours it passes and writing the triggers again.
struct ChangePathsSchema {
    static constexpr const char* table = "change_paths";

    // The tables, sealed where a write at the script's making would seal them with the rows
    // before counted, the triggers, and the index it replaces dropped.
    static const std::string& migrationScript();
    // The folder of the path expression, in SQL.
    static std::string folderSQL(const std::string& path);
    // The folder of a path, as folderSQL gives it.
    static std::string folderOf(const std::string& path);

    // None before the migration: the table is missing, and the rows are all there is.
    static std::optional<int64_t> sealedUntil(Connection& db);
    // Counts the rows from the seal to `until` and moves the seal there, triggers included,
    // inside the caller's write; false (nothing written) when the seal is there already or the
    // table is missing.
    static bool seal(Connection& db, int64_t until);
};

}  // namespace morrowlake
