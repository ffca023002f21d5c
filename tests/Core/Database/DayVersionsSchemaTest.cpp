#include "Core/Database/DayVersionsSchema.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "Core/Database/Connection.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Encryption/DatabaseKey.hpp"
#include "Support/DayCounters.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

using testing::DayCounters;
using testing::TemporaryDirectory;

// 2024-03-11 09:00 UTC and quarter hours after it: long before any seal.
constexpr int64_t nine = 1710147600;
int64_t quarter(int n) { return nine + 900 * n; }

// Statements that delete a row without a DELETE of their own, by each table's conflict: the
// counters must follow the rows as they do for plain writes.
TEST(DayVersionsSchemaTest, ReplaceUpsertAndDeleteReturningKeepTheCountersOfTheRows) {
    TemporaryDirectory folder;
    auto database = Database::open(folder.path() / "counters.sqlite", DatabaseKey::random());
    auto sql = [&](const std::string& statement) {
        database->write([&](Connection& db) { db.rows(statement); });
    };
    sql("INSERT INTO events (id, ts, kind, source, last_ts, samples) VALUES "
        "(1, " + std::to_string(quarter(0)) + ", 'window', 'a', " + std::to_string(quarter(0) + 60) + ", 3), "
        "(2, " + std::to_string(quarter(1)) + ", 'wifi', 'wifi', NULL, 1), "
        "(3, " + std::to_string(quarter(2)) + ", 'prompt', 'claude', NULL, 1)");
    sql("INSERT INTO changes (id, bucket_ts, root, path, is_dir, here) VALUES "
        "(1, " + std::to_string(quarter(0)) + ", '/r', 'src/a.c', 0, 2), "
        "(2, " + std::to_string(quarter(0)) + ", '/r', 'src/b.c', 0, 1), "
        "(3, " + std::to_string(quarter(1)) + ", '/r', 'docs', 1, 4)");
    sql("INSERT INTO agent_work (id, tool, workdir, session_id, start_ts, end_ts, prompts) VALUES "
        "(1, 'claude', '/r', 's1', " + std::to_string(quarter(0)) + ", " + std::to_string(quarter(3)) + ", 2), "
        "(2, 'codex', '/r', 'c1', " + std::to_string(quarter(1)) + ", NULL, 1)");
    DayCounters::expectOfTheRows(*database, "the rows");

    const std::vector<std::pair<std::string, std::string>> statements = {
        {"events: REPLACE by id into another quarter hour",
         "INSERT OR REPLACE INTO events (id, ts, kind, source, samples) VALUES (1, " + std::to_string(quarter(5)) +
             ", 'window', 'b', 7)"},
        {"events: REPLACE turns activity into context",
         "REPLACE INTO events (id, ts, kind, source, samples) VALUES (3, " + std::to_string(quarter(2)) +
             ", 'power', 'power', 1)"},
        {"events: UPSERT", "INSERT INTO events (id, ts, kind, source, samples) VALUES (2, " +
                               std::to_string(quarter(6)) +
                               ", 'wifi', 'wifi', 9) ON CONFLICT(id) DO UPDATE SET ts = excluded.ts, samples = "
                               "excluded.samples"},
        {"events: DELETE RETURNING", "DELETE FROM events WHERE id = 2 RETURNING id, ts"},
        {"changes: REPLACE on the key", "INSERT OR REPLACE INTO changes (bucket_ts, root, path, is_dir, here) VALUES (" +
                                            std::to_string(quarter(0)) + ", '/r', 'src/a.c', 0, 9)"},
        {"changes: UPDATE OR REPLACE onto another row's key",
         "UPDATE OR REPLACE changes SET path = 'src/a.c' WHERE path = 'src/b.c'"},
        {"changes: UPSERT", "INSERT INTO changes (bucket_ts, root, path, is_dir, here) VALUES (" +
                                std::to_string(quarter(1)) +
                                ", '/r', 'docs', 1, 1) ON CONFLICT(bucket_ts, root, path) DO UPDATE SET here = here + "
                                "1, bucket_ts = " + std::to_string(quarter(4))},
        {"changes: UPSERT that inserts", "INSERT INTO changes (bucket_ts, root, path, is_dir, here) VALUES (" +
                                             std::to_string(quarter(7)) +
                                             ", '/r', 'lib/c.c', 0, 1) ON CONFLICT(bucket_ts, root, path) DO NOTHING"},
        {"changes: DELETE RETURNING", "DELETE FROM changes WHERE path = 'lib/c.c' RETURNING id"},
        {"agent work: REPLACE by id", "REPLACE INTO agent_work (id, tool, workdir, session_id, start_ts, end_ts, prompts) "
                                      "VALUES (1, 'claude', '/r', 's1', " +
                                          std::to_string(quarter(8)) + ", " + std::to_string(quarter(9)) + ", 5)"},
        {"agent work: UPSERT", "INSERT INTO agent_work (id, tool, start_ts, end_ts) VALUES (2, 'codex', " +
                                   std::to_string(quarter(1)) + ", " + std::to_string(quarter(2)) +
                                   ") ON CONFLICT(id) DO UPDATE SET end_ts = excluded.end_ts"},
        {"agent work: DELETE RETURNING", "DELETE FROM agent_work WHERE id = 2 RETURNING tool"},
    };
    for (const auto& [name, statement] : statements) {
        sql(statement);
        DayCounters::expectOfTheRows(*database, name);
    }

    // Every connection runs the delete triggers of a REPLACE: the writer and a reader.
    auto recursive = [](Connection& db) { return db.value<int64_t>("PRAGMA recursive_triggers"); };
    EXPECT_EQ(database->write(recursive), 1);
    EXPECT_EQ(database->read(recursive), 1);
    EXPECT_EQ(Database::openInMemory()->read(recursive), 1);
}

}  // namespace
}  // namespace morrowlake
