#include "Core/Changes/ChangeRow.hpp"

#include <gtest/gtest.h>

#include "Core/Database/Database.hpp"
#include "Core/Database/DatabaseError.hpp"

using namespace morrowlake;

TEST(ChangeRowTest, TotalLeavesAgentOutAndDirectoryDependsOnTheRowKind) {
    ChangeRow row;
    row.here = 3;
    row.away = 2;
    row.agent = 4;
    EXPECT_EQ(row.total(), 5);

    struct Case {
        const char* path;
        bool isDir;
        const char* directory;
    };
    const Case cases[] = {
        {"src/app/main.c", false, "src/app"}, {"README", false, ""}, {"src/app", true, "src/app"},
        {"", true, ""}, {"", false, ""},
    };
    for (const Case& c : cases) {
        ChangeRow file;
        file.path = c.path;
        file.isDir = c.isDir;
        EXPECT_EQ(file.directory(), c.directory) << c.path << " " << c.isDir;
    }
}

TEST(ChangeRowTest, FromRowReadsColumnsByNameWithNullsAsZero) {
    std::shared_ptr<Database> database = Database::openInMemory();
    // Column order deliberately differs from the table's; NULLs stand for older rows.
    auto rows = database->read([](Connection& db) {
        return db.rows(
            "SELECT 'p/q' AS path, 7 AS flags, NULL AS here, 2 AS away, NULL AS agent, 5 AS is_dir, "
            "'/r' AS root, 900 AS bucket_ts, 11 AS id "
            "UNION ALL SELECT NULL, NULL, 1, NULL, 3, NULL, NULL, 1800, NULL");
    });
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(ChangeRow::fromRow(rows[0]),
              (ChangeRow{11, 900, "/r", "p/q", true, 0, 2, 0, ChangeFlags(7)}));
    EXPECT_EQ(ChangeRow::fromRow(rows[1]), (ChangeRow{std::nullopt, 1800, "", "", false, 1, 0, 3, ChangeFlags()}));
}

// Columns found once read every row of their result as by name: NULLs, texts stored as blobs,
// counts stored as reals, in a column order unlike the table's; a result without one
// of the columns is refused as by name.
TEST(ChangeRowTest, ColumnsFoundOnceReadEveryRowAsByName) {
    std::shared_ptr<Database> database = Database::openInMemory();
    auto rows = database->read([](Connection& db) {
        return db.rows(
            "SELECT 'p/q' AS path, 7 AS flags, NULL AS here, 2 AS away, NULL AS agent, 5 AS is_dir, "
            "'/r' AS root, 900 AS bucket_ts, 11 AS id "
            "UNION ALL SELECT NULL, NULL, 1, NULL, 3, NULL, NULL, 1800, NULL "
            "UNION ALL SELECT CAST('a/b.c' AS BLOB), 4.0, 2.0, 3, 1, 0, CAST('/s' AS BLOB), 2700.0, 12.0");
    });
    ASSERT_EQ(rows.size(), 3u);
    const ChangeRow::Columns columns(rows[0]);
    for (const Row& row : rows) EXPECT_EQ(ChangeRow::fromRow(row, columns), ChangeRow::fromRow(row));
    EXPECT_EQ(ChangeRow::fromRow(rows[2], columns), (ChangeRow{12, 2700, "/s", "a/b.c", false, 2, 3, 1, ChangeFlags(4)}));

    auto partial = database->read([](Connection& db) { return db.rows("SELECT 1 AS id, 900 AS bucket_ts, '/r' AS root"); });
    ASSERT_EQ(partial.size(), 1u);
    EXPECT_THROW(ChangeRow::Columns{partial[0]}, DatabaseError);
    EXPECT_THROW(ChangeRow::fromRow(partial[0]), DatabaseError);
}
