#include "Core/Database/EncryptedExport.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "Core/Database/Connection.hpp"
#include "Core/Database/DatabaseError.hpp"
#include "Core/Foundation/FileError.hpp"

namespace morrowlake {

namespace {

constexpr const char* exportSchema = "morrowlake_export";

void syncFile(const std::filesystem::path& path, int flags) {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) throw FileError::fromErrno(path, errno, "Could not open");
    int rc = ::fsync(fd);
    int error = errno;
    ::close(fd);
    if (rc != 0) throw FileError::fromErrno(path, error, "Could not write");
}

void removeQuietly(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

}  // namespace

LockedTemporary EncryptedExport::toTemporaryFile(Connection& source, const DatabaseKey& key,
                                                 const std::filesystem::path& target) {
    LockedTemporary::removeStale(target, LockedTemporary::Shape::encryptedExport);
    LockedTemporary held = LockedTemporary::create(target.string() + ".export-XXXXXX", target,
                                                   "Could not create a temporary file beside");  // 0600
    ::fchmod(held.fd(), 0600);
    held.closeFile();  // the engine writes it through its own descriptor; the lock stays
    const std::filesystem::path& temporary = held.path();

    bool attached = false;
    std::string keyText = key.sqlLiteral();
    try {
        source.execute(std::string("ATTACH DATABASE ? AS ") + exportSchema + " KEY ?", {temporary.string(), keyText});
        attached = true;
        explicit_bzero(keyText.data(), keyText.size());
        source.execute(std::string("PRAGMA ") + exportSchema + ".auto_vacuum = INCREMENTAL");
        source.execute(std::string("SELECT sqlcipher_export('") + exportSchema + "')");
        source.execute(std::string("DETACH DATABASE ") + exportSchema);
        attached = false;
        syncFile(temporary, O_RDONLY);
    } catch (...) {
        explicit_bzero(keyText.data(), keyText.size());
        if (attached) {
            try {
                source.execute(std::string("DETACH DATABASE ") + exportSchema);
            } catch (...) {
            }
        }
        removeQuietly(temporary);
        removeQuietly(temporary.string() + "-journal");
        throw;
    }
    return held;
}

void EncryptedExport::replace(LockedTemporary temporary, const std::filesystem::path& target) {
    if (::rename(temporary.path().c_str(), target.c_str()) != 0) {
        int error = errno;
        removeQuietly(temporary.path());
        throw FileError::fromErrno(target, error, "Could not replace");
    }
    std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
    syncFile(folder, O_RDONLY | O_DIRECTORY);
}

void EncryptedExport::write(Connection& source, const DatabaseKey& key, const std::filesystem::path& target) {
    replace(toTemporaryFile(source, key, target), target);
}

}  // namespace morrowlake
