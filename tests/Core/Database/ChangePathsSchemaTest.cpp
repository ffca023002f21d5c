#include "Core/Database/ChangePathsSchema.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <tuple>

#include "Core/Changes/ChangeStore.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Database/DatabaseMigrations.hpp"
#include "Core/Days/DayVersions.hpp"
#include "Support/QueryPlan.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

// The statements the stored paths answer, as they read over the rows themselves.
constexpr const char* absolutePathsSQL =
    "SELECT CASE WHEN path = '' THEN root ELSE root || '/' || path END FROM changes\n"
    "WHERE is_dir = 1\n"
    "UNION\n"
    "SELECT CASE WHEN MIN(path) = '' THEN root ELSE root || '/' || MIN(path) END FROM changes\n"
    "WHERE is_dir = 0\n"
    "GROUP BY root, rtrim(path, replace(path, '/', ''))";
constexpr const char* rootsSQL = "SELECT DISTINCT root FROM changes";

std::vector<std::string> sorted(std::vector<std::string> values) {
    std::sort(values.begin(), values.end());
    return values;
}

std::vector<std::string> texts(Database& database, const char* sql) {
    return sorted(database.read([&](Connection& db) {
        std::vector<std::string> values;
        for (const Row& row : db.rows(sql)) values.push_back(row.get<std::string>(0));
        return values;
    }));
}

std::vector<ChangeRow> rowsOf(Database& database) {
    return database.read([](Connection& db) {
        std::vector<ChangeRow> rows;
        for (const Row& row : db.rows("SELECT * FROM changes ORDER BY id")) rows.push_back(ChangeRow::fromRow(row));
        return rows;
    });
}

using Counted = std::vector<std::tuple<int64_t, std::string, std::string, std::string, int64_t>>;
Counted counted(Database& database, const char* sql) {
    return database.read([&](Connection& db) {
        Counted rows;
        for (const Row& row : db.rows(sql))
            rows.emplace_back(row.get<int64_t>(0), row.get<std::string>(1), row.get<std::string>(2),
                              row.get<std::string>(3), row.get<int64_t>(4));
        return rows;
    });
}

ChangeRow change(int64_t bucket, std::string root, std::string path, bool isDir, int64_t here) {
    ChangeRow row;
    row.bucketTs = bucket;
    row.root = std::move(root);
    row.path = std::move(path);
    row.isDir = isDir;
    row.here = here;
    return row;
}

