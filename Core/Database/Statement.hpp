#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Core/Database/DatabaseValue.hpp"
#include "Core/Database/Row.hpp"

struct sqlite3_stmt;

namespace morrowlake {

class Connection;

// One prepared statement checked out of its connection's cache (or prepared for this use
// alone when the cached one is busy). Reset on release; callers use Connection's API.
class Statement {
public:
    // `inUse`: the cache's flag for a cached statement, set while this holds it; null when
    // the statement is this object's alone (finalized on release).
    Statement(Connection& connection, sqlite3_stmt* statement, bool* inUse);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&&) = delete;
    Statement(const Statement&) = delete;

    // The arguments must outlive the stepping: they are bound without a copy.
    void bind(const DatabaseArguments& arguments);
    // True for a row, false when done. Throws DatabaseError.
    bool step();
    Row row();
    const std::shared_ptr<const std::vector<std::string>>& columnNames();
    std::string sql() const;
    bool isWrite() const { return isWrite_; }

private:
    Connection* connection_;
    sqlite3_stmt* statement_;
    bool* inUse_;
    bool started_ = false;
    bool isWrite_ = false;
    int64_t totalChangesBefore_ = 0;
    std::shared_ptr<const std::vector<std::string>> columnNames_;
};

}  // namespace morrowlake
