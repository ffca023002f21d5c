#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morrowlake {

// The part of the change-bucket store that retroactive redaction calls; the change
// store fulfils it.
class ChangeRedacting {
public:
    virtual ~ChangeRedacting() = default;
    // Deletes the change rows from `since` on whose absolute path equals one of the
    // folders or lies inside one; gives the number deleted. Throws the database's error.
    virtual int64_t deleteChanges(const std::vector<std::string>& underPaths, int64_t since) = 0;
};

}  // namespace morrowlake
