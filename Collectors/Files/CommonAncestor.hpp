#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morrowlake {

// The deepest directory shared by relative paths.
struct CommonAncestor {
    // Components compared as text; empty components ignored; no leading slash in the result.
    static std::string of(const std::vector<std::string>& paths);
    // `path` unchanged when there is no ancestor yet, else `of` over both.
    static std::string extend(const std::optional<std::string>& ancestor, std::string_view path);
};

}  // namespace morrowlake
