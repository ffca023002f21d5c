#pragma once

#include "Core/Concurrency/LatestStream.hpp"
#include "Collectors/Framework/FileChange.hpp"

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
};

}  // namespace morrowlake
