#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace morrowlake {

// The three lists of things never recorded by the file collector.
struct IgnoreClasses {
    std::vector<std::string> paths;           // folders, "~" allowed
    std::vector<std::string> directoryNames;  // any folder so named, below a watched root
    // Any file so named, or whose name the entry matches as a shell pattern (fnmatch with
    // GNU extended patterns, so "*.tmp.+([0-9])" asks for digits).
    std::vector<std::string> fileNames;

    // The lists of Defaults.
    static IgnoreClasses builtIn();

    // `name` equals one of the file names or one of them matches it as a pattern.
    static bool matchesFileName(const std::vector<std::string>& fileNames, std::string_view name);

    bool operator==(const IgnoreClasses&) const = default;
};

}  // namespace morrowlake
