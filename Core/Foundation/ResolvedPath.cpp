#include "Core/Foundation/ResolvedPath.hpp"

#include <climits>
#include <cstdlib>
#include <vector>

#include "Core/Foundation/PathText.hpp"

namespace morrowlake {

namespace {

bool realpathOf(const std::string& path, std::string& out) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return false;
    out = resolved;
    std::free(resolved);
    return true;
}

}  // namespace

std::string ResolvedPath::real(std::string_view path) {
    std::string expanded = PathText::expandingTilde(path);
    std::string resolved;
    if (!expanded.empty() && realpathOf(expanded, resolved)) return resolved;
    return expanded;
}

std::filesystem::path ResolvedPath::resolvingExistingPrefix(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::path absolute = path.is_absolute() ? path : std::filesystem::absolute(path, error);
    if (error) absolute = path;
    std::vector<std::filesystem::path> components(absolute.begin(), absolute.end());
    // Try the whole path, then ever shorter prefixes; append what did not exist.
    for (size_t keep = components.size(); keep > 0; --keep) {
        std::filesystem::path prefix;
        for (size_t i = 0; i < keep; ++i) prefix /= components[i];
        std::string resolved;
        if (!realpathOf(prefix.string(), resolved)) continue;
        std::filesystem::path rest;
        for (size_t i = keep; i < components.size(); ++i) rest /= components[i];
        std::filesystem::path result(resolved);
        if (!rest.empty()) result = (result / rest).lexically_normal();
        std::string text = PathText::trimmingTrailingSlashes(result.string());
        return std::filesystem::path(text);
    }
    return std::filesystem::path(PathText::trimmingTrailingSlashes(absolute.lexically_normal().string()));
}

}  // namespace morrowlake
