#include "App/Maintenance/RecentHistoryFiles.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "Core/Foundation/AppPaths.hpp"
#include "Core/Foundation/FileError.hpp"

namespace morrowlake {
namespace {

namespace fs = std::filesystem;

// The entry's own modification time (a link's, not its target's), in seconds since 1970.
double modificationSeconds(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) throw FileError::fromErrno(path, errno, "Could not read the date of");
    return double(info.st_mtim.tv_sec) + double(info.st_mtim.tv_nsec) / 1e9;
}

bool entryExists(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0) return true;
    if (errno == ENOENT) return false;
    throw FileError::fromErrno(path, errno, "Could not look at");
}

void removeEntry(const fs::path& path) {
    std::error_code error;
    fs::remove_all(path, error);
    if (error) throw FileError::fromErrno(path, error.value(), "Could not remove");
}

}  // namespace

void RecentHistoryFiles::remove(const fs::path& container, HistoryRemovalRange range, Instant now) {
    const bool everything = range == HistoryRemovalRange::all;
    const double cutoff = double(range.cutoff(now));
    auto due = [&](const fs::path& path) { return everything || modificationSeconds(path) >= cutoff; };

    for (const char* name : folders) {
        fs::path folder = container / name;
        if (!entryExists(folder)) continue;
        std::error_code error;
        fs::directory_iterator entries(folder, error);
        if (error) throw FileError::fromErrno(folder, error.value(), "Could not list");
        for (fs::directory_iterator end; entries != end;) {
            fs::path entry = entries->path();
            if (due(entry)) removeEntry(entry);
            entries.increment(error);
            if (error) throw FileError::fromErrno(folder, error.value(), "Could not list");
        }
    }
    fs::path backup = AppPaths(container).preMigrationBackupURL();
    if (entryExists(backup) && due(backup)) removeEntry(backup);
}

}  // namespace morrowlake
