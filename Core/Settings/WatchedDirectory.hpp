#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace morrowlake {

// A directory relative to the absolute watched root it lies under.
struct WatchedDirectory {
    std::string root;
    std::string dir;

    bool operator==(const WatchedDirectory&) const = default;
    auto operator<=>(const WatchedDirectory&) const = default;
};

}  // namespace morrowlake

template <>
struct std::hash<morrowlake::WatchedDirectory> {
    size_t operator()(const morrowlake::WatchedDirectory& directory) const noexcept {
        size_t h = std::hash<std::string>{}(directory.root);
        return h ^ (std::hash<std::string>{}(directory.dir) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
    }
};
