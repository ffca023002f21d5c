#include "Core/Database/Database.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "Core/Database/DatabaseError.hpp"
#include "Core/Database/DatabaseFileState.hpp"
#include "Core/Database/DatabaseMigrations.hpp"
#include "Core/Encryption/DatabaseKeyring.hpp"
#include "Support/DatabaseTestSupport.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

using testing::fileContains;
using testing::fileMode;
using testing::folderEntries;

constexpr const char* marker = "row-text-that-must-never-be-readable";

int64_t insertEvent(Connection& db, int64_t ts, const std::string& payload = marker) {
    return db.insert("INSERT INTO events (ts, kind, source, payload) VALUES (?, 'window', 'test', ?)", {ts, payload})
        .value_or(-1);
}

int64_t eventCount(Database& db) {
    return db.read([](Connection& c) { return c.value<int64_t>("SELECT count(*) FROM events").value_or(-1); });
}

class DatabaseTest : public ::testing::Test {
protected:
    std::filesystem::path url() const { return folder / "morrowlake.sqlite"; }
    std::filesystem::path backup() const { return folder / "morrowlake.sqlite.pre-migration"; }

    testing::TemporaryDirectory folder;
    DatabaseKey key = DatabaseKey::random();
};

TEST_F(DatabaseTest, OpensWritesAndReopensWithTheSameKey) {
    {
        auto db = Database::open(url(), key, backup());
        EXPECT_EQ(db->fileURL(), url());
        db->write([](Connection& c) { insertEvent(c, 1000); });
        EXPECT_EQ(eventCount(*db), 1);
    }
    auto db = Database::open(url(), key, backup());
    EXPECT_FALSE(db->didMigrate());
    EXPECT_EQ(eventCount(*db), 1);
    EXPECT_EQ(db->read([](Connection& c) { return DatabaseMigrations::applied(c); }), DatabaseMigrations::identifiers());

    // The engine's settings hold on the writer and on the readers.
    auto settings = [](Connection& c) {
        return std::vector<std::string>{c.value<std::string>("PRAGMA journal_mode").value_or(""),
                                        std::to_string(c.value<int64_t>("PRAGMA auto_vacuum").value_or(-1)),
                                        std::to_string(c.value<int64_t>("PRAGMA secure_delete").value_or(-1))};
    };
    const std::vector<std::string> expected{"wal", "2", "1"};
    EXPECT_EQ(db->read(settings), expected);
    EXPECT_EQ(db->writeWithoutTransaction(settings), expected);

    db.reset();
    EXPECT_EQ(DatabaseFileState::of(url()), DatabaseFileState::encrypted);
    for (const auto& name : folderEntries(folder.path())) EXPECT_FALSE(fileContains(folder / name, marker)) << name;
}

TEST_F(DatabaseTest, AWrongKeyFailsClearlyAndLeavesTheFileUntouched) {
    Database::open(url(), key)->write([](Connection& c) { insertEvent(c, 1); });
    const std::string before = testing::readFile(url());
    const auto entries = folderEntries(folder.path());
    const DatabaseKey other = DatabaseKey::random();

    for (bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only" : "read-write");
        try {
            if (readOnly) {
                Database::openReadOnly(url(), other);
            } else {
                Database::open(url(), other, backup());
            }
            ADD_FAILURE() << "opened with the wrong key";
        } catch (const DatabaseError& error) {
            EXPECT_TRUE(error.isNotADatabase()) << error.what();
            EXPECT_EQ(std::string(error.what()), "file is not a database");
        }
        EXPECT_EQ(testing::readFile(url()), before);
        EXPECT_EQ(folderEntries(folder.path()), entries);
    }
    EXPECT_EQ(eventCount(*Database::open(url(), key)), 1);
}

