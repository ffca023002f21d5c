#pragma once

#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "Core/Database/Connection.hpp"
#include "Core/Encryption/DatabaseKey.hpp"

namespace morrowlake {

// One writer connection and a few reader connections over one database file; every store
// of the process shares it. All calls block the calling thread.
//  - read: the closure runs on a reader inside one read transaction, so it sees one
//    consistent state: the last write committed before it began. A read nested on the same
//    thread runs on the connection entered last: inside a read it shares that read's
//    snapshot; inside a write it runs on the writer and sees the write's uncommitted rows,
//    on a file pool exactly as on the one connection of an in-memory database.
//  - write: the closure runs on the single writer inside one transaction (BEGIN IMMEDIATE);
//    commit on return, rollback and rethrow on throw. Writes wait for one another.
//  - writeWithoutTransaction: the writer without a transaction (checkpoints, VACUUM).
// A write started inside a write of the same pool on the same thread would wait for itself:
// it throws DatabaseError (SQLITE_MISUSE) instead. Engine errors pass through unchanged.
// A connection that met a damaged page (Connection::isDamaged) never serves again: a reader
// is closed and a fresh one opened when next needed, the writer is reopened at once (keyed,
// with every setting); the caller still gets the original error.
class DatabasePool {
public:
    struct Configuration {
        std::optional<std::filesystem::path> fileURL;  // none: in memory
        std::optional<DatabaseKey> key;
        Connection::Access access = Connection::Access::readWrite;
        size_t maximumReaders = 4;  // 0: reads run on the writer connection
    };

    // Takes the already prepared writer; readers are opened as they are first needed.
    DatabasePool(std::unique_ptr<Connection> writer, Configuration configuration);
    ~DatabasePool();
    DatabasePool(const DatabasePool&) = delete;
    DatabasePool& operator=(const DatabasePool&) = delete;

    // One read-write connection serving reads and writes, for a process that holds no
    // application pool: key, busy time-out and secure delete; no migration, journal mode kept.
    // With readWriteExisting a missing file fails (SQLITE_CANTOPEN) instead of being created.
    static std::shared_ptr<DatabasePool> single(const std::filesystem::path& fileURL,
                                                const std::optional<DatabaseKey>& key,
                                                Connection::Access access = Connection::Access::readWrite);

    template <class F>
    auto read(F&& body) {
        return run(std::forward<F>(body), &DatabasePool::runRead);
    }
    template <class F>
    auto write(F&& body) {
        return run(std::forward<F>(body), &DatabasePool::runWrite);
    }
    template <class F>
    auto writeWithoutTransaction(F&& body) {
        return run(std::forward<F>(body), &DatabasePool::runWriteWithoutTransaction);
    }
    // A write to a log that no read of stored data depends on (the access log): it leaves
    // dataVersion() as it was.
    template <class F>
    auto writeLog(F&& body) {
        return run(std::forward<F>(body), &DatabasePool::runWriteLog);
    }

    // Changes when anything but writeLog commits to the file: `others` is the engine's
    // "PRAGMA data_version" on the writer (commits of every other connection, also of other
    // processes), `own` counts this pool's writes. Read it before reading what it guards, so
    // a write in between makes the next version differ. None while the writer is busy or
    // held by this thread.
    struct DataVersion {
        int64_t others = 0;
        uint64_t own = 0;
        friend bool operator==(const DataVersion&, const DataVersion&) = default;
    };
    std::optional<DataVersion> dataVersion();

    const std::optional<std::filesystem::path>& fileURL() const { return configuration_.fileURL; }

private:
    struct Work {
        void* context;
        void (*call)(void* context, Connection& connection);
    };

    template <class F>
    auto run(F&& body, void (DatabasePool::*runner)(Work)) {
        using Result = std::decay_t<std::invoke_result_t<F&, Connection&>>;
        if constexpr (std::is_void_v<Result>) {
            auto call = [&](Connection& connection) { body(connection); };
            (this->*runner)(Work{&call, [](void* c, Connection& db) { (*static_cast<decltype(call)*>(c))(db); }});
        } else {
            std::optional<Result> result;
            auto call = [&](Connection& connection) { result.emplace(body(connection)); };
            (this->*runner)(Work{&call, [](void* c, Connection& db) { (*static_cast<decltype(call)*>(c))(db); }});
            return std::move(*result);
        }
    }

    void runRead(Work work);
    void runWrite(Work work);
    void runWriteWithoutTransaction(Work work);
    void runWriteLog(Work work);
    // `changesData`: counted in dataVersion().own.
    void runOnWriter(Work work, const char* begin, bool changesData);
    std::unique_ptr<Connection> openConnection(bool isWriter) const;
    void renewWriterIfDamaged();
    std::unique_ptr<Connection> checkOutReader();
    void checkInReader(std::unique_ptr<Connection> reader);

    Configuration configuration_;
    std::mutex writerMutex_;
    std::unique_ptr<Connection> writer_;
    uint64_t ownWrites_ = 0;  // under writerMutex_

    std::mutex readersMutex_;
    std::condition_variable readerReturned_;
    std::vector<std::unique_ptr<Connection>> idleReaders_;
    size_t openReaders_ = 0;
};

}  // namespace morrowlake
