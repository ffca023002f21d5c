#pragma once

#include <filesystem>
#include <optional>

#include "Core/Encryption/DatabaseKey.hpp"
#include "Core/Encryption/DatabaseKeyStoring.hpp"
#include "Core/Foundation/Clock.hpp"

namespace morrowlake {

// Chooses the key a database file is opened with.
struct DatabaseKeyring {
    struct Prepared {
        DatabaseKey key;
        std::optional<std::filesystem::path> setAside;  // where an unreadable database was moved
        // Why: the stored key does not open the file but fits its other pages (the file is
        // damaged); else the key is gone or is not the file's.
        bool setAsideAsDamaged = false;
    };

    // A stored key that opens the file (or a missing or plaintext file) is returned as it is.
    // An encrypted file is set aside only when, keyed and read once, the engine says it is not
    // a database (a wrong key, or a damaged first page: the engine cannot tell them apart, the
    // checksums of the other pages can);
    // with its -wal and -shm, byte for byte, under a name carrying `now`. Without a stored key
    // a random one is made and saved. Busy, locked and I/O errors are thrown as they are and
    // nothing is moved; the store's and the file system's errors are thrown too.
    static Prepared prepare(const std::filesystem::path& databaseURL, DatabaseKeyStoring& store, Instant now);

    // "morrowlake-set-aside-20240501-123000.sqlite" beside "morrowlake.sqlite" (UTC), made
    // unique with "-2", "-3", … when taken.
    static std::filesystem::path setAsideURL(const std::filesystem::path& databaseURL, Instant now);
};

}  // namespace morrowlake