TEST_F(DatabaseTest, APlaintextDatabaseIsEncryptedInPlace) {
    testing::ScopedUmask umask(0);
    {
        // A plaintext database in WAL mode whose last rows are still only in its -wal.
        auto plain = Connection::open(url(), std::nullopt, Connection::Access::readWrite);
        plain->value<std::string>("PRAGMA journal_mode = WAL");
        plain->executeScript("CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT)");
        plain->execute("PRAGMA wal_checkpoint(TRUNCATE)");
        for (int i = 0; i < 50; ++i) plain->execute("INSERT INTO notes (body) VALUES (?)", {marker});
        int keep = 0;
        sqlite3_db_config(plain->handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, &keep);
    }
    ASSERT_EQ(DatabaseFileState::of(url()), DatabaseFileState::plaintext);
    ASSERT_TRUE(fileContains(url().string() + "-wal", marker));

    {
        auto db = Database::open(url(), key, backup());
        EXPECT_EQ(db->read([](Connection& c) { return c.value<int64_t>("SELECT count(*) FROM notes"); }), 50);
        EXPECT_EQ(db->read([](Connection& c) { return c.value<int64_t>("PRAGMA auto_vacuum"); }), 2);
        db->write([](Connection& c) { insertEvent(c, 5); });
        EXPECT_EQ(fileMode(url()), 0600u);
    }
    EXPECT_EQ(DatabaseFileState::of(url()), DatabaseFileState::encrypted);
    for (const auto& name : folderEntries(folder.path())) {
        EXPECT_TRUE(name.rfind("morrowlake.sqlite", 0) == 0 && name.find("export") == std::string::npos) << name;
        EXPECT_FALSE(fileContains(folder / name, marker)) << name;
        EXPECT_NE(DatabaseFileState::of(folder / name), DatabaseFileState::plaintext) << name;
    }
    // Only the key opens it now.
    EXPECT_THROW(Database::openReadOnly(url(), std::nullopt), DatabaseError);
    auto reopened = Database::openReadOnly(url(), key);
    EXPECT_EQ(reopened->read([](Connection& c) { return c.value<int64_t>("SELECT count(*) FROM notes"); }), 50);
}

TEST_F(DatabaseTest, FilesAreOwnerOnlyWhateverTheUmask) {
    testing::ScopedUmask umask(0);
    auto db = Database::open(url(), key, backup());
    db->write([](Connection& c) { insertEvent(c, 7); });
    for (const auto& path : {url(), std::filesystem::path(url().string() + "-wal"),
                             std::filesystem::path(url().string() + "-shm"), backup()}) {
        ASSERT_TRUE(std::filesystem::exists(path)) << path;
        EXPECT_EQ(fileMode(path), 0600u) << path;
    }
    EXPECT_EQ(DatabaseFileState::of(backup()), DatabaseFileState::encrypted);
}

TEST_F(DatabaseTest, AKilledWriterLeavesEveryCommittedRowAndAnIntactFile) {
    constexpr int committed = 300;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        try {
            auto db = Database::open(url(), key);
            for (int batch = 0; batch < committed / 100; ++batch) {
                db->write([&](Connection& c) {
                    for (int i = 0; i < 100; ++i) insertEvent(c, batch * 100 + i);
                });
            }
            db->write([&](Connection& c) {
                for (int i = 0; i < 5000; ++i) insertEvent(c, 100000 + i);
                char byte = 1;
                if (write(ready[1], &byte, 1) != 1) _exit(2);
                pause();  // killed here, inside the transaction
            });
        } catch (...) {
            _exit(3);
        }
        _exit(4);
    }
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));

    auto db = Database::open(url(), key);
    auto problems = db->read([](Connection& c) { return c.rows("PRAGMA cipher_integrity_check"); });
    EXPECT_TRUE(problems.empty()) << problems.front().get<std::string>(0);
    EXPECT_EQ(db->read([](Connection& c) { return c.value<std::string>("PRAGMA integrity_check"); }), "ok");
    EXPECT_EQ(eventCount(*db), committed);
}

