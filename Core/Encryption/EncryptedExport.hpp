#pragma once

#include <filesystem>

#include "Core/Encryption/DatabaseKey.hpp"

namespace morrowlake {

class Connection;

// Copies a connection's main database into a new encrypted file (sqlcipher_export), never
// through a plaintext file: a temporary created 0600 beside the target, then renamed.
struct EncryptedExport {
    // Exports into a fresh temporary file beside `target` (synced to disk, auto-vacuum
    // incremental) and returns its path. The connection must be outside a transaction.
    // Throws DatabaseError or FileError; leaves no temporary behind on failure.
    static std::filesystem::path toTemporaryFile(Connection& source, const DatabaseKey& key,
                                                 const std::filesystem::path& target);
    // Renames the temporary over the target and syncs the folder. Throws FileError.
    static void replace(const std::filesystem::path& temporary, const std::filesystem::path& target);
    // Both: the encrypted copy lands at `target` whole or not at all.
    static void write(Connection& source, const DatabaseKey& key, const std::filesystem::path& target);
};

}  // namespace morrowlake
