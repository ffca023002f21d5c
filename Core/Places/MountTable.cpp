#include "Core/Places/MountTable.hpp"

#include <algorithm>

#include "Core/Foundation/PathText.hpp"
#include "Platform/Linux/Mounts/MountInfo.hpp"

namespace morrowlake {

bool isSameOrBelowFolder(std::string_view path, std::string_view folder) {
    if (folder.empty() || !path.starts_with(folder)) return false;
    if (path.size() == folder.size() || folder == "/") return true;
    return path[folder.size()] == '/';
}

MountTable::MountTable(std::vector<Mount> mounts, std::string home)
    : mounts_(std::move(mounts)), home_(PathText::trimmingTrailingSlashes(home)) {
    for (Mount& mount : mounts_) mount.mountPoint = PathText::trimmingTrailingSlashes(mount.mountPoint);
    // Longest first, so the first match is the innermost mount; among equal points the
    // later line of the table is the one on top.
    std::reverse(mounts_.begin(), mounts_.end());
    std::stable_sort(mounts_.begin(), mounts_.end(),
                     [](const Mount& a, const Mount& b) { return a.mountPoint.size() > b.mountPoint.size(); });
}

std::shared_ptr<const MountTable> MountTable::current() {
    std::vector<Mount> mounts;
    if (auto entries = platform::mounts::readMountInfo())
        for (auto& entry : *entries) mounts.push_back({std::move(entry.mountPoint), std::move(entry.fileSystemType)});
    return std::make_shared<const MountTable>(std::move(mounts), currentHomeDirectory());
}

bool MountTable::isRemoteType(std::string_view type) {
    return type.starts_with("nfs") || type == "cifs" || type == "smb3" || type == "9p" || type.starts_with("fuse.");
}

const MountTable::Mount* MountTable::mountOf(std::string_view path) const {
    if (!path.starts_with('/')) return nullptr;
    for (const Mount& mount : mounts_)
        if (isSameOrBelowFolder(path, mount.mountPoint)) return &mount;
    return nullptr;
}

bool MountTable::isOnRemoteMount(std::string_view path) const {
    const Mount* mount = mountOf(path);
    return mount && isRemoteType(mount->fileSystemType);
}

bool MountTable::isMounted(std::string_view mountPoint) const {
    return std::any_of(mounts_.begin(), mounts_.end(), [&](const Mount& mount) { return mount.mountPoint == mountPoint; });
}

bool MountTable::mayProbe(std::string_view folder, const std::optional<std::string>& root) const {
    if (!folder.starts_with('/')) return false;
    if (!isOnRemoteMount(folder)) return true;
    return root && isSameOrBelowFolder(folder, *root) && isOnRemoteMount(*root);
}

std::string MountTable::rootlessTop(std::string_view path) const {
    if (home_.starts_with('/') && isSameOrBelowFolder(path, home_)) return home_;
    const Mount* mount = mountOf(path);
    return mount ? mount->mountPoint : "/";
}

}  // namespace morrowlake
