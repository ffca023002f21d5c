#include "Core/Database/Connection.hpp"

#include <sqlite3.h>

#include "Core/Database/DatabaseError.hpp"

namespace morrowlake {

namespace {

bool isBlank(std::string_view text) {
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != ';') return false;
    }
    return true;
}

}  // namespace

Connection::Connection(sqlite3* connection) : connection_(connection) {}

Connection::~Connection() {
    for (auto& [sql, cached] : cache_) sqlite3_finalize(cached.statement);
    sqlite3_close_v2(connection_);
}

std::unique_ptr<Connection> Connection::open(const std::filesystem::path& path, const std::optional<DatabaseKey>& key,
                                             Access access) {
    int flags = SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
    switch (access) {
    case Access::readWrite: flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE; break;
    case Access::readOnly: flags |= SQLITE_OPEN_READONLY; break;
    case Access::readWriteExisting: flags |= SQLITE_OPEN_READWRITE; break;
    }
    sqlite3* handle = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &handle, flags, nullptr);
    if (rc != SQLITE_OK) {
        DatabaseError error = DatabaseError::fromConnection(handle, rc);
        sqlite3_close_v2(handle);
        throw error;
    }
    std::unique_ptr<Connection> connection(new Connection(handle));
    if (key) {
        try {
            key->use(handle);
        } catch (const DatabaseError&) {
            throw;
        } catch (const std::exception& error) {
            throw DatabaseError(sqlite3_extended_errcode(handle) ? sqlite3_extended_errcode(handle) : SQLITE_ERROR,
                                error.what());
        }
    }
    sqlite3_busy_timeout(handle, busyTimeoutMilliseconds);
    connection->execute("PRAGMA secure_delete = ON");
    // A REPLACE deletes the row it displaces; only with recursive triggers does that delete
    // run the delete triggers that keep the day counters and change_paths.
    connection->execute("PRAGMA recursive_triggers = ON");
    // With write-ahead logging, NORMAL survives a crash of the process intact;
    // only a power loss can drop the last commits. FULL would sync every sample.
    connection->execute("PRAGMA synchronous = NORMAL");
    return connection;
}

std::unique_ptr<Connection> Connection::openInMemory() {
    sqlite3* handle = nullptr;
    int rc = sqlite3_open_v2(":memory:", &handle,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE,
                             nullptr);
    if (rc != SQLITE_OK) {
        DatabaseError error = DatabaseError::fromConnection(handle, rc);
        sqlite3_close_v2(handle);
        throw error;
    }
    std::unique_ptr<Connection> connection(new Connection(handle));
    connection->execute("PRAGMA secure_delete = ON");
    connection->execute("PRAGMA recursive_triggers = ON");
    return connection;
}

void Connection::verifyReadable() { value<int64_t>("SELECT count(*) FROM sqlite_master"); }

bool Connection::damagesTheConnection(int resultCode) {
    int primary = resultCode & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_NOMEM;
}

void Connection::fail(int resultCode, std::string_view sql) {
    DatabaseError error = DatabaseError::fromConnection(connection_, resultCode, std::string(sql));
    if (damagesTheConnection(error.extendedCode())) damaged_ = true;
    throw error;
}

void Connection::recordWrite(int64_t changes, int64_t rowID) {
    lastChanges_ = changes;
    if (changes > 0 && rowID != 0) {
        lastInsertRowID_ = rowID;
    } else {
        lastInsertRowID_.reset();
    }
}

