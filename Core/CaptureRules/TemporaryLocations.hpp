#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Core/Foundation/AppPaths.hpp"

namespace morrowlake {

// Folders whose contents are temporary: never watched as roots, never recorded inside.
struct TemporaryLocations {
    // The built-in list for a home folder and environment: the macOS folders kept for
    // settings written there, the Linux ones, TMPDIR, XDG_RUNTIME_DIR and the system's.
    static std::vector<std::string> builtIn(std::string_view home, const Environment& environment);

    // Each location with "~" expanded and trailing "/" removed, followed by its resolved
    // form when that differs; relative and empty ones are dropped.
    static std::vector<std::string> prepared(const std::vector<std::string>& locations, std::string_view home);

    // True when the path ("~" expanded, trailing "/" removed), or its resolved form, equals
    // or lies below one of the prepared locations. False for a relative path. Without
    // `resolving` only the path as given is compared (no file-system access).
    static bool contains(const std::vector<std::string>& preparedLocations, std::string_view path,
                         std::string_view home, bool resolving = true);

    // "~" expanded (when the text is not clean) and trailing "/" removed.
    static std::string expanded(std::string_view path, std::string_view home);
};

}  // namespace morrowlake
