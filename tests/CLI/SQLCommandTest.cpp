#include "CLI/Commands/SQLCommand.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <sstream>

#include "CLI/CLIDatabase.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Database/DatabaseError.hpp"
#include "Core/Database/DatabaseFileState.hpp"
#include "Support/DatabaseTestSupport.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

namespace fs = std::filesystem;
using testing::MemoryDatabaseKeyStore;
using testing::readFile;
using testing::TemporaryDirectory;

class SQLCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::canonical(dir.path());
        home = root / "home";
        throwaway = root / "throwaway";
        file = throwaway / "morrowlake.sqlite";
        fs::create_directories(home / ".local" / "share" / "Morrowlake");
        fs::create_directories(throwaway);
    }

    CLIDatabase database() const {
        return CLIDatabase(
            {{"HOME", home.string()}}, [] { return std::make_unique<MemoryDatabaseKeyStore>(); },
            SystemClock::shared());
    }

    // What the command prints for the text; throws what it throws.
    std::string run(const std::string& sql, const fs::path& at) {
        CLIDatabase choice = database();
        std::ostringstream out;
        SQLCommand(choice, out).run(at, sql);
        return out.str();
    }
    std::string run(const std::string& sql) { return run(sql, file); }

    void plaintextDatabase() {
        auto connection = Connection::open(file, std::nullopt, Connection::Access::readWrite);
        connection->execute("CREATE TABLE notes(id INTEGER PRIMARY KEY, body TEXT)");
        connection->execute("INSERT INTO notes(body) VALUES ('one'), ('two')");
    }
    int64_t noteCount() {
        auto connection = Connection::open(file, std::nullopt, Connection::Access::readOnly);
        return connection->value<int64_t>("SELECT count(*) FROM notes").value_or(-1);
    }

    TemporaryDirectory dir;
    fs::path root, home, throwaway, file;
};

TEST_F(SQLCommandTest, ReadOnlyByTheFirstWordInAnyCase) {
    const std::pair<const char*, bool> cases[] = {
        {"SELECT 1", true},
        {"  select count(*) from events  ", true},
        {"\n\twith x AS (SELECT 1) SELECT * FROM x", true},
        {"Values (1)", true},
        {"explain query plan SELECT 1", true},
        {"SELECT\n1", true},
        {"SELECT*FROM events", false},
        {"PRAGMA table_info(events)", false},
        {"-- a comment\nSELECT 1", false},
        {"(SELECT 1)", false},
        {"UPDATE events SET kind = 'x'", false},
        {"SELECTED", false},
        {"", false},
    };
    for (const auto& [sql, readOnly] : cases) EXPECT_EQ(SQLCommand::isReadOnly(sql), readOnly) << sql;
}

