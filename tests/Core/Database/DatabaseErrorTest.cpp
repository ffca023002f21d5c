#include "Core/Database/DatabaseError.hpp"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <functional>
#include <string>
#include <vector>

#include "Core/Database/Connection.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

// Failures the engine really gives, each said in our words with the engine's after them.
TEST(DatabaseErrorTest, FailuresSayWhatHappenedAndWhatToDoWithTheEnginesWordsKept) {
    testing::TemporaryDirectory folder;
    const auto file = folder / "words.sqlite";
    Connection::open(file, std::nullopt, Connection::Access::readWrite)->execute("CREATE TABLE t (x BLOB)");
    struct Case {
        const char* name;
        std::function<void()> failing;
        int code;
        std::string words;  // the start of our sentence
    };
    const std::vector<Case> cases = {
        {"disk full",
         [&] {
             auto db = Connection::open(file, std::nullopt, Connection::Access::readWrite);
             db->execute("PRAGMA max_page_count = 3");
             for (int i = 0; i < 10; ++i) db->execute("INSERT INTO t VALUES (zeroblob(4000))");
         },
         SQLITE_FULL, "The disk is full, so Morrowlake could not save to its database."},
        {"read-only",
         [&] { Connection::open(file, std::nullopt, Connection::Access::readOnly)->execute("INSERT INTO t VALUES (1)"); },
         SQLITE_READONLY, "Morrowlake could not write to its database because the file or its data folder is read-only."},
        {"no such file", [&] { Connection::open(folder / "absent" / "x.sqlite", std::nullopt, Connection::Access::readOnly); },
         SQLITE_CANTOPEN, "Morrowlake could not open its database file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.failing();
            ADD_FAILURE() << "did not fail";
        } catch (const DatabaseError& error) {
            EXPECT_EQ(error.code(), c.code) << error.what();
            const std::string shown = error.what();
            EXPECT_EQ(shown.rfind(c.words, 0), 0u) << shown;
            EXPECT_FALSE(error.message().empty());
            EXPECT_EQ(shown, *DatabaseError::sentence(c.code) + " (" + error.message() + ")");
        }
    }
    // A damaged file and a missing key are not the same failure; a fault of ours keeps the
    // engine's words alone.
    EXPECT_NE(DatabaseError::sentence(SQLITE_CORRUPT)->find("damaged"), std::string::npos);
    EXPECT_EQ(DatabaseError(SQLITE_CONSTRAINT_UNIQUE, "UNIQUE constraint failed: t.x").what(),
              std::string("UNIQUE constraint failed: t.x"));
}

}  // namespace
}  // namespace morrowlake
