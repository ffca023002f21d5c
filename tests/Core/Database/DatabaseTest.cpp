#include "Core/Database/Database.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>

#include "Core/Database/DatabaseError.hpp"
#include "Core/Database/DatabaseFileState.hpp"
#include "Core/Database/DatabaseKeyring.hpp"
#include "Core/Database/DatabaseMigrations.hpp"
#include "Core/Database/InPlaceEncryption.hpp"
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
            // Said in our words, the engine's kept after them.
            EXPECT_EQ(std::string(error.what()), *DatabaseError::sentence(SQLITE_NOTADB) + " (file is not a database)");
            EXPECT_EQ(error.message(), "file is not a database");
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
    // One migration short, so that the opening below writes its backup.
    Database::open(url(), key, std::nullopt, {.migrationLimitForTesting = DatabaseMigrations::identifiers().size() - 1});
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
        EXPECT_EQ(std::string(error.what()).rfind(*DatabaseError::sentence(error.code()), 0), 0u) << error.what();
        EXPECT_NE(std::string(error.what()).find("(" + error.message() + ")"), std::string::npos) << error.what();
    }
    EXPECT_EQ(folderEntries(folder.path()), entries);
    auto db = Database::openReadOnly(url(), key);
    EXPECT_FALSE(db->read([](Connection& c) { return c.rows("PRAGMA cipher_integrity_check"); }).empty());
}

// The engine's progress callbacks on every connection of this process, counted; at the
// callback numbered `killAt` the process dies.
std::atomic<long> progressCalls{0};
long killAt = 0;

int countProgress(void*) {
    if (++progressCalls == killAt) ::raise(SIGKILL);
    return 0;
}

int installProgressCounter(sqlite3* connection, char**, const sqlite3_api_routines*) {
    sqlite3_progress_handler(connection, 20, countProgress, nullptr);
    return SQLITE_OK;
}

// Forks a child that counts the engine's progress (dying at `killAtCall` when it is not 0) while
// it runs `body`; answers the count it reached, or none when it was killed.
std::optional<long> inChildCountingProgress(long killAtCall, const std::function<void()>& body) {
    int counted[2];
    if (::pipe(counted) != 0) return std::nullopt;
    pid_t child = ::fork();
    if (child == 0) {
        ::close(counted[0]);
        killAt = killAtCall;
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(installProgressCounter));
        try {
            body();
        } catch (...) {
            ::_exit(3);
        }
        long total = progressCalls.load();
        if (::write(counted[1], &total, sizeof total) != static_cast<ssize_t>(sizeof total)) ::_exit(2);
        ::_exit(0);
    }
    ::close(counted[1]);
    long total = 0;
    ssize_t got = ::read(counted[0], &total, sizeof total);
    ::close(counted[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFSIGNALED(status)) return std::nullopt;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    return got == static_cast<ssize_t>(sizeof total) ? std::optional<long>(total) : std::nullopt;
}

TEST_F(DatabaseTest, TheNextOpeningRemovesWhatAKilledInPlaceEncryptionLeft) {
    {
        auto plain = Connection::open(url(), std::nullopt, Connection::Access::readWrite);
        plain->value<std::string>("PRAGMA journal_mode = WAL");
        plain->executeScript("CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT)");
        plain->execute("BEGIN");
        for (int i = 0; i < 2000; ++i) plain->execute("INSERT INTO notes (body) VALUES (?)", {std::string(marker) + std::to_string(i)});
        plain->execute("COMMIT");
    }
    const std::string plaintext = testing::readFile(url());
    const auto restorePlaintext = [&] {
        for (const auto& name : folderEntries(folder.path())) std::filesystem::remove(folder / name);
        testing::writeFile(url(), plaintext);
    };

    restorePlaintext();
    std::optional<long> encryptionCalls = inChildCountingProgress(0, [&] { InPlaceEncryption::encrypt(url(), key); });
    ASSERT_TRUE(encryptionCalls.has_value());
    ASSERT_GT(*encryptionCalls, 40);

    constexpr int kills = 16;
    int leftTemporaries = 0;
    for (int k = 1; k <= kills; ++k) {
        const long at = std::max<long>(1, *encryptionCalls * k / (kills + 1));
        SCOPED_TRACE(at);
        restorePlaintext();
        EXPECT_FALSE(inChildCountingProgress(at, [&] { Database::open(url(), key, backup()); }).has_value());
        for (const auto& name : folderEntries(folder.path())) {
            if (name.find(".export-") != std::string::npos) ++leftTemporaries;
        }

        auto db = Database::open(url(), key, backup());
        EXPECT_EQ(db->read([](Connection& c) { return c.value<int64_t>("SELECT count(*) FROM notes"); }), 2000);
        db.reset();
        for (const auto& name : folderEntries(folder.path())) {
            EXPECT_TRUE(name == "morrowlake.sqlite" || name == "morrowlake.sqlite-wal" ||
                        name == "morrowlake.sqlite-shm" || name == "morrowlake.sqlite.pre-migration")
                << name;
            EXPECT_FALSE(fileContains(folder / name, marker)) << name;
        }
    }
    EXPECT_GT(leftTemporaries, 0);  // the kills did land inside the export
}

