#pragma once

#include <filesystem>

namespace morrowlake {

// What a database file is, from its first 16 bytes alone.
struct DatabaseFileState {
    enum Value { missing, plaintext, encrypted };

    // missing: cannot be opened or is empty; plaintext: "SQLite format 3" and a zero byte;
    // encrypted: anything else. Never throws.
    static Value of(const std::filesystem::path& file);
};

}  // namespace morrowlake