Statement Connection::prepare(std::string_view sql) {
    std::string key(sql);
    auto found = cache_.find(key);
    if (found != cache_.end() && !found->second.inUse) {
        return Statement(*this, found->second.statement, &found->second.inUse);
    }
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    bool cache = found == cache_.end();
    int rc = sqlite3_prepare_v3(connection_, sql.data(), static_cast<int>(sql.size()),
                                cache ? SQLITE_PREPARE_PERSISTENT : 0, &statement, &tail);
    if (rc != SQLITE_OK) fail(rc, sql);
    if (!statement) throw DatabaseError(SQLITE_MISUSE, "the statement text holds no statement", key);
    std::string_view rest(tail, static_cast<size_t>(sql.data() + sql.size() - tail));
    if (!isBlank(rest)) {
        // Only comments may follow; a second statement would silently not run.
        sqlite3_stmt* second = nullptr;
        int secondRC = sqlite3_prepare_v2(connection_, rest.data(), static_cast<int>(rest.size()), &second, nullptr);
        bool another = secondRC != SQLITE_OK || second != nullptr;
        sqlite3_finalize(second);
        if (another) {
            sqlite3_finalize(statement);
            throw DatabaseError(SQLITE_MISUSE, "the statement text holds more than one statement", key);
        }
    }
    if (cache) {
        if (cache_.size() >= maximumCachedStatements) dropIdleCachedStatements();
        auto [entry, inserted] = cache_.emplace(std::move(key), CachedStatement{statement, false});
        return Statement(*this, statement, &entry->second.inUse);
    }
    return Statement(*this, statement, nullptr);
}

void Connection::dropIdleCachedStatements() {
    for (auto it = cache_.begin(); it != cache_.end();) {
        if (it->second.inUse) {
            ++it;
        } else {
            sqlite3_finalize(it->second.statement);
            it = cache_.erase(it);
        }
    }
}

void Connection::execute(std::string_view sql, const DatabaseArguments& arguments) {
    Statement statement = prepare(sql);
    statement.bind(arguments);
    while (statement.step()) {
    }
}

std::optional<int64_t> Connection::insert(std::string_view sql, const DatabaseArguments& arguments) {
    execute(sql, arguments);
    return lastInsertRowID_;
}

std::vector<Row> Connection::rows(std::string_view sql, const DatabaseArguments& arguments) {
    Statement statement = prepare(sql);
    statement.bind(arguments);
    std::vector<Row> result;
    while (statement.step()) result.push_back(statement.row());
    return result;
}

std::optional<Row> Connection::row(std::string_view sql, const DatabaseArguments& arguments) {
    Statement statement = prepare(sql);
    statement.bind(arguments);
    if (!statement.step()) return std::nullopt;
    Row first = statement.row();
    // Finish a writing statement (INSERT … RETURNING) so that its changes are counted.
    if (statement.isWrite()) {
        while (statement.step()) {
        }
    }
    return first;
}

Cursor Connection::cursor(std::string_view sql, DatabaseArguments arguments) {
    return Cursor(prepare(sql), std::move(arguments));
}

void Connection::forEach(std::string_view sql, const DatabaseArguments& arguments,
                         const std::function<void(const Row&)>& body) {
    Statement statement = prepare(sql);
    statement.bind(arguments);
    while (statement.step()) body(statement.row());
}

void Connection::executeScript(std::string_view sql) {
    std::string text(sql);
    char* message = nullptr;
    int rc = sqlite3_exec(connection_, text.c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        std::string reason = message ? message : sqlite3_errstr(rc);
        sqlite3_free(message);
        int code = sqlite3_extended_errcode(connection_);
        if (damagesTheConnection(code) || damagesTheConnection(rc)) damaged_ = true;
        throw DatabaseError(code, std::move(reason), std::move(text));
    }
}

bool Connection::tableExists(std::string_view name) {
    return value<int64_t>("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?",
                          {std::string(name)})
               .value_or(0) > 0;
}

bool Connection::isInTransaction() const { return sqlite3_get_autocommit(connection_) == 0; }

bool Connection::isReadOnly() const { return sqlite3_db_readonly(connection_, "main") == 1; }

void Connection::rollbackQuietly() noexcept {
    if (!isInTransaction()) return;
    try {
        execute("ROLLBACK");
    } catch (...) {
    }
}

}  // namespace morrowlake
