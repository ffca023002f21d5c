#pragma once

#include <atomic>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Core/Database/DatabasePool.hpp"
#include "Core/Encryption/DatabaseKey.hpp"

namespace morrowlake {

struct DatabaseOpenOptions {
    size_t maximumReaders = 4;
    // Runs only the first N migrations: builds a database at an earlier version (tests).
    std::optional<size_t> migrationLimitForTesting;
};

// The opened database of a process, shared by every store (hold it in a std::shared_ptr).
// Every connection is keyed first; write-ahead logging, incremental auto-vacuum and secure
// delete hold on every database it opens, and its files are owner-only.
class Database {
public:
    // The full opening: removes what killed exports left beside the file and the backup, sets
    // the file's mode back to 0600, encrypts a plaintext file in place (when a key is given),
    // opens it with the key (DatabaseError SQLITE_NOTADB when the key does not fit; nothing is
    // touched then), checks the writer can write (DatabaseError SQLITE_READONLY when the file
    // stays read-only), writes an encrypted backup to `backupURL` before running pending
    // migrations, migrates, and opens the pool. Without a key the database stays plaintext and
    // no backup is written; nor is one for a database this opening created.
    static std::shared_ptr<Database> open(const std::filesystem::path& fileURL, const std::optional<DatabaseKey>& key,
                                          const std::optional<std::filesystem::path>& backupURL = std::nullopt,
                                          const DatabaseOpenOptions& options = {});
    // Read-only, with an optional key (none: a plaintext file). Nothing is migrated or written;
    // writes fail with the engine's error.
    static std::shared_ptr<Database> openReadOnly(const std::filesystem::path& fileURL,
                                                  const std::optional<DatabaseKey>& key);
    // A migrated database held in memory, on one connection (tests, previews).
    static std::shared_ptr<Database> openInMemory(const DatabaseOpenOptions& options = {});

    const std::shared_ptr<DatabasePool>& writer() const { return writer_; }

    template <class F>
    auto read(F&& body) {
        return writer_->read(std::forward<F>(body));
    }
    // Each write first moves the seal of the day counters and of the stored change paths on
    // when an hour has passed it (DayVersionsSchema, ChangePathsSchema), counting what it
    // passes in the same transaction.
    template <class F>
    auto write(F&& body) {
        return writer_->write([this, &body](Connection& connection) -> decltype(auto) {
            keepCountersSealed(connection);
            return body(connection);
        });
    }
    template <class F>
    auto writeWithoutTransaction(F&& body) {
        return writer_->writeWithoutTransaction(std::forward<F>(body));
    }

    // None for a database held in memory.
    const std::optional<std::filesystem::path>& fileURL() const { return writer_->fileURL(); }
    // The file and its companions ("-wal", "-shm", and the "wal" extension), each existing
    // path once; missing files count 0; 0 in memory. Never fails.
    int64_t sizeBytes() const;
    // Returns every free page to the file system, "PRAGMA incremental_vacuum(N)" in one write
    // per `pagesPerStep` pages: after a large purge a single write would hold the writer, and
    // every collector's write, for as long as it takes to free hundreds of megabytes.
    static constexpr int64_t vacuumPagesPerStep = 2048;
    void incrementalVacuum(int64_t pagesPerStep = vacuumPagesPerStep);
    // A full "VACUUM" on the writer, outside any transaction.
    void vacuum();
    // "PRAGMA wal_checkpoint(TRUNCATE)" on the writer outside a transaction, its rows read and
    // dropped. A failure (or a checkpoint readers keep from finishing) is logged and ignored:
    // the log only shrinks what sizeBytes counts.
    void truncateWriteAheadLog() noexcept;
    // The same on a connection the caller holds outside a transaction.
    static void truncateWriteAheadLog(Connection& connection) noexcept;
    // Deletes the pre-migration backup when nothing was migrated in this process.
    void cleanupOldBackup();
    // Whether this opening ran a migration.
    bool didMigrate() const { return didMigrate_; }

    Database(std::shared_ptr<DatabasePool> writer, std::optional<std::filesystem::path> backupURL, bool didMigrate);

private:
    void keepCountersSealed(Connection& connection);

    std::shared_ptr<DatabasePool> writer_;
    // The wall-clock second before which no write looks at the seal again.
    std::atomic<int64_t> nextSealCheck_{0};
    std::optional<std::filesystem::path> backupURL_;
    bool didMigrate_;
};

}  // namespace morrowlake