TEST_F(SQLCommandTest, ValuesPrintAsTheShellPrintsThem) {
    const std::pair<DatabaseValue, const char*> cases[] = {
        {DatabaseValue(), ""},
        {DatabaseValue(0), "0"},
        {DatabaseValue(int64_t{-42}), "-42"},
        {DatabaseValue(std::numeric_limits<int64_t>::min()), "-9223372036854775808"},
        {DatabaseValue(2.0), "2.0"},
        {DatabaseValue(1.5), "1.5"},
        {DatabaseValue(0.1), "0.1"},
        {DatabaseValue(-0.0), "-0.0"},
        {DatabaseValue(100.0), "100.0"},
        {DatabaseValue(1.0 / 3.0), "0.3333333333333333"},
        {DatabaseValue(123456789012345.0), "123456789012345.0"},
        {DatabaseValue(1e16), "1e+16"},
        {DatabaseValue(2.5e-7), "2.5e-07"},
        {DatabaseValue(0.0001), "0.0001"},
        {DatabaseValue(std::numeric_limits<double>::infinity()), "inf"},
        {DatabaseValue("a\nb"), "a\nb"},
        {DatabaseValue(DatabaseBlob{0x0a, 0xff}), "0aff"},
        {DatabaseValue(DatabaseBlob{}), ""},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(SQLCommand::text(value), text) << text;
}

TEST_F(SQLCommandTest, ReadOnlyRowsJoinedByBars) {
    plaintextDatabase();
    EXPECT_EQ(run("SELECT x'0AFF'"), "0aff\n");
    EXPECT_EQ(run("SELECT 1, NULL, 'a'"), "1||a\n");
    EXPECT_EQ(run("select 2.0, 7 / 2, 'line\nbreak'"), "2.0|3|line\nbreak\n");
    EXPECT_EQ(run("  select count(*) from notes  \n"), "2\n");
    EXPECT_EQ(run("SELECT body FROM notes WHERE 0"), "");
    // Several statements run in order, each printing its rows.
    EXPECT_EQ(run("SELECT body FROM notes ORDER BY id; SELECT 'end';"), "one\ntwo\nend\n");
    // A plaintext throwaway database reads without a key: nothing was written beside it.
    EXPECT_FALSE(fs::exists(throwaway / "database.key"));
    EXPECT_EQ(DatabaseFileState::of(file), DatabaseFileState::plaintext);
}

TEST_F(SQLCommandTest, AReadOnlyTextThatWritesFailsAndWritesNothing) {
    plaintextDatabase();
    const std::string before = readFile(file);
    const char* writers[] = {
        "WITH doomed AS (SELECT 1) DELETE FROM notes",
        "SELECT body FROM notes; DELETE FROM notes",
        "SELECT 1; CREATE TABLE more(x)",
    };
    for (const char* sql : writers) {
        SCOPED_TRACE(sql);
        CLIDatabase choice = database();
        std::ostringstream out;
        EXPECT_THROW(SQLCommand(choice, out).run(file, sql), DatabaseError);
        EXPECT_EQ(noteCount(), 2);
    }
    // Rows printed before the failing statement stay printed.
    CLIDatabase choice = database();
    std::ostringstream out;
    EXPECT_THROW(SQLCommand(choice, out).run(file, "SELECT 'first'; DELETE FROM notes"), DatabaseError);
    EXPECT_EQ(out.str(), "first\n");
    EXPECT_EQ(readFile(file), before);
    EXPECT_FALSE(fs::exists(throwaway / "database.key"));
}

TEST_F(SQLCommandTest, OtherTextsRunThroughTheWritingOpening) {
    plaintextDatabase();
    // PRAGMA is no read-only keyword: the full opening gives the file a key and the schema, and
    // the rows it returns are printed all the same.
    EXPECT_EQ(run("PRAGMA table_info(notes)"), "0|id|INTEGER|0||1\n1|body|TEXT|0||0\n");
    EXPECT_EQ(run("PRAGMA integrity_check"), "ok\n");
    ASSERT_TRUE(fs::exists(throwaway / "database.key"));
    EXPECT_EQ(testing::fileMode(throwaway / "database.key"), 0600u);
    EXPECT_EQ(DatabaseFileState::of(file), DatabaseFileState::encrypted);
    EXPECT_EQ(run("SELECT count(*) FROM sqlite_master WHERE name = 'events'"), "1\n");

    // Each statement commits by itself.
    EXPECT_EQ(run("UPDATE notes SET body = 'changed' WHERE id = 1; DELETE FROM notes WHERE id = 2"), "");
    EXPECT_EQ(run("SELECT id, body FROM notes"), "1|changed\n");
    // A text that fails part way keeps what the statements before it did.
    EXPECT_THROW(run("INSERT INTO notes(body) VALUES ('three'); INSERT INTO nowhere VALUES (1)"), DatabaseError);
    EXPECT_EQ(run("SELECT count(*) FROM notes"), "2\n");
    // A text that begins its own transaction decides itself.
    EXPECT_EQ(run("BEGIN; DELETE FROM notes; ROLLBACK"), "");
    EXPECT_EQ(run("SELECT count(*) FROM notes"), "2\n");
}

TEST_F(SQLCommandTest, EngineErrorsAndRefusals) {
    plaintextDatabase();
    try {
        run("SELECT * FROM nowhere");
        FAIL() << "no error";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(std::string(error.what()), "no such table: nowhere");
    }
    // ATTACH would reach past --db and the live-folder refusal.
    const fs::path other = root / "other.sqlite";
    Connection::open(other, std::nullopt, Connection::Access::readWrite)->execute("CREATE TABLE t(x)");
    for (const std::string& sql : {"SELECT 1; ATTACH '" + other.string() + "' AS o",
                                  "ATTACH '" + other.string() + "' AS o KEY ''"}) {
        SCOPED_TRACE(sql);
        try {
            run(sql);
            FAIL() << "attached";
        } catch (const DatabaseError& error) {
            EXPECT_EQ(error.code(), 23) << error.what();  // SQLITE_AUTH
        }
    }
    // The live folder refuses reading and writing alike, under the name "debug sql".
    const fs::path liveFile = home / ".local" / "share" / "Morrowlake" / "morrowlake.sqlite";
    for (const char* sql : {"SELECT 1", "DELETE FROM events", "PRAGMA user_version"}) {
        try {
            run(sql, liveFile);
            FAIL() << sql;
        } catch (const CLIDatabase::Failure& failure) {
            EXPECT_EQ(failure.kind(), CLIDatabase::Failure::Kind::liveContainer);
            EXPECT_EQ(failure.command(), "debug sql");
        }
    }
    EXPECT_FALSE(fs::exists(liveFile));
}

}  // namespace
}  // namespace morrowlake
