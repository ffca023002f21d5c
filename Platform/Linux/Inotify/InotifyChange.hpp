#pragma once

#include <cstdint>
#include <string>

namespace morrowlake::platform::inotify {

// What happened to one path during one batch; the kinds of every event on the path are OR-ed.
struct InotifyChange {
    static constexpr uint32_t created = 1;
    static constexpr uint32_t removed = 2;
    static constexpr uint32_t renamed = 4;
    static constexpr uint32_t modified = 8;
    // Events below the path may have been missed: look again.
    static constexpr uint32_t mustScanSubDirs = 16;
    // The kernel dropped events (queue overflow) or could not watch everything (watch limit).
    static constexpr uint32_t kernelDropped = 32;

    std::string path;  // absolute
    uint32_t kinds = 0;
    bool isDirectory = false;

    bool operator==(const InotifyChange&) const = default;
};

}  // namespace morrowlake::platform::inotify
