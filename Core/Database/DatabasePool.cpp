#include "Core/Database/DatabasePool.hpp"

#include <sqlite3.h>

#include <algorithm>

#include "Core/Database/DatabaseError.hpp"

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
                                                   const std::optional<DatabaseKey>& key) {
    auto connection = Connection::open(fileURL, key, Connection::Access::readWrite);
    Configuration configuration{fileURL, key, Connection::Access::readWrite, 0};
    return std::make_shared<DatabasePool>(std::move(connection), std::move(configuration));
}

void DatabasePool::runOnWriter(Work work, const char* begin) {
    if (findHeld(this, true)) {
        throw DatabaseError(SQLITE_MISUSE,
                            "a database write was started inside another write on the same thread; it would wait "
                            "for itself forever");
    }
    std::lock_guard lock(writerMutex_);
    HoldGuard guard(this, writer_.get(), true);
    if (begin) {
        inTransaction(*writer_, begin, [&] { work.call(work.context, *writer_); });
    } else {
        work.call(work.context, *writer_);
    }
}

void DatabasePool::runWrite(Work work) { runOnWriter(work, "BEGIN IMMEDIATE"); }

void DatabasePool::runWriteWithoutTransaction(Work work) { runOnWriter(work, nullptr); }

void DatabasePool::runRead(Work work) {
    if (const Held* reader = findHeld(this, false)) {
        work.call(work.context, *reader->connection);  // same snapshot as the outer read
        return;
    }
    if (configuration_.maximumReaders == 0) {
        if (const Held* writer = findHeld(this, true)) {
            work.call(work.context, *writer->connection);  // one connection: read inside the write
            return;
        }
        std::lock_guard lock(writerMutex_);
        HoldGuard guard(this, writer_.get(), true);
        inTransaction(*writer_, "BEGIN DEFERRED", [&] { work.call(work.context, *writer_); });
        return;
    }
    std::unique_ptr<Connection> reader = checkOutReader();
    try {
        HoldGuard guard(this, reader.get(), false);
        inTransaction(*reader, "BEGIN DEFERRED", [&] { work.call(work.context, *reader); });
    } catch (...) {
        checkInReader(std::move(reader));
        throw;
    }
    checkInReader(std::move(reader));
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
        auto reader = Connection::open(*configuration_.fileURL, configuration_.key, configuration_.access);
        if (configuration_.access == Connection::Access::readWrite) reader->execute("PRAGMA query_only = ON");
        return reader;
    } catch (...) {
        std::lock_guard lock(readersMutex_);
        --openReaders_;
        readerReturned_.notify_one();
        throw;
    }
}

void DatabasePool::checkInReader(std::unique_ptr<Connection> reader) {
    std::lock_guard lock(readersMutex_);
    idleReaders_.push_back(std::move(reader));
    readerReturned_.notify_one();
}

}  // namespace morrowlake
