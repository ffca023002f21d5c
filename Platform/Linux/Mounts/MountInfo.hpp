#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morrowlake::platform::mounts {

// One line of /proc/self/mountinfo: where it is mounted, the file-system type ("ext4",
// "nfs4", "fuse.sshfs") and the mount source. Octal escapes ("\040") are decoded.
struct MountInfoEntry {
    std::string mountPoint;
    std::string fileSystemType;
    std::string source;

    bool operator==(const MountInfoEntry&) const = default;
};

// Lines that do not have the kernel's shape are skipped.
std::vector<MountInfoEntry> parseMountInfo(std::string_view text);
// The current process's mount table; none when it cannot be read. A plain read, no stat.
std::optional<std::vector<MountInfoEntry>> readMountInfo(const std::string& path = "/proc/self/mountinfo");

}  // namespace morrowlake::platform::mounts