TEST_F(DatabaseTest, ACorruptedPageGivesAClearErrorAndNothingIsSetAside) {
    int64_t page = 0;
    {
        auto db = Database::open(url(), key);
        db->write([](Connection& c) {
            for (int i = 0; i < 3000; ++i) insertEvent(c, i, std::string(200, 'x'));
        });
        page = db->read([](Connection& c) {
            return c.value<int64_t>("SELECT pageno FROM dbstat WHERE name = 'events' AND pagetype = 'leaf' "
                                    "ORDER BY pageno LIMIT 1 OFFSET 20")
                .value_or(0);
        });
        db->writeWithoutTransaction([](Connection& c) { c.execute("PRAGMA wal_checkpoint(TRUNCATE)"); });
    }
    ASSERT_GT(page, 1);
    {
        std::fstream file(url(), std::ios::in | std::ios::out | std::ios::binary);
        file.seekp((page - 1) * 4096 + 1500);
        file.write("garbage-garbage-garbage", 23);
    }
    const auto entries = folderEntries(folder.path());

    testing::MemoryDatabaseKeyStore store(key);
    auto prepared = DatabaseKeyring::prepare(url(), store, std::chrono::system_clock::now());
    EXPECT_EQ(prepared.key, key);
    EXPECT_FALSE(prepared.setAside.has_value());

    try {
        auto db = Database::open(url(), key);
        db->read([](Connection& c) { c.value<int64_t>("SELECT sum(length(payload)) FROM events"); });
        ADD_FAILURE() << "read a corrupted page";
    } catch (const DatabaseError& error) {
        EXPECT_TRUE(error.code() == SQLITE_CORRUPT || error.code() == SQLITE_NOTADB) << error.extendedCode();
        EXPECT_FALSE(std::string(error.what()).empty());
    }
    EXPECT_EQ(folderEntries(folder.path()), entries);
    auto db = Database::openReadOnly(url(), key);
    EXPECT_FALSE(db->read([](Connection& c) { return c.rows("PRAGMA cipher_integrity_check"); }).empty());
}

TEST_F(DatabaseTest, ReadOnlyOpeningReadsButNeverMigratesOrWrites) {
    Database::open(url(), key, std::nullopt, {.migrationLimitForTesting = 3})->write([](Connection& c) {
        insertEvent(c, 1);
    });
    auto db = Database::openReadOnly(url(), key);
    EXPECT_EQ(eventCount(*db), 1);
    EXPECT_EQ(db->read([](Connection& c) { return DatabaseMigrations::applied(c).size(); }), 3u);
    try {
        db->write([](Connection& c) { insertEvent(c, 2); });
        ADD_FAILURE() << "wrote through a read-only opening";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.code(), SQLITE_READONLY) << error.what();
    }
    EXPECT_EQ(eventCount(*db), 1);
    EXPECT_THROW(Database::openReadOnly(folder / "absent.sqlite", key), DatabaseError);
    EXPECT_FALSE(std::filesystem::exists(folder / "absent.sqlite"));
}

TEST_F(DatabaseTest, SizeCountsTheFileAndItsCompanions) {
    auto db = Database::open(url(), key);
    db->write([](Connection& c) { insertEvent(c, 1); });
    int64_t expected = 0;
    for (const char* suffix : {"", "-wal", "-shm"}) expected += std::filesystem::file_size(url().string() + suffix);
    EXPECT_EQ(db->sizeBytes(), expected);
    testing::writeFile(folder / "morrowlake.wal", "12345");
    EXPECT_EQ(db->sizeBytes(), expected + 5);

    auto memory = Database::openInMemory();
    EXPECT_EQ(memory->sizeBytes(), 0);
    EXPECT_FALSE(memory->fileURL().has_value());
}

TEST_F(DatabaseTest, IncrementalVacuumReturnsFreePages) {
    auto db = Database::open(url(), key);
    db->write([](Connection& c) {
        for (int i = 0; i < 2000; ++i) insertEvent(c, i, std::string(300, 'y'));
    });
    db->write([](Connection& c) { c.execute("DELETE FROM events"); });
    auto freePages = [&] { return db->read([](Connection& c) { return c.value<int64_t>("PRAGMA freelist_count"); }); };
    EXPECT_GT(freePages(), 0);
    db->incrementalVacuum();
    EXPECT_EQ(freePages(), 0);
}

TEST_F(DatabaseTest, TheOldBackupIsRemovedOnlyWhenNothingMigrated) {
    Database::open(url(), key, backup(), {.migrationLimitForTesting = 8});
    {
        auto migrating = Database::open(url(), key, backup());
        EXPECT_TRUE(migrating->didMigrate());
        migrating->cleanupOldBackup();
        EXPECT_TRUE(std::filesystem::exists(backup()));  // kept: this run migrated
    }
    auto db = Database::open(url(), key, backup());
    EXPECT_FALSE(db->didMigrate());
    db->cleanupOldBackup();
    EXPECT_FALSE(std::filesystem::exists(backup()));
    db->cleanupOldBackup();  // nothing to remove is no failure
}

}  // namespace
}  // namespace morrowlake
