#pragma once

#include "Platform/Linux/Inotify/InotifyChange.hpp"

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

namespace morrowlake::platform::inotify {

// The changes gathered during one batch window: one entry per path, in the order each path
// first appeared, its kinds and directory bit OR-ed over every event. A new file that is then
// written stays "created" without a separate edit.
class InotifyBatch {
public:
    void add(const std::string& path, uint32_t kinds, bool isDirectory);
    bool empty() const { return changes_.empty(); }
    std::size_t size() const { return changes_.size(); }
    // The gathered changes; the batch is empty afterwards.
    std::vector<InotifyChange> take();

private:
    std::vector<InotifyChange> changes_;
    std::unordered_map<std::string, std::size_t> index_;
};

}  // namespace morrowlake::platform::inotify