// Rows of a few days over nested folders and two roots, directory rows, a file at a root
// itself, and rows of the current quarter hour (after any seal).
std::vector<ChangeRow> storedRows() {
    const int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    std::vector<ChangeRow> rows;
    const char* paths[] = {"", "src", "src/a.c", "src/b.c", "src/lib/x.h", "docs/readme.md", "top.txt", "src/lib"};
    for (int64_t bucket = 0; bucket < 300; bucket += 7) {
        for (int i = 0; i < 8; ++i) {
            if ((bucket + i) % 3 == 0) continue;
            const bool isDir = i == 1 || i == 7 || (i == 0 && bucket % 2 == 0);
            rows.push_back(change(1'710'000'000 + bucket * 900, i % 4 == 0 ? "/w/b" : "/w/a", paths[i], isDir, 1 + i));
        }
    }
    rows.push_back(change(now - now % 900, "/w/a", "src/0.c", false, 1));
    rows.push_back(change(now - now % 900, "/w/new", "fresh/file", false, 1));
    return rows;
}

size_t beforeTheStoredPaths() {
    const std::vector<std::string> all = DatabaseMigrations::identifiers();
    return static_cast<size_t>(std::find(all.begin(), all.end(), "v12_change_paths") - all.begin());
}

// The statements the change readers run, from a database of one connection.
std::vector<std::string> readerStatements() {
    auto database = Database::openInMemory();
    ChangeStore store(database, Calendar::inTimeZone("Europe/Berlin"));
    store.record(storedRows());
    testing::StatementLog log(*database);
    store.absolutePaths();
    store.roots();
    store.roots("2024-03-09", "2024-03-12");
    store.changes(std::string_view("2024-03-10"));
    store.page(0, 1'800'000'000, std::nullopt, ChangeStore::PageAfter{1'710'000'900, 3}, 10);
    store.page(0, 1'800'000'000, std::vector<ChangeStore::Scope>{{"/w/a", "src"}}, std::nullopt, 10);
    store.fingerprintsByDay("2024-03-09", "2024-03-12");
    store.dayKeysWithChanges("2024-03-09", "2024-03-12");
    store.bucketBounds();
    return log.statements();
}

}  // namespace

TEST(ChangePathsSchemaTest, TheMigrationKeepsTheRowsTheAnswersAndEveryIndexRangePlan) {
    testing::TemporaryDirectory folder;
    const auto url = folder / "morrowlake.sqlite";
    const DatabaseKey key = DatabaseKey::random();
    const Calendar calendar = Calendar::inTimeZone("Europe/Berlin");
    std::vector<ChangeRow> rows;
    std::vector<std::string> paths, roots;
    {
        auto old = Database::open(url, key, std::nullopt, {.migrationLimitForTesting = beforeTheStoredPaths()});
        ChangeStore(old, calendar).record(storedRows());
        rows = rowsOf(*old);
        paths = texts(*old, absolutePathsSQL);
        roots = texts(*old, rootsSQL);
        ASSERT_GT(paths.size(), 5u);
        // A reader of the file before the migration (a tool the application has not opened
        // since it was updated) reads the rows themselves.
        ChangeStore reader(Database::openReadOnly(url, key), calendar);
        EXPECT_EQ(sorted(reader.absolutePaths()), paths);
        EXPECT_EQ(reader.roots(), roots);
    }

    auto migrated = Database::open(url, key);
    EXPECT_EQ(rowsOf(*migrated), rows);
    ChangeStore store(migrated, calendar);
    EXPECT_EQ(sorted(store.absolutePaths()), paths);
    EXPECT_EQ(store.roots(), roots);
    EXPECT_EQ(counted(*migrated, "SELECT is_dir, root, folder, path, row_count FROM change_paths ORDER BY 1, 2, 3, 4"),
              counted(*migrated, "SELECT is_dir, root, rtrim(path, replace(path, '/', '')), path, COUNT(*) "
                                 "FROM changes WHERE bucket_ts < (SELECT until FROM change_paths_sealed) "
                                 "GROUP BY 1, 2, 3, 4 ORDER BY 1, 2, 3, 4"));
    EXPECT_FALSE(migrated->read([](Connection& db) {
        return db.value<int64_t>("SELECT COUNT(*) FROM sqlite_master WHERE name = 'idx_changes_folder'").value_or(0) > 0;
    }));

    // The day counters still follow the writes.
    auto changeRows = [&] {
        return migrated->read([](Connection& db) { return DayVersions::totals(db, DayVersionsSchema::changes()).rows; });
    };
    const int64_t before = changeRows();
    EXPECT_EQ(before, static_cast<int64_t>(rows.size()));
    store.record({change(1'700'000'000, "/w/a", "src/old.c", false, 1)});
    EXPECT_EQ(changeRows(), before + 1);
    EXPECT_EQ(sorted(store.absolutePaths()), texts(*migrated, absolutePathsSQL));

    // Every reader's statement seeks in the migrated file.
    const std::vector<std::string> statements = readerStatements();
    ASSERT_GE(statements.size(), 10u);
    for (const std::string& statement : statements) {
        SCOPED_TRACE(statement);
        EXPECT_EQ(testing::historyScans(testing::queryPlan(*migrated, statement)), std::vector<std::string>{});
    }
}

TEST(ChangePathsSchemaTest, TheFolderOfAPathIsWhatTheStatementsCallIt) {
    auto database = Database::openInMemory();
    for (const char* path : {"", "a", "a/", "a/b", "a/b/c.txt", "/lead", "ü/ö.txt", "x//y", "trailing/dir/"}) {
        SCOPED_TRACE(path);
        const std::optional<std::string> folder = database->read([&](Connection& db) {
            return db.value<std::string>("SELECT " + ChangePathsSchema::folderSQL("?1"), {path});
        });
        EXPECT_EQ(ChangePathsSchema::folderOf(path), folder.value_or(""));
    }
}

}  // namespace morrowlake
