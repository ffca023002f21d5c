#include "Core/Database/DatabasePool.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <exception>

#include "Core/Database/DatabaseError.hpp"
#include "Core/Foundation/Log.hpp"

namespace morrowlake {

namespace {

// The connections the current thread holds, so that nesting is detected instead of waiting.
struct Held {
    const DatabasePool* pool;
    Connection* connection;
    bool isWriter;
};
thread_local std::vector<Held> held;

const Held* findHeld(const DatabasePool* pool, bool isWriter) {
    for (auto it = held.rbegin(); it != held.rend(); ++it) {
        if (it->pool == pool && it->isWriter == isWriter) return &*it;
    }
    return nullptr;
}

// The connection of this pool the thread entered last, reader or writer.
const Held* innermostHeld(const DatabasePool* pool) {
    for (auto it = held.rbegin(); it != held.rend(); ++it) {
        if (it->pool == pool) return &*it;
    }
    return nullptr;
}

class HoldGuard {
public:
    HoldGuard(const DatabasePool* pool, Connection* connection, bool isWriter) {
        held.push_back({pool, connection, isWriter});
    }
    ~HoldGuard() { held.pop_back(); }
    HoldGuard(const HoldGuard&) = delete;
    HoldGuard& operator=(const HoldGuard&) = delete;
};

// Runs the work inside a transaction begun with `begin`; commits, or rolls back and rethrows.
template <class Work>
void inTransaction(Connection& connection, const char* begin, Work&& work) {
    connection.execute(begin);
    try {
        work();
    } catch (...) {
        connection.rollbackQuietly();
        throw;
    }
    if (!connection.isInTransaction()) return;  // the closure ended it itself
    try {
        connection.execute("COMMIT");
    } catch (...) {
        connection.rollbackQuietly();
        throw;
    }
}

}  // namespace

DatabasePool::DatabasePool(std::unique_ptr<Connection> writer, Configuration configuration)
    : configuration_(std::move(configuration)), writer_(std::move(writer)) {
    if (!configuration_.fileURL) configuration_.maximumReaders = 0;  // an in-memory database has one connection
}

DatabasePool::~DatabasePool() = default;

std::shared_ptr<DatabasePool> DatabasePool::single(const std::filesystem::path& fileURL,
                                                   const std::optional<DatabaseKey>& key,
                                                   Connection::Access access) {
    auto connection = Connection::open(fileURL, key, access);
    Configuration configuration{fileURL, key, access, 0};
    return std::make_shared<DatabasePool>(std::move(connection), std::move(configuration));
}

std::unique_ptr<Connection> DatabasePool::openConnection(bool isWriter) const {
    auto connection = Connection::open(*configuration_.fileURL, configuration_.key, configuration_.access);
    if (!isWriter && configuration_.access != Connection::Access::readOnly) connection->execute("PRAGMA query_only = ON");
    return connection;
}

void DatabasePool::renewWriterIfDamaged() {
    if (!writer_->isDamaged() || !configuration_.fileURL) return;
    try {
        writer_ = openConnection(true);
        Log::database().notice("Reopened the database writer after a damaged page or an engine fault");
    } catch (const std::exception& error) {
        // Kept as it is; the next write tries again before it runs.
        Log::database().error("Could not reopen the database writer: %{private}s", {error.what()});
    }
}

void DatabasePool::runOnWriter(Work work, const char* begin, bool changesData) {
    if (findHeld(this, true)) {
        throw DatabaseError(SQLITE_MISUSE,
                            "a database write was started inside another write on the same thread; it would wait "
                            "for itself forever");
    }
    std::lock_guard lock(writerMutex_);
    if (writer_->isDamaged() && configuration_.fileURL) writer_ = openConnection(true);  // an earlier reopening failed
    std::exception_ptr failure;
    {
        HoldGuard guard(this, writer_.get(), true);
        try {
            if (begin) {
                inTransaction(*writer_, begin, [&] { work.call(work.context, *writer_); });
            } else {
                work.call(work.context, *writer_);
            }
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // After the commit, still under the lock: a version read before a write differs from every
    // one read after it. A failed write counts too; that only costs a cached answer.
    if (changesData) ++ownWrites_;
    renewWriterIfDamaged();
    if (failure) std::rethrow_exception(failure);
}

void DatabasePool::runWrite(Work work) { runOnWriter(work, "BEGIN IMMEDIATE", true); }

void DatabasePool::runWriteWithoutTransaction(Work work) { runOnWriter(work, nullptr, true); }

void DatabasePool::runWriteLog(Work work) { runOnWriter(work, "BEGIN IMMEDIATE", false); }

std::optional<DatabasePool::DataVersion> DatabasePool::dataVersion() {
    // Inside a read or write of the writer on this thread, its lock is ours already.
    if (findHeld(this, true)) return std::nullopt;
    std::unique_lock lock(writerMutex_, std::try_to_lock);
    if (!lock.owns_lock()) return std::nullopt;
    try {
        const std::optional<int64_t> others = writer_->value<int64_t>("PRAGMA data_version");
        if (!others) return std::nullopt;
        return DataVersion{*others, ownWrites_};
    } catch (...) {
        // Nothing is cached without a version; whoever reads next meets the fault itself.
        Log::database().failure("Could not read the data version", std::current_exception(), LogLevel::debug);
        renewWriterIfDamaged();
        return std::nullopt;
    }
}

void DatabasePool::runRead(Work work) {
    if (const Held* inner = innermostHeld(this)) {
        // Inside a read: its snapshot. Inside a write: the write's own connection and rows.
        Connection& connection = *inner->connection;
        if (connection.isInTransaction()) {
            work.call(work.context, connection);
        } else {
            inTransaction(connection, "BEGIN DEFERRED", [&] { work.call(work.context, connection); });
        }
        return;
    }
    if (configuration_.maximumReaders == 0) {
        runOnWriter(work, "BEGIN DEFERRED", false);
        return;
    }
    std::unique_ptr<Connection> reader = checkOutReader();
    std::exception_ptr failure;
    {
        HoldGuard guard(this, reader.get(), false);
        try {
            inTransaction(*reader, "BEGIN DEFERRED", [&] { work.call(work.context, *reader); });
        } catch (...) {
            failure = std::current_exception();
        }
    }
    checkInReader(std::move(reader));
    if (failure) std::rethrow_exception(failure);
}

std::unique_ptr<Connection> DatabasePool::checkOutReader() {
    {
        std::unique_lock lock(readersMutex_);
        readerReturned_.wait(lock, [&] { return !idleReaders_.empty() || openReaders_ < configuration_.maximumReaders; });
        if (!idleReaders_.empty()) {
            auto reader = std::move(idleReaders_.back());
            idleReaders_.pop_back();
            return reader;
        }
        ++openReaders_;
    }
    try {
        return openConnection(false);
    } catch (...) {
        std::lock_guard lock(readersMutex_);
        --openReaders_;
        readerReturned_.notify_one();
        throw;
    }
}

void DatabasePool::checkInReader(std::unique_ptr<Connection> reader) {
    if (reader->isDamaged()) {
        // Closed here; a fresh one is opened when a read next needs it.
        reader.reset();
        Log::database().notice("Closed a database reader after a damaged page or an engine fault");
        std::lock_guard lock(readersMutex_);
        --openReaders_;
        readerReturned_.notify_one();
        return;
    }
    std::lock_guard lock(readersMutex_);
    idleReaders_.push_back(std::move(reader));
    readerReturned_.notify_one();
}

}  // namespace morrowlake
