#pragma once

#include <optional>
#include <string>

#include "Core/Foundation/MorrowlakeError.hpp"

struct sqlite3;

namespace morrowlake {

// An error of the database engine, or of this layer's use of it. what() says in this system's
// words what happened to the history and what to do, with the engine's message after it in
// parentheses for the log and the diagnostic report; message() is the engine's alone. Codes
// that only a fault of ours can cause (a constraint, a misuse) keep the engine's message.
class DatabaseError : public MorrowlakeError {
public:
    DatabaseError(int extendedCode, std::string message, std::string sql = {});

    // The connection's current error (code and message), for the statement `sql`.
    static DatabaseError fromConnection(sqlite3* connection, int resultCode, std::string sql = {});

    int extendedCode() const { return extendedCode_; }
    int code() const { return extendedCode_ & 0xff; }  // the primary result code
    const std::string& message() const { return message_; }
    const std::string& sql() const { return sql_; }

    // The engine says the file is not a database: the key does not fit, or it is no SQLCipher file.
    bool isNotADatabase() const;

    // The sentence for a result code, none for codes without one of their own.
    static std::optional<std::string> sentence(int code);

private:
    int extendedCode_;
    std::string message_;
    std::string sql_;
};

}  // namespace morrowlake
