#pragma once

#include <cstdint>
#include <string>

namespace morrowlake {

// An order to fold the stored rows of one bucket under one directory into that
// directory's row.
struct ChangeCollapse {
    std::string root;
    std::string directory;  // relative; empty for the root folder
    int64_t bucketTs = 0;
    // false: only the file rows directly inside `directory`; true: the whole subtree.
    bool deep = false;

    friend bool operator==(const ChangeCollapse&, const ChangeCollapse&) = default;
};

}  // namespace morrowlake
