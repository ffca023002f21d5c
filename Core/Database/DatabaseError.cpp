#include "Core/Database/DatabaseError.hpp"

#include <sqlite3.h>

namespace morrowlake {
namespace {

std::string shown(int extendedCode, const std::string& message) {
    const std::optional<std::string> sentence = DatabaseError::sentence(extendedCode);
    if (!sentence) return message;
    return *sentence + " (" + message + ")";
}

}  // namespace

DatabaseError::DatabaseError(int extendedCode, std::string message, std::string sql)
    : MorrowlakeError(shown(extendedCode, message)),
      extendedCode_(extendedCode),
      message_(std::move(message)),
      sql_(std::move(sql)) {}

std::optional<std::string> DatabaseError::sentence(int code) {
    switch (code & 0xff) {
    case SQLITE_FULL:
        return "The disk is full, so Morrowlake could not save to its database. What it recorded before is kept; "
               "free some space on the disk and try again.";
    case SQLITE_CORRUPT:
        return "Morrowlake’s database file is damaged, so part of your history cannot be read and trying again "
               "will not help. Quit Morrowlake and move the file out of its data folder (keep it, in case it can be "
               "repaired); Morrowlake then starts a new one.";
    case SQLITE_NOTADB:
        return "Morrowlake’s database file cannot be read: it is damaged, or it was encrypted with a key this "
               "computer no longer holds.";
    case SQLITE_READONLY:
        return "Morrowlake could not write to its database because the file or its data folder is read-only. "
               "Make the data folder writable and try again.";
    case SQLITE_CANTOPEN:
        return "Morrowlake could not open its database file. Check that its data folder exists and that you may "
               "write to it, then try again.";
    case SQLITE_IOERR:
        return "Morrowlake could not read or write its database file because of a disk error. Your history may be "
               "incomplete until the disk is checked; then try again.";
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return "Morrowlake’s database is busy with another program. Try again in a moment.";
    case SQLITE_NOMEM:
        return "Morrowlake ran out of memory while using its database. Close some programs and try again.";
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return "Morrowlake is not allowed to open its database file. Check the data folder’s permissions and try "
               "again.";
    default: return std::nullopt;
    }
}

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
