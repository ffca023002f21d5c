#include "Core/Database/Database.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "Core/Database/ChangePathsSchema.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Database/DatabaseError.hpp"
#include "Core/Database/DatabaseFileState.hpp"
#include "Core/Database/DatabaseMigrations.hpp"
#include "Core/Database/DayVersionsSchema.hpp"
#include "Core/Database/EncryptedExport.hpp"
#include "Core/Database/InPlaceEncryption.hpp"
#include "Core/Foundation/FileError.hpp"
#include "Core/Foundation/FilePermissions.hpp"
#include "Core/Foundation/LockedTemporary.hpp"
#include "Core/Foundation/Log.hpp"

namespace morrowlake {

namespace {

std::filesystem::path companion(const std::filesystem::path& file, const char* suffix) {
    return std::filesystem::path(file.string() + suffix);
}

// Creates an empty file 0600 exactly, so that the engine never makes it with the umask's mode
// (the engine gives -wal and -shm the database file's mode). An existing file is left alone.
void createOwnerOnly(const std::filesystem::path& file) {
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;  // exists already, or the engine will report why it cannot be opened
    ::fchmod(fd, 0600);
    ::close(fd);
}

bool isRegularFile(const std::filesystem::path& file, bool followingLinks) {
    struct stat st {};
    return (followingLinks ? ::stat(file.c_str(), &st) : ::lstat(file.c_str(), &st)) == 0 && S_ISREG(st.st_mode);
}

void restrictFiles(const std::filesystem::path& file) {
    FilePermissions::restrict(file);
    FilePermissions::restrict(companion(file, "-wal"));
    FilePermissions::restrict(companion(file, "-shm"));
}

void inTransaction(Connection& connection, const DatabaseMigration& migration) {
    connection.execute("BEGIN IMMEDIATE");
    try {
        DatabaseMigrations::apply(connection, migration);
        connection.execute("COMMIT");
    } catch (...) {
        connection.rollbackQuietly();
        throw;
    }
}

// Incremental auto-vacuum before the first table; write-ahead logging for a file.
void configure(Connection& connection, bool hasFile) {
    int64_t objects = connection.value<int64_t>("SELECT count(*) FROM sqlite_master").value_or(0);
    if (connection.value<int64_t>("PRAGMA auto_vacuum").value_or(0) != 2) {
        connection.execute("PRAGMA auto_vacuum = INCREMENTAL");
        if (objects > 0) {
            // A database made elsewhere: the mode only takes effect through a full rebuild.
            connection.execute("VACUUM");
            Log::database().notice("Rebuilt the database for incremental auto-vacuum");
        }
    }
    if (hasFile) {
        std::string mode = connection.value<std::string>("PRAGMA journal_mode = WAL").value_or("");
        if (mode != "wal") {
            throw DatabaseError(SQLITE_ERROR, "write-ahead logging could not be turned on (journal mode \"" + mode + "\")");
        }
    }
}

bool migrate(Connection& connection, const std::vector<DatabaseMigration>& pending) {
    for (const DatabaseMigration& migration : pending) {
        inTransaction(connection, migration);
        Log::database().info("Applied migration %{public}s", {migration.identifier});
    }
    return !pending.empty();
}

}  // namespace

void Database::keepCountersSealed(Connection& connection) {
    const int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    if (now < nextSealCheck_.load(std::memory_order_relaxed)) return;
    const int64_t until = DayVersionsSchema::sealFor(now);
    DayVersionsSchema::seal(connection, until);
    ChangePathsSchema::seal(connection, until);
    // The seal moves a quarter hour at a time: look again when the next one is due.
    nextSealCheck_.store(until + DayVersionsSchema::unsealedSeconds + DayVersionsSchema::slotSeconds,
                         std::memory_order_relaxed);
}

Database::Database(std::shared_ptr<DatabasePool> writer, std::optional<std::filesystem::path> backupURL,
                   bool didMigrate)
    : writer_(std::move(writer)), backupURL_(std::move(backupURL)), didMigrate_(didMigrate) {}

std::shared_ptr<Database> Database::open(const std::filesystem::path& fileURL, const std::optional<DatabaseKey>& key,
                                         const std::optional<std::filesystem::path>& backupURL,
                                         const DatabaseOpenOptions& options) {
    LockedTemporary::removeStale(fileURL, LockedTemporary::Shape::encryptedExport);
    if (backupURL) LockedTemporary::removeStale(*backupURL, LockedTemporary::Shape::encryptedExport);
    // A file the user made read-only would open with a writer that cannot write: ours are 0600.
    if (isRegularFile(fileURL, true)) restrictFiles(fileURL);
    DatabaseFileState::Value state = DatabaseFileState::of(fileURL);
    if (key && state == DatabaseFileState::plaintext) InPlaceEncryption::encrypt(fileURL, *key);
    const bool createdEmpty = state == DatabaseFileState::missing;  // nothing in it to back up
    if (createdEmpty) {
        createOwnerOnly(fileURL);
        // Only beside a file: a folder or a dangling link of that name fails to open below.
        if (isRegularFile(fileURL, false)) {
            createOwnerOnly(companion(fileURL, "-wal"));
            createOwnerOnly(companion(fileURL, "-shm"));
        }
    }

    auto writer = Connection::open(fileURL, key, Connection::Access::readWrite);
    writer->verifyReadable();  // the key fits, or SQLITE_NOTADB before anything is written
    if (writer->isReadOnly()) {
        throw DatabaseError(SQLITE_READONLY,
                            "the database file is read-only and its permissions could not be changed to let "
                            "Morrowlake write it");
    }
    configure(*writer, true);
    restrictFiles(fileURL);

    std::vector<DatabaseMigration> pending = DatabaseMigrations::pending(*writer, options.migrationLimitForTesting);
    if (!pending.empty() && backupURL && !createdEmpty) {
        if (key) {
            EncryptedExport::write(*writer, *key, *backupURL);
            Log::database().info("Wrote the pre-migration backup");
        } else {
            Log::database().notice("No pre-migration backup of a plaintext database");
        }
    }
    bool didMigrate = migrate(*writer, pending);
    restrictFiles(fileURL);

    DatabasePool::Configuration configuration{fileURL, key, Connection::Access::readWrite, options.maximumReaders};
    auto pool = std::make_shared<DatabasePool>(std::move(writer), std::move(configuration));
    return std::make_shared<Database>(std::move(pool), backupURL, didMigrate);
}

std::shared_ptr<Database> Database::openReadOnly(const std::filesystem::path& fileURL,
                                                 const std::optional<DatabaseKey>& key) {
    auto writer = Connection::open(fileURL, key, Connection::Access::readOnly);
    writer->verifyReadable();
    DatabasePool::Configuration configuration{fileURL, key, Connection::Access::readOnly, 4};
    auto pool = std::make_shared<DatabasePool>(std::move(writer), std::move(configuration));
    return std::make_shared<Database>(std::move(pool), std::nullopt, false);
}

std::shared_ptr<Database> Database::openInMemory(const DatabaseOpenOptions& options) {
    auto connection = Connection::openInMemory();
    configure(*connection, false);
    bool didMigrate = migrate(*connection, DatabaseMigrations::pending(*connection, options.migrationLimitForTesting));
    auto pool = std::make_shared<DatabasePool>(std::move(connection), DatabasePool::Configuration{});
    return std::make_shared<Database>(std::move(pool), std::nullopt, didMigrate);
}

int64_t Database::sizeBytes() const {
    const auto& file = fileURL();
    if (!file) return 0;
    std::vector<std::filesystem::path> paths{*file, companion(*file, "-wal"), companion(*file, "-shm"),
                                             std::filesystem::path(*file).replace_extension("wal")};
    int64_t total = 0;
    for (size_t i = 0; i < paths.size(); ++i) {
        if (std::find(paths.begin(), paths.begin() + static_cast<std::ptrdiff_t>(i), paths[i]) !=
            paths.begin() + static_cast<std::ptrdiff_t>(i)) {
            continue;
        }
        struct stat st {};
        if (::stat(paths[i].c_str(), &st) == 0 && S_ISREG(st.st_mode)) total += static_cast<int64_t>(st.st_size);
    }
    return total;
}

void Database::incrementalVacuum(int64_t pagesPerStep) {
    const std::string step = "PRAGMA incremental_vacuum(" + std::to_string(std::max<int64_t>(pagesPerStep, 1)) + ")";
    auto freePages = [](Connection& connection) {
        return connection.value<int64_t>("PRAGMA freelist_count").value_or(0);
    };
    int64_t left = read(freePages);
    while (left > 0) {
        const int64_t now = write([&](Connection& connection) {
            connection.execute(step);
            return freePages(connection);
        });
        if (now >= left) break;  // nothing freed (auto-vacuum off): stop rather than spin
        left = now;
    }
}

void Database::vacuum() {
    writeWithoutTransaction([](Connection& connection) { connection.execute("VACUUM"); });
}

void Database::truncateWriteAheadLog() noexcept {
    try {
        writeWithoutTransaction([](Connection& connection) { truncateWriteAheadLog(connection); });
    } catch (...) {
        Log::database().failure("Could not truncate the write-ahead log", std::current_exception(), LogLevel::notice);
    }
}

void Database::truncateWriteAheadLog(Connection& connection) noexcept {
    try {
        connection.rows("PRAGMA wal_checkpoint(TRUNCATE)");
    } catch (...) {
        Log::database().failure("Could not truncate the write-ahead log", std::current_exception(), LogLevel::notice);
    }
}

void Database::cleanupOldBackup() {
    if (didMigrate_ || !backupURL_) return;
    std::error_code error;
    if (!std::filesystem::exists(*backupURL_, error)) return;
    if (std::filesystem::remove(*backupURL_, error) && !error) {
        Log::database().notice("Removed stale pre-migration backup");
    } else if (error) {
        Log::database().error("Could not remove the pre-migration backup: %{private}s", {error.message()});
    }
}

}  // namespace morrowlake
