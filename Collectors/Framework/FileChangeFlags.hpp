#pragma once

#include <cstdint>

namespace morrowlake {

// What happened to a path in one file-system event.
struct FileChangeFlags {
    int64_t rawValue = 0;

    static constexpr int64_t created = 1;
    static constexpr int64_t removed = 2;
    static constexpr int64_t renamed = 4;
    static constexpr int64_t modified = 8;
    static constexpr int64_t mustScanSubDirs = 16;
    static constexpr int64_t kernelDropped = 32;
    static constexpr int64_t userDropped = 64;
    static constexpr int64_t isDir = 128;

    constexpr bool contains(int64_t member) const { return (rawValue & member) == member; }
    constexpr bool isArrival() const { return (rawValue & (created | renamed)) != 0; }
    constexpr bool isEdit() const { return contains(modified) && (rawValue & (created | renamed)) == 0; }
    // The event stands for changes that were not reported one by one.
    constexpr bool isCoalesced() const { return (rawValue & (mustScanSubDirs | kernelDropped | userDropped)) != 0; }

    bool operator==(const FileChangeFlags&) const = default;
};

}  // namespace morrowlake
