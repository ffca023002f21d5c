#include "Core/Foundation/LockedTemporary.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "Core/Foundation/FileError.hpp"
#include "Core/Foundation/Log.hpp"

namespace morrowlake {

namespace {

constexpr std::string_view journalSuffix = "-journal";
constexpr size_t uniqueLength = 6;  // mkstemp's XXXXXX

bool isUniquePart(std::string_view text) {
    if (text.size() != uniqueLength) return false;
    for (char c : text) {
        bool letterOrDigit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letterOrDigit) return false;
    }
    return true;
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// This process's live temporaries. A cleaner never opens them: closing any descriptor of a
// file drops every POSIX lock the process holds on it, the engine's on an export included.
std::mutex liveMutex;
std::set<std::string> live;

bool isLive(const std::filesystem::path& file) {
    std::lock_guard lock(liveMutex);
    return live.count(file.string()) > 0;
}

const Logger& logger(LockedTemporary::Shape shape) {
    return shape == LockedTemporary::Shape::encryptedExport ? Log::database() : Log::app();
}

// Removes `file` when it is a regular file of ours and no writer holds its lock.
void removeUnheld(const std::filesystem::path& file, const Logger& log) {
    if (isLive(file)) return;
    int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;  // gone, a link (ELOOP) or unreadable: not ours to touch
    struct stat opened {}, named {};
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(file.c_str(), &named) == 0 && sameFile(opened, named)) {
        if (::unlink(file.c_str()) == 0) {
            log.notice("Removed a temporary file a killed write left behind: %{private}s", {file});
        } else {
            log.error("Could not remove the stale temporary file %{private}s: %{private}s",
                      {file, FileError::describe(errno)});
        }
    }
    ::close(fd);
}

// The engine's journal of an export whose temporary is gone: nobody writes it any more.
void removeOrphanedJournal(const std::filesystem::path& journal, const Logger& log) {
    std::string base = journal.string();
    base.resize(base.size() - journalSuffix.size());
    struct stat st {};
    if (::lstat(base.c_str(), &st) == 0 || errno != ENOENT) return;
    if (::lstat(journal.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return;
    if (::unlink(journal.c_str()) == 0) {
        log.notice("Removed a temporary file a killed write left behind: %{private}s", {journal});
    } else if (errno != ENOENT) {
        log.error("Could not remove the stale temporary file %{private}s: %{private}s",
                  {journal, FileError::describe(errno)});
    }
}

}  // namespace

LockedTemporary::LockedTemporary(std::filesystem::path path, int fd, int lockFd)
    : path_(std::move(path)), fd_(fd), lockFd_(lockFd) {
    std::lock_guard lock(liveMutex);
    live.insert(path_.string());
}

LockedTemporary::LockedTemporary(LockedTemporary&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)), lockFd_(std::exchange(other.lockFd_, -1)) {}

LockedTemporary::~LockedTemporary() {
    closeFile();
    if (lockFd_ < 0) return;  // moved from
    ::close(lockFd_);
    std::lock_guard lock(liveMutex);
    live.erase(path_.string());
}

int LockedTemporary::closeFile() {
    if (fd_ < 0) return 0;
    return ::close(std::exchange(fd_, -1));
}

LockedTemporary LockedTemporary::create(std::string pattern, const std::filesystem::path& target,
                                        const char* failure) {
    // A cleaner can take the lock in the instant between creating and locking; it then removes
    // the file, and a fresh name is tried.
    for (int attempt = 0;; ++attempt) {
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        int fd = ::mkostemp(name.data(), O_CLOEXEC);  // created 0600
        if (fd < 0) throw FileError::fromErrno(target, errno, failure);
        struct stat opened {}, named {};
        bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        int error = errno;
        // A file system without flock: written unlocked, and never taken for a leftover either,
        // since a cleaner cannot lock it.
        bool unlockable = !locked && error != EWOULDBLOCK && error != EINTR;
        if ((locked || unlockable) && ::fstat(fd, &opened) == 0 && ::lstat(name.data(), &named) == 0 &&
            sameFile(opened, named)) {
            int lockFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
            if (lockFd < 0) {
                error = errno;
                ::close(fd);
                ::unlink(name.data());
                throw FileError::fromErrno(target, error, failure);
            }
            return LockedTemporary(std::filesystem::path(name.data()), fd, lockFd);
        }
        ::close(fd);
        if (attempt >= 8) throw FileError::fromErrno(target, EEXIST, failure);
    }
}

void LockedTemporary::removeStale(const std::filesystem::path& target, Shape shape) {
    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    const std::string name = target.filename().string();
    if (name.empty()) return;
    const std::string prefix = shape == Shape::atomicWrite ? "." + name + ".tmp-" : name + ".export-";

    DIR* directory = ::opendir(folder.c_str());
    if (!directory) return;  // the writer that follows reports a missing or closed folder
    std::vector<std::string> temporaries, journals;
    while (const dirent* entry = ::readdir(directory)) {
        std::string_view entryName(entry->d_name);
        if (entryName.size() <= prefix.size() || entryName.substr(0, prefix.size()) != prefix) continue;
        std::string_view rest = entryName.substr(prefix.size());
        if (isUniquePart(rest)) {
            temporaries.emplace_back(entryName);
        } else if (shape == Shape::encryptedExport && rest.size() == uniqueLength + journalSuffix.size() &&
                   isUniquePart(rest.substr(0, uniqueLength)) && rest.substr(uniqueLength) == journalSuffix) {
            journals.emplace_back(entryName);
        }
    }
    ::closedir(directory);

    const Logger& log = logger(shape);
    for (const std::string& temporary : temporaries) removeUnheld(folder / temporary, log);
    for (const std::string& journal : journals) removeOrphanedJournal(folder / journal, log);
}

}  // namespace morrowlake
