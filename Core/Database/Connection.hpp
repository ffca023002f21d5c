#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Core/Database/Cursor.hpp"
#include "Core/Database/DatabaseValue.hpp"
#include "Core/Database/Row.hpp"
#include "Core/Database/Statement.hpp"
#include "Core/Encryption/DatabaseKey.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace morrowlake {

// One engine connection and its statement cache. Statements take positional ("?")
// arguments; a statement text holds exactly one statement (executeScript takes several).
// Every failure throws DatabaseError with the engine's code and message unchanged.
// Not thread-safe: DatabasePool hands a connection to one closure at a time.
class Connection {
public:
    // readWriteExisting: read-write on a file that must already exist, for a process that
    // writes into another's database and must never leave an empty file behind.
    enum class Access { readWrite, readOnly, readWriteExisting };

    static constexpr int busyTimeoutMilliseconds = 5000;

    // Opens (creating only with readWrite), applies the key as the first statement, then the busy
    // time-out and secure delete. Does not read the file: see verifyReadable().
    static std::unique_ptr<Connection> open(const std::filesystem::path& path, const std::optional<DatabaseKey>& key,
                                            Access access);
    static std::unique_ptr<Connection> openInMemory();

    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The first read after keying; throws SQLITE_NOTADB when the key does not fit.
    void verifyReadable();

    void execute(std::string_view sql, const DatabaseArguments& arguments = {});
    // Runs an INSERT; the new row's id, or none when no row was written (a trigger dropped it,
    // or an upsert updated an existing row instead).
    std::optional<int64_t> insert(std::string_view sql, const DatabaseArguments& arguments = {});
    std::vector<Row> rows(std::string_view sql, const DatabaseArguments& arguments = {});
    std::optional<Row> row(std::string_view sql, const DatabaseArguments& arguments = {});
    // The first column of the first row; none when there is no row or it is NULL.
    template <class T>
    std::optional<T> value(std::string_view sql, const DatabaseArguments& arguments = {}) {
        std::optional<Row> first = row(sql, arguments);
        if (!first) return std::nullopt;
        return first->optional<T>(0);
    }
    Cursor cursor(std::string_view sql, DatabaseArguments arguments = {});
    void forEach(std::string_view sql, const DatabaseArguments& arguments, const std::function<void(const Row&)>& body);
    // Several statements without arguments (schema scripts).
    void executeScript(std::string_view sql);

    // Rows changed by the last completed write statement (0 when it changed none, also when
    // an insert trigger dropped the row).
    int64_t changes() const { return lastChanges_; }
    // The row id inserted by the last completed write statement; none when it inserted none.
    // Never the stale id the engine keeps after a dropped insert.
    std::optional<int64_t> lastInsertRowID() const { return lastInsertRowID_; }

    // Whether an error met here leaves the engine's connection unfit to serve again: a damaged
    // page (SQLITE_CORRUPT), a page the key does not decrypt (SQLITE_NOTADB) or SQLITE_NOMEM.
    // SQLCipher keeps such an error on the connection and fails every later statement with it.
    bool isDamaged() const { return damaged_; }
    static bool damagesTheConnection(int resultCode);

    bool tableExists(std::string_view name);
    bool isInTransaction() const;
    // The engine opened the main database read-only (asked to, or the file is not writable).
    bool isReadOnly() const;
    // Rolls back a transaction still open after a failure, ignoring any error of its own so the
    // first one is the one rethrown. The engine may already have rolled back (a full disk, an I/O error).
    void rollbackQuietly() noexcept;
    sqlite3* handle() const { return connection_; }

private:
    friend class Statement;
    explicit Connection(sqlite3* connection);

    // Texts built with values in them would otherwise grow the cache without end.
    static constexpr size_t maximumCachedStatements = 128;

    Statement prepare(std::string_view sql);
    void dropIdleCachedStatements();
    void recordWrite(int64_t changes, int64_t rowID);
    [[noreturn]] void fail(int resultCode, std::string_view sql);

    sqlite3* connection_;
    struct CachedStatement {
        sqlite3_stmt* statement;
        bool inUse;  // checked out by a Statement (a cursor may hold it before its first step)
    };
    std::unordered_map<std::string, CachedStatement> cache_;
    int64_t lastChanges_ = 0;
    std::optional<int64_t> lastInsertRowID_;
    bool damaged_ = false;
};

}  // namespace morrowlake
