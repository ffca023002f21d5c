#include "Platform/Linux/Inotify/InotifyBatch.hpp"

#include <utility>

namespace morrowlake::platform::inotify {

void InotifyBatch::add(const std::string& path, uint32_t kinds, bool isDirectory) {
    auto [entry, inserted] = index_.try_emplace(path, changes_.size());
    if (inserted) {
        changes_.push_back(InotifyChange{path, kinds, isDirectory});
        return;
    }
    InotifyChange& change = changes_[entry->second];
    change.kinds |= kinds;
    change.isDirectory = change.isDirectory || isDirectory;
}

std::vector<InotifyChange> InotifyBatch::take() {
    index_.clear();
    std::vector<InotifyChange> taken;
    taken.swap(changes_);
    return taken;
}

}  // namespace morrowlake::platform::inotify
