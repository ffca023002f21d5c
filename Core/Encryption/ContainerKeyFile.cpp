#include "Core/Encryption/ContainerKeyFile.hpp"

#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "Core/Encryption/DatabaseKeyError.hpp"
#include "Core/Foundation/AppPaths.hpp"
#include "Core/Foundation/AtomicFile.hpp"
#include "Core/Foundation/FileError.hpp"
#include "Core/Foundation/FilePermissions.hpp"

namespace morrowlake {
namespace {

// A key file is 64 hex digits and perhaps a line break; anything much longer is not a key.
constexpr size_t maximumFileSize = 4096;

bool readSmallFile(const std::filesystem::path& path, std::string& contents) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[maximumFileSize + 1];
    size_t total = 0;
    bool ok = true;
    while (total < sizeof buffer) {
        ssize_t n = ::read(fd, buffer + total, sizeof buffer - total);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        total += static_cast<size_t>(n);
    }
    ::close(fd);
    if (ok && total <= maximumFileSize) contents.assign(buffer, total);
    explicit_bzero(buffer, sizeof buffer);
    return ok && total <= maximumFileSize;
}

}  // namespace

ContainerKeyFile::ContainerKeyFile(std::filesystem::path container) : container_(std::move(container)) {}

ContainerKeyFile ContainerKeyFile::chosen(std::filesystem::path container) {
    ContainerKeyFile file(std::move(container));
    file.allowsRealContainer_ = true;
    return file;
}

bool ContainerKeyFile::exists(const std::filesystem::path& container) {
    struct stat st {};
    return ::lstat((container / fileName).c_str(), &st) == 0;
}

void ContainerKeyFile::refuseRealContainer() const {
    if (!allowsRealContainer_ && AppPaths::isInsideRealContainer(container_)) throw DatabaseKeyError::keyFileInRealContainer();
}

std::optional<DatabaseKey> ContainerKeyFile::load() {
    refuseRealContainer();
    const std::filesystem::path path = url();
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return std::nullopt;
        throw DatabaseKeyError::unreadableKeyFile(path);
    }
    FilePermissions::restrict(path);
    std::string text;
    if (!readSmallFile(path, text)) throw DatabaseKeyError::unreadableKeyFile(path);
    std::optional<DatabaseKey> key = DatabaseKey::fromHex(text);
    explicit_bzero(text.data(), text.size());
    if (!key) throw DatabaseKeyError::unreadableKeyFile(path);
    return key;
}

void ContainerKeyFile::save(const DatabaseKey& key) {
    refuseRealContainer();
    const std::filesystem::path path = url();
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) throw DatabaseKeyError::alreadyExists();
    std::string text = key.hex();
    try {
        AtomicFile::write(path, text, FilePermissions::fileMode);
    } catch (...) {
        explicit_bzero(text.data(), text.size());
        throw;
    }
    explicit_bzero(text.data(), text.size());
}

void ContainerKeyFile::deleteKey() {
    refuseRealContainer();
    const std::filesystem::path path = url();
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        throw FileError::fromErrno(path, errno, "Could not remove the database key file");
    }
}

}  // namespace morrowlake
