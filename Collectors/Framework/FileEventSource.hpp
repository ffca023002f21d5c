#pragma once

#include "Core/Concurrency/LatestStream.hpp"
#include "Collectors/Framework/FileChange.hpp"

#include <functional>
#include <string>
#include <vector>

namespace morrowlake {

// File-system events below a list of absolute folders.
class FileEventSource {
public:
    virtual ~FileEventSource() = default;
    // Throws when the roots cannot be watched.
    virtual LatestStream<FileChange> start(const std::vector<std::string>& roots) = 0;
    // Ends the stream.
    virtual void stop() = 0;

    // Folders for which this holds, given their absolute path, need no watch: every change in
    // them would be dropped. Used from the next `start`; without one every folder is watched.
    using DirectoryPredicate = std::function<bool(const std::string& directory)>;
    virtual void setUnwatchedDirectories(DirectoryPredicate unwatched) { (void)unwatched; }
};

}  // namespace morrowlake
