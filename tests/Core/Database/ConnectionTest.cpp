#include "Core/Database/Connection.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "Core/Database/DatabaseError.hpp"

namespace morrowlake {
namespace {

class ConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        db = Connection::openInMemory();
        db->executeScript(
            "CREATE TABLE items (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, size INTEGER, "
            "weight REAL, data BLOB);"
            "CREATE TABLE hidden (start_ts INTEGER, end_ts INTEGER);"
            "CREATE TRIGGER drop_hidden BEFORE INSERT ON items WHEN EXISTS (SELECT 1 FROM hidden "
            "WHERE NEW.size >= start_ts AND NEW.size < end_ts) BEGIN SELECT RAISE(IGNORE); END;");
    }
    std::unique_ptr<Connection> db;
};

TEST_F(ConnectionTest, BindsPositionalArgumentsAndReadsRowsByNameAndIndex) {
    db->execute("INSERT INTO items (name, size, weight, data) VALUES (?, ?, ?, ?)",
                {"alpha", 3, 1.5, DatabaseBlob{0, 1, 2}});
    db->execute("INSERT INTO items (name, size, weight, data) VALUES (?, ?, ?, ?)",
                {std::string("beta"), std::optional<int64_t>(), nullptr, std::nullopt});

    std::vector<Row> rows = db->rows("SELECT id, name, size, weight, data FROM items ORDER BY id");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].get<std::string>("name"), "alpha");
    EXPECT_EQ(rows[0].get<int64_t>("SIZE"), 3);  // names compare without regard to case
    EXPECT_DOUBLE_EQ(rows[0].get<double>(3), 1.5);
    EXPECT_EQ(rows[0].get<DatabaseBlob>("data"), (DatabaseBlob{0, 1, 2}));
    EXPECT_EQ(rows[1].optional<int64_t>("size"), std::nullopt);
    EXPECT_TRUE(rows[1]["weight"].isNull());
    EXPECT_TRUE(rows[1][4].isNull());

    db->execute("INSERT INTO items (name, data) VALUES ('empty', ?)", {DatabaseBlob{}});
    EXPECT_EQ(db->value<std::string>("SELECT typeof(data) FROM items WHERE name = 'empty'"), "blob");

    EXPECT_EQ(db->value<int64_t>("SELECT count(*) FROM items WHERE name = ?", {"beta"}), 1);
    EXPECT_EQ(db->value<int64_t>("SELECT size FROM items WHERE name = 'beta'"), std::nullopt);  // NULL
    EXPECT_EQ(db->value<int64_t>("SELECT size FROM items WHERE name = 'none'"), std::nullopt);  // no row
    EXPECT_FALSE(db->row("SELECT * FROM items WHERE id = ?", {99}).has_value());
}

TEST_F(ConnectionTest, CursorAndForEachWalkRowsInOrder) {
    for (int i = 0; i < 5; ++i) db->execute("INSERT INTO items (name, size) VALUES (?, ?)", {"n" + std::to_string(i), i});
    Cursor cursor = db->cursor("SELECT size FROM items WHERE size >= ? ORDER BY size", {2});
    std::vector<int64_t> seen;
    while (auto row = cursor.next()) {
        seen.push_back(row->get<int64_t>(0));
        // The same statement text may run while the cursor is open.
        EXPECT_EQ(db->value<int64_t>("SELECT size FROM items WHERE size >= ? ORDER BY size", {4}), 4);
    }
    EXPECT_EQ(seen, (std::vector<int64_t>{2, 3, 4}));
    EXPECT_FALSE(cursor.next().has_value());

    // A cursor not yet stepped keeps its statement: the same text and a flood of others run meanwhile.
    Cursor pending = db->cursor("SELECT name FROM items ORDER BY id");
    EXPECT_EQ(db->value<std::string>("SELECT name FROM items ORDER BY id"), "n0");
    for (int i = 0; i < 300; ++i) db->value<int64_t>("SELECT " + std::to_string(i));
    EXPECT_EQ(pending.next()->get<std::string>(0), "n0");
    EXPECT_EQ(pending.next()->get<std::string>(0), "n1");

    std::vector<std::string> names;
    db->forEach("SELECT name FROM items WHERE size < ? ORDER BY id", {2},
                [&](const Row& row) { names.push_back(row.get<std::string>("name")); });
    EXPECT_EQ(names, (std::vector<std::string>{"n0", "n1"}));
}

