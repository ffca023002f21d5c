#include "Platform/Linux/Files/FileStatus.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include <cerrno>

namespace morrowlake::platform::files {

bool FileStatus::isDirectory() const { return S_ISDIR(mode); }
bool FileStatus::isRegularFile() const { return S_ISREG(mode); }
bool FileStatus::isSymbolicLink() const { return S_ISLNK(mode); }

std::optional<FileStatus> FileStatus::read(const std::string& path, bool followLinks, int* error) {
    struct statx sx {};
    const int flags = AT_STATX_SYNC_AS_STAT | (followLinks ? 0 : AT_SYMLINK_NOFOLLOW);
    if (::statx(AT_FDCWD, path.c_str(), flags, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) {
        if (error) *error = errno;
        return std::nullopt;
    }
    FileStatus status;
    status.device = static_cast<uint64_t>(makedev(sx.stx_dev_major, sx.stx_dev_minor));
    status.inode = sx.stx_ino;
    status.size = sx.stx_size;
    status.mode = sx.stx_mode;
    if (sx.stx_mask & STATX_BTIME) status.birth = Time{sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec};
    status.modification = Time{sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec};
    return status;
}

std::optional<bool> FileStatus::isReadOnlyVolume(const std::string& path) {
    struct statvfs vfs {};
    if (::statvfs(path.c_str(), &vfs) != 0) return std::nullopt;
    return (vfs.f_flag & ST_RDONLY) != 0;
}

}  // namespace morrowlake::platform::files
