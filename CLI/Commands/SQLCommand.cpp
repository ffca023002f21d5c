#include "CLI/Commands/SQLCommand.hpp"

#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <ostream>

#include "CLI/CLIDatabase.hpp"
#include "CLI/CLIEntry.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Database/DatabaseError.hpp"
#include "Core/Foundation/UnicodeTrim.hpp"

namespace morrowlake {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// ATTACH would reach a database past the "--db" check and the live-folder refusal.
int denyAttach(void*, int action, const char*, const char*, const char*, const char*) {
    return action == SQLITE_ATTACH ? SQLITE_DENY : SQLITE_OK;
}

class AttachGuard {
public:
    explicit AttachGuard(sqlite3* handle) : handle_(handle) { sqlite3_set_authorizer(handle_, denyAttach, nullptr); }
    ~AttachGuard() { sqlite3_set_authorizer(handle_, nullptr, nullptr); }
    AttachGuard(const AttachGuard&) = delete;
    AttachGuard& operator=(const AttachGuard&) = delete;

private:
    sqlite3* handle_;
};

DatabaseValue columnValue(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
        case SQLITE_INTEGER: return DatabaseValue(static_cast<int64_t>(sqlite3_column_int64(statement, column)));
        case SQLITE_FLOAT: return DatabaseValue(sqlite3_column_double(statement, column));
        case SQLITE_TEXT: {
            const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
            int size = sqlite3_column_bytes(statement, column);
            return DatabaseValue(std::string(bytes ? bytes : "", static_cast<size_t>(size)));
        }
        case SQLITE_BLOB: {
            const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(statement, column));
            int size = sqlite3_column_bytes(statement, column);
            return DatabaseValue(bytes ? DatabaseBlob(bytes, bytes + size) : DatabaseBlob{});
        }
        default: return DatabaseValue();
    }
}

// Every statement of the text in order, each row as one line.
void runStatements(sqlite3* handle, const std::string& sql, std::ostream& out) {
    AttachGuard guard(handle);
    const char* cursor = sql.data();
    const char* end = sql.data() + sql.size();
    while (cursor < end) {
        sqlite3_stmt* raw = nullptr;
        const char* tail = nullptr;
        int rc = sqlite3_prepare_v2(handle, cursor, static_cast<int>(end - cursor), &raw, &tail);
        if (rc != SQLITE_OK) throw DatabaseError::fromConnection(handle, rc, sql);
        cursor = tail;
        if (!raw) continue;  // white space or a comment
        std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw, sqlite3_finalize);
        while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
            std::string line;
            int columns = sqlite3_column_count(raw);
            for (int column = 0; column < columns; ++column) {
                if (column > 0) line += '|';
                line += SQLCommand::text(columnValue(raw, column));
            }
            out << line << '\n';
        }
        if (rc != SQLITE_DONE) throw DatabaseError::fromConnection(handle, rc, sql);
    }
}

}  // namespace

SQLCommand::SQLCommand(const CLIDatabase& database, std::ostream& out) : database_(database), out_(out) {}

bool SQLCommand::isReadOnly(std::string_view sql) {
    std::string trimmed = UnicodeTrim::trimmingWhitespaceAndNewlines(sql);
    std::string word;
    for (char c : trimmed) {
        if (isSpace(c)) break;
        word += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return word == "SELECT" || word == "WITH" || word == "VALUES" || word == "EXPLAIN";
}

std::string SQLCommand::realText(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    // The fewest significant digits that read back to the same number.
    char buffer[48];
    for (int digits = 1; digits <= 17; ++digits) {
        snprintf(buffer, sizeof buffer, "%.*e", digits - 1, value);
        if (std::strtod(buffer, nullptr) == value) break;
    }
    std::string scientific(buffer);
    bool negative = scientific[0] == '-';
    size_t e = scientific.find('e');
    int exponent = std::atoi(scientific.c_str() + e + 1);
    std::string mantissa;
    for (size_t i = negative ? 1 : 0; i < e; ++i) {
        if (scientific[i] != '.') mantissa += scientific[i];
    }
    while (mantissa.size() > 1 && mantissa.back() == '0') mantissa.pop_back();

    std::string text = negative ? "-" : "";
    if (exponent >= 16 || exponent < -4) {
        // Very large and very small numbers in exponent form: 1e+16, 1.5e-05.
        text += mantissa.substr(0, 1);
        if (mantissa.size() > 1) text += "." + mantissa.substr(1);
        char tail[16];
        snprintf(tail, sizeof tail, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        return text + tail;
    }
    if (exponent < 0) return text + "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + mantissa;
    size_t whole = static_cast<size_t>(exponent) + 1;
    if (mantissa.size() <= whole) return text + mantissa + std::string(whole - mantissa.size(), '0') + ".0";
    return text + mantissa.substr(0, whole) + "." + mantissa.substr(whole);
}

std::string SQLCommand::text(const DatabaseValue& value) {
    if (const int64_t* integer = value.integerIf()) return std::to_string(*integer);
    if (const double* real = value.realIf()) return realText(*real);
    if (const std::string* string = value.textIf()) return *string;
    if (const DatabaseBlob* blob = value.blobIf()) {
        static const char digits[] = "0123456789abcdef";
        std::string hex;
        hex.reserve(blob->size() * 2);
        for (uint8_t byte : *blob) {
            hex += digits[byte >> 4];
            hex += digits[byte & 0x0f];
        }
        return hex;
    }
    return "";
}

void SQLCommand::run(const std::filesystem::path& databaseURL, const std::string& sql) const {
    const std::string statement = UnicodeTrim::trimmingWhitespaceAndNewlines(sql);
    if (isReadOnly(statement)) {
        std::optional<DatabaseKey> key = database_.key(databaseURL, CLIDatabase::Purpose::debugRead, commandName);
        std::shared_ptr<Database> database = CLIDatabase::openReadOnly(databaseURL, key);
        database->read([&](Connection& connection) { runStatements(connection.handle(), statement, out_); });
        out_.flush();
        return;
    }
    std::shared_ptr<Database> database = database_.openForWriting(databaseURL, commandName);
    // No transaction of our own: each statement commits by itself unless the text begins one.
    // Rows a statement returns here (a PRAGMA, a RETURNING) are printed as well.
    database->writeWithoutTransaction(
        [&](Connection& connection) { runStatements(connection.handle(), statement, out_); });
    out_.flush();
}

int SQLCommand::dispatch(CLIEntry& entry) {
    const CLIOptions& options = entry.options();
    const std::string sql = options.arguments.empty() ? std::string() : options.arguments.front();
    // A text of white space alone would still make a key file and a schema: it counts as missing.
    if (UnicodeTrim::trimmingWhitespaceAndNewlines(sql).empty() || !options.databaseURL) entry.fail(CLIEntry::sqlUsage);
    try {
        SQLCommand(entry.database(), entry.out()).run(*options.databaseURL, sql);
    } catch (...) {
        entry.fail(describe(std::current_exception()));
    }
    return static_cast<int>(CLIStatus::success);
}

}  // namespace morrowlake
