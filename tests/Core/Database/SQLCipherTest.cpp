#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

// The engine we compile must be SQLCipher 4.14 with its codec on.
TEST(SQLCipherTest, ReportsCipherVersion) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA cipher_version", -1, &stmt, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    std::string version = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    EXPECT_EQ(version.rfind("4.14.0", 0), 0u) << version;
}
