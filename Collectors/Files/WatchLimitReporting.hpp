#pragma once

#include <string>
#include <vector>

namespace morrowlake {

// A file-event source that can run out of the system's watches. The file collector asks its
// source for this, when the source offers it, to explain the gap in its notice.
class WatchLimitReporting {
public:
    virtual ~WatchLimitReporting() = default;
    // Roots of the current stream with folders that could not be watched, in root order.
    virtual std::vector<std::string> rootsOverWatchLimit() const = 0;
};

}  // namespace morrowlake
