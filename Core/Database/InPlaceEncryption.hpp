#pragma once

#include <filesystem>

#include "Core/Encryption/DatabaseKey.hpp"

namespace morrowlake {

// Turns a plaintext database file into an encrypted one under the same name: checkpoint,
// export to a 0600 temporary beside it, remove the plaintext -wal and -shm (never replayed
// into the new file), rename. Throws DatabaseError or FileError; on failure the plaintext
// file is left as it was.
struct InPlaceEncryption {
    static void encrypt(const std::filesystem::path& databaseURL, const DatabaseKey& key);
};

}  // namespace morrowlake
