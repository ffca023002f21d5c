#include "Core/Database/DatabaseKeyring.hpp"

#include <stdio.h>
#include <time.h>

#include <cerrno>
#include <system_error>

#include "Core/Database/Connection.hpp"
#include "Core/Database/DatabaseError.hpp"
#include "Core/Database/DatabaseFileState.hpp"
#include "Core/Foundation/FileError.hpp"
#include "Core/Foundation/Log.hpp"

namespace morrowlake {

namespace {

// True when the key opens the file; false only for "not a database". Other errors throw.
bool opens(const std::filesystem::path& databaseURL, const DatabaseKey& key) {
    try {
        auto connection = Connection::open(databaseURL, key, Connection::Access::readOnly);
        connection->verifyReadable();
        return true;
    } catch (const DatabaseError& error) {
        if (error.isNotADatabase()) return false;
        throw;
    }
}

bool pathExists(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found;
}

std::filesystem::path setAside(const std::filesystem::path& databaseURL, Instant now) {
    std::filesystem::path target = DatabaseKeyring::setAsideURL(databaseURL, now);
    if (::rename(databaseURL.c_str(), target.c_str()) != 0) {
        throw FileError::fromErrno(databaseURL, errno, "Could not set aside");
    }
    for (const char* suffix : {"-wal", "-shm"}) {
        std::filesystem::path from(databaseURL.string() + suffix);
        std::filesystem::path to(target.string() + suffix);
        if (::rename(from.c_str(), to.c_str()) != 0 && errno != ENOENT) {
            throw FileError::fromErrno(from, errno, "Could not set aside");
        }
    }
    // A damaged first page reads to the engine exactly as a wrong key does, so the notice names both.
    Log::database().notice("Set aside a database that could not be opened with the stored key or whose first page "
                           "is damaged; it is kept beside it as %{public}s",
                           {target.filename().string()});
    return target;
}

}  // namespace

std::filesystem::path DatabaseKeyring::setAsideURL(const std::filesystem::path& databaseURL, Instant now) {
    time_t seconds = static_cast<time_t>(unixSeconds(now));
    struct tm parts {};
    gmtime_r(&seconds, &parts);
    char stamp[32];
    snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
             parts.tm_hour, parts.tm_min, parts.tm_sec);
    std::filesystem::path folder = databaseURL.parent_path();
    std::string stem = databaseURL.stem().string() + "-set-aside-" + stamp;
    std::string extension = databaseURL.extension().string();
    std::filesystem::path candidate = folder / (stem + extension);
    for (int n = 2; pathExists(candidate) || pathExists(candidate.string() + "-wal"); ++n) {
        candidate = folder / (stem + "-" + std::to_string(n) + extension);
    }
    return candidate;
}

DatabaseKeyring::Prepared DatabaseKeyring::prepare(const std::filesystem::path& databaseURL,
                                                   DatabaseKeyStoring& store, Instant now) {
    bool encrypted = DatabaseFileState::of(databaseURL) == DatabaseFileState::encrypted;
    if (std::optional<DatabaseKey> stored = store.load()) {
        if (encrypted && !opens(databaseURL, *stored)) return {*stored, setAside(databaseURL, now)};
        return {*stored, std::nullopt};
    }
    DatabaseKey key = DatabaseKey::random();
    // No key can open a file nobody holds a key for, but it is moved only once the engine
    // says so: a passing I/O error must not cost the file.
    bool mustSetAside = encrypted && !opens(databaseURL, key);
    store.save(key);
    if (mustSetAside) return {key, setAside(databaseURL, now)};
    return {key, std::nullopt};
}

}  // namespace morrowlake
