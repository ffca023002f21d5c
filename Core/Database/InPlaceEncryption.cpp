#include "Core/Database/InPlaceEncryption.hpp"

#include <sqlite3.h>

#include <cerrno>
#include <optional>
#include <system_error>

#include "Core/Database/Connection.hpp"
#include "Core/Database/DatabaseError.hpp"
#include "Core/Database/EncryptedExport.hpp"
#include "Core/Foundation/FileError.hpp"
#include "Core/Foundation/Log.hpp"

namespace morrowlake {

namespace {

void removeCompanion(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::remove(path, error);
    if (error) throw FileError::fromErrno(path, error.value(), "Could not remove");
}

}  // namespace

void InPlaceEncryption::encrypt(const std::filesystem::path& databaseURL, const DatabaseKey& key) {
    std::optional<LockedTemporary> temporary;
    {
        auto plaintext = Connection::open(databaseURL, std::nullopt, Connection::Access::readWrite);
        plaintext->verifyReadable();
        if (plaintext->value<std::string>("PRAGMA journal_mode").value_or("") == "wal") {
            std::optional<Row> result = plaintext->row("PRAGMA wal_checkpoint(TRUNCATE)");
            if (result && result->get<int64_t>(0) != 0) {
                throw DatabaseError(SQLITE_BUSY, "the plaintext database is in use and could not be checkpointed");
            }
        }
        temporary.emplace(EncryptedExport::toTemporaryFile(*plaintext, key, databaseURL));
    }
    try {
        // The export must open with the key before the plaintext goes.
        auto check = Connection::open(temporary->path(), key, Connection::Access::readOnly);
        check->verifyReadable();
        check.reset();
        removeCompanion(databaseURL.string() + "-wal");
        removeCompanion(databaseURL.string() + "-shm");
        EncryptedExport::replace(std::move(*temporary), databaseURL);
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove(temporary->path(), ignored);
        throw;
    }
    Log::database().notice("Encrypted the plaintext database in place");
}

}  // namespace morrowlake