TEST_F(ConnectionTest, ChangesAndInsertedRowIDNeverReportADroppedInsert) {
    std::optional<int64_t> first = db->insert("INSERT INTO items (name, size) VALUES ('kept', 1)");
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(db->changes(), 1);
    EXPECT_EQ(db->lastInsertRowID(), first);

    db->execute("INSERT INTO hidden VALUES (100, 200)");
    // The trigger drops the row: no error, no row, and not the engine's stale id.
    EXPECT_EQ(db->insert("INSERT INTO items (name, size) VALUES ('dropped', 150)"), std::nullopt);
    EXPECT_EQ(db->changes(), 0);
    EXPECT_EQ(db->lastInsertRowID(), std::nullopt);
    EXPECT_EQ(sqlite3_last_insert_rowid(db->handle()), 0);

    db->execute("UPDATE items SET size = size + 1");
    EXPECT_EQ(db->changes(), 1);
    EXPECT_EQ(db->lastInsertRowID(), std::nullopt);  // an update inserts nothing
    db->execute("PRAGMA user_version = 3");
    EXPECT_EQ(db->changes(), 0);
}

TEST_F(ConnectionTest, MisuseAndEngineErrorsThrowWithTheirCodes) {
    struct Case {
        const char* sql;
        DatabaseArguments arguments;
        int code;
    };
    const Case cases[] = {
        {"INSERT INTO items (name) VALUES (?)", {}, SQLITE_RANGE},          // missing argument
        {"INSERT INTO items (name) VALUES (?)", {"a", "b"}, SQLITE_RANGE},  // one too many
        {"INSERT INTO items (name) VALUES ('a'); DELETE FROM items", {}, SQLITE_MISUSE},
        {"   ", {}, SQLITE_MISUSE},
        {"INSERT INTO items (name) VALUES (NULL)", {}, SQLITE_CONSTRAINT},
        {"SELECT nope FROM items", {}, SQLITE_ERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        try {
            db->execute(c.sql, c.arguments);
            ADD_FAILURE() << "no error";
        } catch (const DatabaseError& error) {
            EXPECT_EQ(error.code(), c.code) << error.what();
            EXPECT_FALSE(std::string(error.what()).empty());
        }
    }
    EXPECT_EQ(db->value<int64_t>("SELECT count(*) FROM items"), 0);  // the two-statement text ran nothing
    try {
        db->execute("INSERT INTO items (name) VALUES (NULL)");
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.extendedCode(), SQLITE_CONSTRAINT_NOTNULL);
        EXPECT_EQ(error.message(), "NOT NULL constraint failed: items.name");
    }
    db->execute("SELECT 1; -- a trailing comment is no second statement");
}

TEST_F(ConnectionTest, DecodingErrorsNameTheColumn) {
    db->execute("INSERT INTO items (name, size) VALUES ('x', NULL)");
    Row row = *db->row("SELECT name, size FROM items");
    try {
        row.get<int64_t>("size");
        ADD_FAILURE() << "NULL read as an integer";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.code(), SQLITE_MISMATCH);
        EXPECT_NE(std::string(error.what()).find("\"size\""), std::string::npos) << error.what();
    }
    EXPECT_THROW(row.get<int64_t>("name"), DatabaseError);     // text is no integer
    EXPECT_THROW(row.get<std::string>("missing"), DatabaseError);
    EXPECT_THROW(row.get<std::string>(7), DatabaseError);
}

}  // namespace
}  // namespace morrowlake
