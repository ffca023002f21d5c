#pragma once

#include <string>
#include <vector>

namespace morrowlake {

// The three lists of things never recorded by the file collector.
struct IgnoreClasses {
    std::vector<std::string> paths;           // folders, "~" allowed
    std::vector<std::string> directoryNames;  // any folder so named, below a watched root
    std::vector<std::string> fileNames;       // any file so named

    // The lists of Defaults.
    static IgnoreClasses builtIn();

    bool operator==(const IgnoreClasses&) const = default;
};

}  // namespace morrowlake
