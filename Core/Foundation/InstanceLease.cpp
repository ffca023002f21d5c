#include "Core/Foundation/InstanceLease.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "Core/Foundation/FileError.hpp"
#include "Core/Foundation/FilePermissions.hpp"

namespace morrowlake {

LeaseError::LeaseError(Kind kind, std::optional<pid_t> pid, int errorNumber, const char* text)
    : MorrowlakeError(text), kind_(kind), pid_(pid), errorNumber_(errorNumber) {}

LeaseError LeaseError::alreadyRunning(std::optional<pid_t> pid) {
    return LeaseError(Kind::alreadyRunning, pid, 0, "Morrowlake is already running for this data folder.");
}

LeaseError LeaseError::unavailable(int errorNumber) {
    // Said for what the person can do about it; the system's words and number stay after it.
    std::string text;
    switch (errorNumber) {
    case EROFS:
        text = "Morrowlake cannot keep your history in its data folder: the folder is on a read-only disk. Choose a "
               "writable folder or mount the disk read-write, then start Morrowlake again.";
        break;
    case EACCES:
    case EPERM:
        text = "Morrowlake cannot keep your history in its data folder: you may not write to it. Make the folder "
               "yours and writable, then start Morrowlake again.";
        break;
    case ENOSPC:
    case EDQUOT:
        text = "Morrowlake cannot keep your history in its data folder: the disk is full. Free some space, then "
               "start Morrowlake again.";
        break;
    case ENOENT:
    case ENOTDIR:
        text = "Morrowlake cannot keep your history in its data folder: the folder is missing. Create it or choose "
               "another, then start Morrowlake again.";
        break;
    default: text = "Could not lock the data folder.";
    }
    text += " (" + std::string(std::strerror(errorNumber)) + ", error " + std::to_string(errorNumber) + ")";
    return LeaseError(Kind::unavailable, std::nullopt, errorNumber, text.c_str());
}

namespace {

// The holder's pid from the start of the lock file: leading blanks, then decimal digits.
std::optional<pid_t> readPid(int fd) {
    char buffer[32];
    ssize_t n;
    do {
        n = ::pread(fd, buffer, sizeof buffer - 1, 0);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) return std::nullopt;
    buffer[n] = '\0';
    size_t i = 0;
    while (i < static_cast<size_t>(n) && (buffer[i] == ' ' || buffer[i] == '\t')) ++i;
    long long value = 0;
    size_t digits = 0;
    while (i < static_cast<size_t>(n) && buffer[i] >= '0' && buffer[i] <= '9' && digits < 12) {
        value = value * 10 + (buffer[i] - '0');
        ++i;
        ++digits;
    }
    if (digits == 0 || value <= 0 || value > 0x7fffffff) return std::nullopt;
    return static_cast<pid_t>(value);
}

bool isValidIdentifier(std::string_view identifier) {
    if (identifier.empty() || identifier == "." || identifier == "..") return false;
    return identifier.find('/') == std::string_view::npos && identifier.find('\0') == std::string_view::npos;
}

}  // namespace

InstanceLease::InstanceLease(const std::filesystem::path& container) : lockFile_(container / fileName) {
    int fd;
    do {
        // Never O_TRUNC: that would wipe the holder's pid before we know whether we hold the lock.
        fd = ::open(lockFile_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) throw LeaseError::unavailable(errno);

    int locked;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        int error = errno;
        if (error == EWOULDBLOCK) {
            std::optional<pid_t> holder = readPid(fd);
            ::close(fd);
            throw LeaseError::alreadyRunning(holder);
        }
        ::close(fd);
        throw LeaseError::unavailable(error);
    }

    // Ours now: owner-only, and our pid in place of whatever was there.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && (st.st_mode & 07777) != 0600) (void)::fchmod(fd, 0600);
    std::string text = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) {
        int error = errno;
        ::close(fd);
        throw LeaseError::unavailable(error);
    }
    fd_ = fd;
}

std::filesystem::path InstanceLease::perUserFolder() {
    return std::filesystem::path("/tmp/com.morrowlake.instances-" + std::to_string(::getuid()));
}

void InstanceLease::checkPerUserFolder(const std::filesystem::path& folder) {
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) {
        if (errno != ENOENT) throw LeaseError::unavailable(errno);
        if (::mkdir(folder.c_str(), 0700) != 0) {
            if (errno != EEXIST) throw LeaseError::unavailable(errno);
        } else {
            (void)::chmod(folder.c_str(), 0700);
        }
        if (::lstat(folder.c_str(), &st) != 0) throw LeaseError::unavailable(errno);
    }
    // A link, a file, another user's folder or one that others may enter is refused: in a shared
    // /tmp anyone could have made it first.
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0) {
        throw LeaseError::unavailable(EACCES);
    }
}

InstanceLease InstanceLease::application(std::string_view identifier, const std::optional<std::filesystem::path>& root) {
    return application(identifier, root, perUserFolder());
}

InstanceLease InstanceLease::application(std::string_view identifier, const std::optional<std::filesystem::path>& root,
                                         const std::filesystem::path& perUserFolder) {
    if (!isValidIdentifier(identifier)) throw LeaseError::unavailable(EINVAL);
    std::filesystem::path base;
    if (root) {
        base = *root;
    } else {
        checkPerUserFolder(perUserFolder);
        base = perUserFolder;
    }
    std::filesystem::path folder = base / "morrowlake-instances" / std::string(identifier);
    try {
        FilePermissions::createDirectories(folder);
    } catch (const FileError& error) {
        throw LeaseError::unavailable(error.errorNumber());
    }
    return InstanceLease(folder);
}

InstanceLease::InstanceLease(InstanceLease&& other) noexcept : lockFile_(std::move(other.lockFile_)), fd_(other.fd_) {
    other.fd_ = -1;
}

InstanceLease& InstanceLease::operator=(InstanceLease&& other) noexcept {
    if (this != &other) {
        release();
        lockFile_ = std::move(other.lockFile_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

InstanceLease::~InstanceLease() { release(); }

void InstanceLease::release() {
    if (fd_ < 0) return;
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
}

}  // namespace morrowlake
