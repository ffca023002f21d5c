#include "Core/Foundation/FilePermissions.hpp"

#include <sys/stat.h>

#include <cerrno>

#include "Core/Foundation/FileError.hpp"
#include "Core/Foundation/Log.hpp"

namespace morrowlake {

namespace {

void restrictTo(const std::filesystem::path& item, mode_t mode) {
    struct stat st {};
    if (::stat(item.c_str(), &st) != 0) {
        if (errno != ENOENT) {
            Log::database().error("Could not restrict %{private}s: %{private}s", {item, FileError::describe(errno)});
        }
        return;
    }
    if ((st.st_mode & 07777) == mode) return;
    if (::chmod(item.c_str(), mode) != 0) {
        Log::database().error("Could not restrict %{private}s: %{private}s", {item, FileError::describe(errno)});
    }
}

}  // namespace

void FilePermissions::restrict(const std::filesystem::path& file) { restrictTo(file, fileMode); }

void FilePermissions::restrictDirectory(const std::filesystem::path& directory) { restrictTo(directory, directoryMode); }

void FilePermissions::createDirectories(const std::filesystem::path& directory) {
    if (directory.empty()) return;
    struct stat st {};
    if (::stat(directory.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return;
        throw FileError::fromErrno(directory, ENOTDIR, "Could not create the folder");
    }
    std::filesystem::path parent = directory.parent_path();
    if (!parent.empty() && parent != directory) createDirectories(parent);
    if (::mkdir(directory.c_str(), directoryMode) != 0) {
        int error = errno;
        if (error == EEXIST && ::stat(directory.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return;
        throw FileError::fromErrno(directory, error, "Could not create the folder");
    }
    // The umask may have taken bits away; the folder is ours, so set the mode exactly.
    if (::chmod(directory.c_str(), directoryMode) != 0) {
        throw FileError::fromErrno(directory, errno, "Could not set the permissions of");
    }
}

}  // namespace morrowlake
