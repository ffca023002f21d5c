#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace morrowlake {

struct ResolvedPath {
    // Expands a leading "~", then resolves the result as realpath(3) does (symbolic links,
    // "." and ".."); when that fails (nothing exists there) the tilde-expanded text. Never fails.
    static std::string real(std::string_view path);
    static std::filesystem::path realPath(const std::filesystem::path& path) { return real(path.string()); }

    // realpath of the longest existing prefix, the rest appended with "." and ".." removed;
    // relative paths are taken from the working folder. Never fails.
    static std::filesystem::path resolvingExistingPrefix(const std::filesystem::path& path);
};

}  // namespace morrowlake
