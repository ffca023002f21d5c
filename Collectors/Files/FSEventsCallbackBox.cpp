#include "Collectors/Files/FSEventsCallbackBox.hpp"

namespace morrowlake {

using platform::inotify::InotifyChange;

FileChangeFlags FSEventsCallbackBox::flags(uint32_t kinds, bool isDirectory) {
    FileChangeFlags flags;
    if (kinds & InotifyChange::created) flags.rawValue |= FileChangeFlags::created;
    if (kinds & InotifyChange::removed) flags.rawValue |= FileChangeFlags::removed;
    if (kinds & InotifyChange::renamed) flags.rawValue |= FileChangeFlags::renamed;
    if (kinds & InotifyChange::modified) flags.rawValue |= FileChangeFlags::modified;
    if (kinds & InotifyChange::mustScanSubDirs) flags.rawValue |= FileChangeFlags::mustScanSubDirs;
    if (kinds & InotifyChange::kernelDropped) flags.rawValue |= FileChangeFlags::kernelDropped;
    if (isDirectory) flags.rawValue |= FileChangeFlags::isDir;
    return flags;
}

void FSEventsCallbackBox::deliver(const std::vector<InotifyChange>& batch, Instant at) {
    for (const InotifyChange& event : batch) {
        if (event.path.empty()) continue;
        FileChange change(event.path, at, event.isDirectory, flags(event.kinds, event.isDirectory));
        {
            std::lock_guard guard(lock_);
            if (owesDrop_) change.flags.rawValue |= FileChangeFlags::userDropped;
            owesDrop_ = false;
        }
        bool discarded = false;
        continuation_.yield(std::move(change), discarded);
        if (discarded) {
            std::lock_guard guard(lock_);
            owesDrop_ = true;
        }
    }
}

}  // namespace morrowlake
