#include "Core/Database/Statement.hpp"

#include <sqlite3.h>

#include "Core/Database/Connection.hpp"
#include "Core/Database/DatabaseError.hpp"

namespace morrowlake {

Statement::Statement(Connection& connection, sqlite3_stmt* statement, bool* inUse)
    : connection_(&connection), statement_(statement), inUse_(inUse), isWrite_(!sqlite3_stmt_readonly(statement)) {
    if (inUse_) *inUse_ = true;
}

Statement::Statement(Statement&& other) noexcept
    : connection_(other.connection_),
      statement_(other.statement_),
      inUse_(other.inUse_),
      started_(other.started_),
      isWrite_(other.isWrite_),
      totalChangesBefore_(other.totalChangesBefore_),
      columnNames_(std::move(other.columnNames_)) {
    other.statement_ = nullptr;
}

Statement::~Statement() {
    if (!statement_) return;
    if (inUse_) {
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
        *inUse_ = false;
    } else {
        sqlite3_finalize(statement_);
    }
}

std::string Statement::sql() const {
    const char* text = sqlite3_sql(statement_);
    return text ? text : "";
}

void Statement::bind(const DatabaseArguments& arguments) {
    int expected = sqlite3_bind_parameter_count(statement_);
    if (expected != static_cast<int>(arguments.size())) {
        throw DatabaseError(SQLITE_RANGE,
                            "the statement takes " + std::to_string(expected) + " arguments but was given " +
                                std::to_string(arguments.size()),
                            sql());
    }
    for (int i = 0; i < expected; ++i) {
        const DatabaseValue& value = arguments[static_cast<size_t>(i)];
        int rc;
        if (auto integer = value.integerIf()) {
            rc = sqlite3_bind_int64(statement_, i + 1, *integer);
        } else if (auto real = value.realIf()) {
            rc = sqlite3_bind_double(statement_, i + 1, *real);
        } else if (auto text = value.textIf()) {
            rc = sqlite3_bind_text64(statement_, i + 1, text->data(), text->size(), SQLITE_STATIC, SQLITE_UTF8);
        } else if (auto blob = value.blobIf()) {
            // An empty vector may have no buffer, which the engine would bind as NULL.
            rc = blob->empty() ? sqlite3_bind_zeroblob(statement_, i + 1, 0)
                               : sqlite3_bind_blob64(statement_, i + 1, blob->data(), blob->size(), SQLITE_STATIC);
        } else {
            rc = sqlite3_bind_null(statement_, i + 1);
        }
        if (rc != SQLITE_OK) connection_->fail(rc, sql());
    }
}

bool Statement::step() {
    sqlite3* db = connection_->handle();
    if (!started_) {
        started_ = true;
        if (isWrite_) {
            // Cleared so that an insert a trigger drops cannot report the previous row's id.
            sqlite3_set_last_insert_rowid(db, 0);
            totalChangesBefore_ = sqlite3_total_changes64(db);
        }
    }
    int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) {
        if (isWrite_) {
            bool changedAnything = sqlite3_total_changes64(db) != totalChangesBefore_;
            connection_->recordWrite(changedAnything ? sqlite3_changes64(db) : 0, sqlite3_last_insert_rowid(db));
        }
        return false;
    }
    connection_->fail(rc, sql());
}

const std::shared_ptr<const std::vector<std::string>>& Statement::columnNames() {
    if (!columnNames_) {
        int count = sqlite3_column_count(statement_);
        auto names = std::make_shared<std::vector<std::string>>();
        names->reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            const char* name = sqlite3_column_name(statement_, i);
            names->emplace_back(name ? name : "");
        }
        columnNames_ = std::move(names);
    }
    return columnNames_;
}

Row Statement::row() {
    const auto& names = columnNames();
    std::vector<DatabaseValue> values;
    values.reserve(names->size());
    for (int i = 0; i < static_cast<int>(names->size()); ++i) {
        switch (sqlite3_column_type(statement_, i)) {
            case SQLITE_INTEGER:
                values.emplace_back(static_cast<int64_t>(sqlite3_column_int64(statement_, i)));
                break;
            case SQLITE_FLOAT:
                values.emplace_back(sqlite3_column_double(statement_, i));
                break;
            case SQLITE_TEXT: {
                const char* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, i));
                values.emplace_back(std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(statement_, i))));
                break;
            }
            case SQLITE_BLOB: {
                const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(statement_, i));
                size_t size = static_cast<size_t>(sqlite3_column_bytes(statement_, i));
                values.emplace_back(bytes ? DatabaseBlob(bytes, bytes + size) : DatabaseBlob());
                break;
            }
            default:
                values.emplace_back();
        }
    }
    return Row(names, std::move(values));
}

}  // namespace morrowlake
