#include "Core/Database/DatabaseKeyring.hpp"

#include <stdio.h>
#include <time.h>

#include <cerrno>
#include <fstream>
#include <string>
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

constexpr std::uintmax_t pageBytes = 4096;  // the engine's default, which every file here uses
constexpr std::uintmax_t pagesTried = 16;

// A file the key does not open is damaged rather than someone else's when the key's checksums
// still fit its other pages: a wrong key fits none. Page 1 cannot be read without them, so the
// first pages are tried behind a fresh page 1 made with the same key and the file's own salt
// (its first 16 bytes), in a file beside it that is removed at once. Any failure to tell counts
// as a key problem, which is what the engine's own answer says.
bool keyFitsOtherPages(const std::filesystem::path& databaseURL, const DatabaseKey& key) {
    const std::filesystem::path probe = databaseURL.parent_path() / (databaseURL.stem().string() + "-key-probe.sqlite");
    auto removeProbe = [&] {
        std::error_code ignored;
        for (const char* suffix : {"", "-journal", "-wal", "-shm"}) std::filesystem::remove(probe.string() + suffix, ignored);
    };
    removeProbe();
    bool fits = false;
    try {
        std::ifstream original(databaseURL, std::ios::binary);
        std::string head(static_cast<size_t>(pageBytes * pagesTried), '\0');
        original.read(head.data(), static_cast<std::streamsize>(head.size()));
        head.resize(static_cast<size_t>(original.gcount()));
        const size_t pages = head.size() / pageBytes;
        if (pages >= 2) {
            static constexpr char digits[] = "0123456789abcdef";
            std::string salt;
            for (size_t i = 0; i < 16; ++i) {
                const auto byte = static_cast<unsigned char>(head[i]);
                salt += digits[byte >> 4];
                salt += digits[byte & 15];
            }
            std::string literal = key.sqlLiteral();
            literal.insert(literal.size() - 1, salt);
            {
                auto fresh = Connection::open(probe, std::nullopt, Connection::Access::readWrite);
                fresh->execute("PRAGMA key = \"" + literal + "\"");
                fresh->execute("CREATE TABLE probe (x)");
            }
            {
                std::fstream spliced(probe, std::ios::in | std::ios::out | std::ios::binary);
                spliced.seekp(static_cast<std::streamoff>(pageBytes));
                spliced.write(head.data() + pageBytes, static_cast<std::streamsize>((pages - 1) * pageBytes));
            }
            std::filesystem::resize_file(probe, pages * pageBytes);
            auto check = Connection::open(probe, key, Connection::Access::readOnly);
            fits = check->rows("PRAGMA cipher_integrity_check").size() < pages - 1;
        }
    } catch (const std::exception& error) {
        Log::database().notice("Could not tell a damaged database from a wrong key: %{public}s", {error.what()});
    }
    removeProbe();
    return fits;
}

bool pathExists(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found;
}

std::filesystem::path setAside(const std::filesystem::path& databaseURL, Instant now, bool damaged) {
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
    if (damaged) {
        Log::database().notice("Set aside a database the stored key does not open (its first page is damaged, or the "
                               "key is not the one it was made with); it is kept beside it as %{public}s",
                               {target.filename().string()});
    } else {
        Log::database().notice("Set aside a database whose key is no longer stored; it is kept beside it as %{public}s",
                               {target.filename().string()});
    }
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
        if (encrypted && !opens(databaseURL, *stored)) {
            const bool damaged = keyFitsOtherPages(databaseURL, *stored);
            return {*stored, setAside(databaseURL, now, damaged), damaged};
        }
        return {*stored, std::nullopt, false};
    }
    DatabaseKey key = DatabaseKey::random();
    // No key can open a file nobody holds a key for, but it is moved only once the engine
    // says so: a passing I/O error must not cost the file.
    bool mustSetAside = encrypted && !opens(databaseURL, key);
    store.save(key);
    if (mustSetAside) return {key, setAside(databaseURL, now, false), false};
    return {key, std::nullopt, false};
}

}  // namespace morrowlake