TEST_F(DatabaseTest, LeftoverExportsBesideTheDatabaseAndItsBackupGoAtTheNextOpening) {
    Database::open(url(), key, backup());
    const std::vector<std::string> leftovers{"morrowlake.sqlite.export-AbC123", "morrowlake.sqlite.export-AbC123-journal",
                                             "morrowlake.sqlite.pre-migration.export-Zz9Yy8"};
    for (const auto& name : leftovers) testing::writeFile(folder / name, "half an export");
    testing::writeFile(folder / "morrowlake.sqlite.export-notes.txt", "the user's");
    auto db = Database::open(url(), key, backup());
    EXPECT_EQ(folderEntries(folder.path()), (std::set<std::string>{"morrowlake.sqlite", "morrowlake.sqlite-wal",
                                                                   "morrowlake.sqlite-shm",
                                                                   "morrowlake.sqlite.export-notes.txt"}));
}

TEST_F(DatabaseTest, AFileMadeReadOnlyIsMadeWritableAgainOrTheOpeningFails) {
    Database::open(url(), key)->write([](Connection& c) { insertEvent(c, 1); });
    ASSERT_EQ(::chmod(url().c_str(), 0400), 0);
    testing::withoutFileCapabilities([&] {
        auto db = Database::open(url(), key, backup());
        db->write([](Connection& c) { insertEvent(c, 2); });
        EXPECT_EQ(eventCount(*db), 2);
        EXPECT_EQ(fileMode(url()), 0600u);
    });

    if (::geteuid() != 0) return;  // a file of another user needs root to make
    for (const auto& name : folderEntries(folder.path())) {
        ASSERT_EQ(::chown((folder / name).c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chmod((folder / name).c_str(), 0444), 0);
    }
    const std::string before = testing::readFile(url());
    testing::withoutFileCapabilities([&] {
        try {
            Database::open(url(), key, backup());
            ADD_FAILURE() << "opened a database it cannot write";
        } catch (const DatabaseError& error) {
            EXPECT_EQ(error.code(), SQLITE_READONLY) << error.what();
            EXPECT_NE(std::string(error.what()).find("read-only"), std::string::npos) << error.what();
        }
        // Reading it is still possible.
        EXPECT_EQ(eventCount(*Database::openReadOnly(url(), key)), 2);
    });
    EXPECT_EQ(testing::readFile(url()), before);
}

TEST_F(DatabaseTest, ANewDatabaseGetsNoBackupAndAPathThatIsNoFileGetsNoCompanions) {
    auto created = Database::open(url(), key, backup());
    EXPECT_TRUE(created->didMigrate());
    EXPECT_FALSE(std::filesystem::exists(backup()));
    created.reset();

    std::filesystem::create_directory(folder / "folder.sqlite");
    std::filesystem::permissions(folder / "folder.sqlite", std::filesystem::perms(0755));
    std::filesystem::create_symlink(folder / "missing-folder" / "x.sqlite", folder / "dangling.sqlite");
    for (const char* name : {"folder.sqlite", "dangling.sqlite"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(Database::open(folder / name, key, folder / (std::string(name) + ".pre-migration")), DatabaseError);
    }
    EXPECT_EQ(folderEntries(folder.path()),
              (std::set<std::string>{"morrowlake.sqlite", "folder.sqlite", "dangling.sqlite"}));
    EXPECT_FALSE(std::filesystem::exists(folder / "missing-folder"));
    EXPECT_EQ(fileMode(folder / "folder.sqlite"), 0755u);  // a folder is no database file to restrict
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

    // In steps far smaller than the free list: every page still goes.
    db->write([](Connection& c) {
        for (int i = 0; i < 2000; ++i) insertEvent(c, i, std::string(300, 'y'));
    });
    db->write([](Connection& c) { c.execute("DELETE FROM events"); });
    EXPECT_GT(freePages(), 20);
    db->incrementalVacuum(7);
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
