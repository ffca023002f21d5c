#include "Core/Encryption/DatabaseKey.hpp"

#include <sqlite3.h>
#include <string.h>

#include "Core/Foundation/MorrowlakeError.hpp"
#include "Core/Foundation/SecureRandom.hpp"

namespace morrowlake {
namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

DatabaseKey DatabaseKey::random() {
    DatabaseKey key;
    SecureRandom::fill(key.bytes);
    return key;
}

std::optional<DatabaseKey> DatabaseKey::fromHex(std::string_view hex) {
    while (!hex.empty() && isSpace(hex.front())) hex.remove_prefix(1);
    while (!hex.empty() && isSpace(hex.back())) hex.remove_suffix(1);
    DatabaseKey key;
    if (hex.size() != key.bytes.size() * 2) return std::nullopt;
    for (size_t i = 0; i < key.bytes.size(); ++i) {
        int high = hexValue(hex[2 * i]);
        int low = hexValue(hex[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        key.bytes[i] = static_cast<uint8_t>(high << 4 | low);
    }
    return key;
}

std::string DatabaseKey::hex() const {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (uint8_t byte : bytes) {
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0x0f]);
    }
    return text;
}

std::string DatabaseKey::sqlLiteral() const { return "x'" + hex() + "'"; }

void DatabaseKey::use(sqlite3* connection) const {
    std::string statement = "PRAGMA key = \"" + sqlLiteral() + "\";";
    char* message = nullptr;
    int rc = sqlite3_exec(connection, statement.c_str(), nullptr, nullptr, &message);
    // The statement holds the key; don't leave it in freed memory.
    explicit_bzero(statement.data(), statement.size());
    if (rc != SQLITE_OK) {
        std::string reason = message ? message : sqlite3_errstr(rc);
        sqlite3_free(message);
        throw MorrowlakeError("The database key could not be applied: " + reason);
    }
}

}  // namespace morrowlake
