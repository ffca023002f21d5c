#pragma once

#include <string_view>

namespace morrowlake {

// Whole-component containment of path texts: "/a/code2" is not inside "/a/code".
struct PathPrefix {
    // True when `path` equals `folder` or lies below it. "/" contains every absolute path.
    static bool isSameOrBelow(std::string_view path, std::string_view folder);
    static bool isStrictlyBelow(std::string_view path, std::string_view folder);
};

}  // namespace morrowlake
