#pragma once

#include <filesystem>

#include "Core/Encryption/DatabaseKey.hpp"
#include "Core/Foundation/LockedTemporary.hpp"

namespace morrowlake {

class Connection;

// Copies a connection's main database into a new encrypted file (sqlcipher_export), never
// through a plaintext file: a temporary created 0600 beside the target, then renamed.
// The temporary ("<target>.export-XXXXXX", and the engine's "-journal" of it) stays locked
// until it is renamed or removed, so one a killed process left is removed at the next export
// to the same target (and when Database opens it).
struct EncryptedExport {
    // Removes the stale temporaries of earlier exports to `target`, then exports into a fresh
    // temporary beside it (synced to disk, auto-vacuum incremental), held until it is renamed.
    // The connection must be outside a transaction. Throws DatabaseError or FileError; leaves
    // no temporary behind on failure.
    static LockedTemporary toTemporaryFile(Connection& source, const DatabaseKey& key,
                                           const std::filesystem::path& target);
    // Renames the temporary over the target, syncs the folder and lets the lock go. Throws FileError.
    static void replace(LockedTemporary temporary, const std::filesystem::path& target);
    // Both: the encrypted copy lands at `target` whole or not at all.
    static void write(Connection& source, const DatabaseKey& key, const std::filesystem::path& target);
};

}  // namespace morrowlake
