#include "Core/Database/DatabaseError.hpp"

#include <sqlite3.h>

namespace morrowlake {

DatabaseError::DatabaseError(int extendedCode, std::string message, std::string sql)
    : MorrowlakeError(message), extendedCode_(extendedCode), message_(std::move(message)), sql_(std::move(sql)) {}

DatabaseError DatabaseError::fromConnection(sqlite3* connection, int resultCode, std::string sql) {
    int extended = connection ? sqlite3_extended_errcode(connection) : resultCode;
    // The connection's code can lag behind (e.g. after sqlite3_reset); trust the primary code we got.
    if ((extended & 0xff) != (resultCode & 0xff)) extended = resultCode;
    std::string message = connection ? sqlite3_errmsg(connection) : sqlite3_errstr(resultCode);
    if (message.empty() || message == "not an error") message = sqlite3_errstr(resultCode);
    return DatabaseError(extended, std::move(message), std::move(sql));
}

bool DatabaseError::isNotADatabase() const { return code() == SQLITE_NOTADB; }

}  // namespace morrowlake
