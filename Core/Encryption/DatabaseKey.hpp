#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;

namespace morrowlake {

// A raw 32-byte SQLCipher key, always given to the engine as x'<64 hex>'.
struct DatabaseKey {
    std::array<uint8_t, 32> bytes{};

    static DatabaseKey random();
    static std::optional<DatabaseKey> fromHex(std::string_view hex);
    std::string hex() const;         // 64 lowercase hex digits
    std::string sqlLiteral() const;  // "x'<hex>'"
    // The first statement on every connection. Throws MorrowlakeError on failure.
    void use(sqlite3* connection) const;

    bool operator==(const DatabaseKey&) const = default;
};

}  // namespace morrowlake
