#include "Core/Encryption/DatabaseKey.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

const std::string keySampleHex = "00112233445566778899aabbccddeeff0123456789abcdeffedcba9876543210";

TEST(DatabaseKeyTest, HexRoundTripsAndFormsTheRawKeyLiteral) {
    std::optional<DatabaseKey> key = DatabaseKey::fromHex(keySampleHex);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->bytes[0], 0x00);
    EXPECT_EQ(key->bytes[10], 0xaa);
    EXPECT_EQ(key->bytes[31], 0x10);
    EXPECT_EQ(key->hex(), keySampleHex);
    EXPECT_EQ(key->sqlLiteral(), "x'" + keySampleHex + "'");

    DatabaseKey random = DatabaseKey::random();
    EXPECT_EQ(DatabaseKey::fromHex(random.hex()), random);
    EXPECT_NE(DatabaseKey::random(), random);
}

TEST(DatabaseKeyTest, FromHexAcceptsExactly64DigitsAfterTrimming) {
    std::string upper = keySampleHex;
    for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    struct Case {
        const char* name;
        std::string text;
        bool valid;
    } cases[] = {
        {"plain", keySampleHex, true},
        {"upper case", upper, true},
        {"trailing newline", keySampleHex + "\n", true},
        {"surrounding blanks", "  \t" + keySampleHex + "\r\n", true},
        {"empty", "", false},
        {"short", keySampleHex.substr(0, 62), false},
        {"odd length", keySampleHex.substr(0, 63), false},
        {"long", keySampleHex + "00", false},
        {"non-hex digit", keySampleHex.substr(0, 63) + "g", false},
        {"inner blank", keySampleHex.substr(0, 32) + " " + keySampleHex.substr(32, 31), false},
        {"prefixed", "0x" + keySampleHex.substr(2), false},
    };
    for (const Case& c : cases) {
        std::optional<DatabaseKey> key = DatabaseKey::fromHex(c.text);
        EXPECT_EQ(key.has_value(), c.valid) << c.name;
        if (key) {
            EXPECT_EQ(key->hex(), keySampleHex) << c.name;
        }
    }
}

int execute(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

TEST(DatabaseKeyTest, UseEncryptsTheFileSoItOpensOnlyWithTheKey) {
    testing::TemporaryDirectory folder;
    const std::string path = (folder / "keyed.sqlite").string();
    DatabaseKey key = DatabaseKey::random();

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    key.use(db);
    ASSERT_EQ(execute(db, "CREATE TABLE t(x); INSERT INTO t VALUES (42);"), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);

    EXPECT_EQ(testing::readFile(path).rfind("SQLite format 3", 0), std::string::npos) << "file is plaintext";

    // No key, and another key: the engine does not recognise the file.
    for (std::optional<DatabaseKey> other : {std::optional<DatabaseKey>(), std::optional(DatabaseKey::random())}) {
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        if (other) other->use(db);
        EXPECT_EQ(execute(db, "SELECT count(*) FROM sqlite_master;"), SQLITE_NOTADB);
        sqlite3_close(db);
    }

    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    key.use(db);
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT x FROM t", -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(statement, 0), 42);
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

}  // namespace
}  // namespace morrowlake
