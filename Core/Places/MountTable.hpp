#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morrowlake {

// Where the places walks may read the disk: the mount table (read once per build, no stat)
// and the home folder. Walks stay on local file systems; network and FUSE mounts are read
// only below a watched root that lies on them.
class MountTable {
public:
    struct Mount {
        std::string mountPoint;
        std::string fileSystemType;

        bool operator==(const Mount&) const = default;
    };

    MountTable(std::vector<Mount> mounts, std::string home);

    // /proc/self/mountinfo and the current home folder; no mounts when the table can't be read.
    static std::shared_ptr<const MountTable> current();

    // nfs*, cifs, smb3, 9p and fuse.* (sshfs, rclone...): listing them can hang or cost a round trip.
    static bool isRemoteType(std::string_view fileSystemType);

    // The mount holding an absolute path (the longest mount point at or above it); none for
    // a relative path or an empty table.
    const Mount* mountOf(std::string_view path) const;
    bool isOnRemoteMount(std::string_view path) const;
    // Whether something is mounted exactly at `mountPoint`.
    bool isMounted(std::string_view mountPoint) const;

    // Whether a walk may list `folder`: an absolute folder on a local mount, or one at or
    // below `root` when that watched root is itself on a remote mount.
    bool mayProbe(std::string_view folder, const std::optional<std::string>& root) const;
    // Where a walk without a root stops: the home folder for paths at or below it, else the
    // mount point of the path ("/" when unknown).
    std::string rootlessTop(std::string_view path) const;

    const std::vector<Mount>& mounts() const { return mounts_; }
    const std::string& home() const { return home_; }

private:
    std::vector<Mount> mounts_;  // longest mount point first
    std::string home_;
};

// Whether `path` is `folder` or lies below it, by whole components ("/" holds every absolute path).
bool isSameOrBelowFolder(std::string_view path, std::string_view folder);

}  // namespace morrowlake
