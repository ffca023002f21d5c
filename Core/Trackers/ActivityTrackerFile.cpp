#include "Core/Trackers/ActivityTrackerFile.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>

#include "Core/Calendar/Calendar.hpp"
#include "Core/Foundation/AppPaths.hpp"
#include "Core/Foundation/AtomicFile.hpp"
#include "Core/Foundation/FileError.hpp"
#include "Core/Foundation/Log.hpp"

namespace morrowlake {

namespace {

// What is at the location: nothing, bytes (cut at the limit), or something we may not read.
struct FileRead {
    enum class State { missing, read, unreadable };
    State state = State::missing;
    std::string bytes;
    bool tooLarge = false;
    std::string reason;
};

FileRead unreadable(std::string reason) {
    FileRead read;
    read.state = FileRead::State::unreadable;
    read.reason = std::move(reason);
    return read;
}

// Non-blocking, so a FIFO or device under the name never hangs the window.
FileRead readFile(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT) return {};
        return unreadable(FileError::fromErrno(file, error, "Could not open").what());
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0) return unreadable(FileError::fromErrno(file, errno, "Could not inspect").what());
    if (!S_ISREG(info.st_mode)) return unreadable("The trackers file " + file.string() + " is not a regular file.");
    FileRead read;
    read.state = FileRead::State::read;
    char buffer[65536];
    while (read.bytes.size() <= ActivityTrackerFile::maxBytes) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) continue;
            return unreadable(FileError::fromErrno(file, errno, "Could not read").what());
        }
        if (count == 0) break;
        read.bytes.append(buffer, size_t(count));
    }
    if (read.bytes.size() > ActivityTrackerFile::maxBytes) {
        read.tooLarge = true;
        read.bytes.clear();
    }
    return read;
}

// The decode failure of bytes that were read; none when they decode.
std::optional<std::string> decodeFailure(const FileRead& read, std::vector<ActivityTracker>* trackers) {
    if (read.tooLarge) return std::string("The trackers file is larger than 16 MiB.");
    try {
        std::vector<ActivityTracker> decoded = ActivityTracker::decode(read.bytes);
        if (trackers) *trackers = std::move(decoded);
        return std::nullopt;
    } catch (const TrackerError& error) {
        return std::string(error.what());
    }
}

// A move that never replaces: the kernel's no-replace rename, else a hard link and unlink
// where the file system lacks it. True when moved; false with `taken` when the name exists.
bool moveWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to, bool& taken) {
    taken = false;
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    int error = errno;
    if (error == EINVAL || error == ENOSYS) {
        if (::link(from.c_str(), to.c_str()) == 0) {
            if (::unlink(from.c_str()) == 0) return true;
            error = errno;
            ::unlink(to.c_str());
        } else {
            error = errno;
        }
    }
    if (error == EEXIST) {
        taken = true;
        return false;
    }
    Log::store().failure("Could not move the damaged trackers file aside",
                         std::make_exception_ptr(FileError::fromErrno(from, error, "Could not move")));
    return false;
}

}  // namespace

ActivityTrackerFile::LoadResult ActivityTrackerFile::LoadResult::loaded(std::vector<ActivityTracker> trackers) {
    LoadResult result;
    result.status = Status::loaded;
    result.trackers = std::move(trackers);
    return result;
}

ActivityTrackerFile::LoadResult ActivityTrackerFile::LoadResult::damaged(std::optional<std::filesystem::path> keptAt,
                                                                         std::string reason) {
    LoadResult result;
    result.status = Status::damaged;
    result.keptAt = std::move(keptAt);
    result.reason = std::move(reason);
    return result;
}

ActivityTrackerFile::LoadResult ActivityTrackerFile::LoadResult::missing() { return LoadResult{}; }

std::filesystem::path ActivityTrackerFile::url(const std::filesystem::path& dataFolder) {
    return AppPaths(dataFolder).trackersURL();
}

ActivityTrackerFile::LoadResult ActivityTrackerFile::load(const std::filesystem::path& file, Instant now) {
    try {
        const FileRead read = readFile(file);
        switch (read.state) {
            case FileRead::State::missing: return LoadResult::missing();
            case FileRead::State::unreadable:
                // Not ours to move: the bytes may be fine, only out of reach right now.
                Log::store().error("The trackers file cannot be read and stays in place: %{private}s", {read.reason});
                return LoadResult::damaged(std::nullopt, read.reason);
            case FileRead::State::read: break;
        }
        std::vector<ActivityTracker> trackers;
        std::optional<std::string> failure = decodeFailure(read, &trackers);
        if (!failure) return LoadResult::loaded(std::move(trackers));
        std::optional<std::filesystem::path> keptAt = setAside(file, now);
        Log::store().error("The trackers file does not decode (%{public}s): %{private}s",
                           {keptAt ? "set aside" : "left in place", *failure});
        return LoadResult::damaged(std::move(keptAt), std::move(*failure));
    } catch (...) {
        Log::store().failure("Could not load the trackers file", std::current_exception());
        return LoadResult::damaged(std::nullopt, describe(std::current_exception(), "The trackers file could not be read."));
    }
}

std::optional<std::filesystem::path> ActivityTrackerFile::setAside(const std::filesystem::path& file, Instant now) {
    const std::string base = damagedPrefix + Calendar::current().format(now, stampPattern);
    const std::filesystem::path folder = file.parent_path();
    for (int n = 0; n <= maxSuffix; ++n) {
        const std::string name = n == 0 ? base + ".json" : base + "-" + std::to_string(n) + ".json";
        const std::filesystem::path candidate = folder / name;
        bool taken = false;
        if (moveWithoutReplacing(file, candidate, taken)) return candidate;
        if (!taken) return std::nullopt;
    }
    Log::store().error("Every name for the damaged trackers file is taken; it stays in place");
    return std::nullopt;
}

void ActivityTrackerFile::save(const std::vector<ActivityTracker>& trackers, const std::filesystem::path& file) {
    const FileRead read = readFile(file);
    if (read.state == FileRead::State::unreadable) {
        throw TrackerError("The trackers file cannot be read, so it is kept and not replaced. " + read.reason);
    }
    if (read.state == FileRead::State::read) {
        if (std::optional<std::string> failure = decodeFailure(read, nullptr)) {
            throw TrackerError("The trackers file does not decode, so it is kept and not replaced. " + *failure);
        }
    }
    AtomicFile::write(file, ActivityTracker::encode(trackers), 0600);
}

}  // namespace morrowlake
