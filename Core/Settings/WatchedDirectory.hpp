#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "Core/Foundation/HashCombine.hpp"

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
        return morrowlake::hashCombine(std::hash<std::string>{}(directory.root), std::hash<std::string>{}(directory.dir));
    }
};
