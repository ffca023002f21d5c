#pragma once

#include "Collectors/Framework/FileChangeFlags.hpp"
#include "Core/Foundation/Clock.hpp"

#include <string>

namespace morrowlake {

// One file-system event.
struct FileChange {
    std::string path;
    Instant at{};
    bool isDirectory = false;
    FileChangeFlags flags;

    FileChange() = default;
    // A directory also carries `isDir` in its flags.
    FileChange(std::string path, Instant at, bool isDirectory, FileChangeFlags flags)
        : path(std::move(path)), at(at), isDirectory(isDirectory), flags(flags) {
        if (isDirectory) this->flags.rawValue |= FileChangeFlags::isDir;
    }

    bool operator==(const FileChange&) const = default;
};

}  // namespace morrowlake
