#include "Core/CaptureRules/TemporaryLocations.hpp"

#include <cstdio>

#include "Core/Foundation/PathText.hpp"
#include "Core/Foundation/ResolvedPath.hpp"
#include "Core/CaptureRules/PathPrefix.hpp"

namespace morrowlake {

namespace {

void addVariable(std::vector<std::string>& list, const Environment& environment, const char* name) {
    auto found = environment.find(name);
    if (found != environment.end() && !found->second.empty()) list.push_back(found->second);
}

}  // namespace

std::string TemporaryLocations::expanded(std::string_view path, std::string_view home) {
    std::string text = PathText::isClean(path) ? std::string(path) : PathText::expandingTilde(path, home);
    return PathText::trimmingTrailingSlashes(text);
}

std::vector<std::string> TemporaryLocations::builtIn(std::string_view home, const Environment& environment) {
    std::string base = PathText::trimmingTrailingSlashes(home);
    std::vector<std::string> list{
        "/private/var/folders", "/var/folders", "/private/tmp", "/tmp",
        base + "/Library/Caches", base + "/.Trash",
        "/var/tmp", "/dev/shm", base + "/.cache", base + "/.local/share/Trash",
    };
    addVariable(list, environment, "TMPDIR");
    addVariable(list, environment, "XDG_RUNTIME_DIR");
    list.push_back(P_tmpdir);
    return list;
}

std::vector<std::string> TemporaryLocations::prepared(const std::vector<std::string>& locations,
                                                      std::string_view home) {
    std::vector<std::string> result;
    for (const std::string& location : locations) {
        std::string path = expanded(location, home);
        if (!path.starts_with('/')) continue;
        result.push_back(path);
        std::string resolved = ResolvedPath::real(path);
        if (resolved != path && resolved.starts_with('/')) result.push_back(std::move(resolved));
    }
    return result;
}

bool TemporaryLocations::contains(const std::vector<std::string>& preparedLocations, std::string_view path,
                                  std::string_view home, bool resolving) {
    std::string plain = expanded(path, home);
    if (!plain.starts_with('/') || preparedLocations.empty()) return false;
    for (const std::string& location : preparedLocations) {
        if (PathPrefix::isSameOrBelow(plain, location)) return true;
    }
    if (!resolving) return false;
    std::string resolved = ResolvedPath::real(plain);
    if (resolved == plain) return false;
    for (const std::string& location : preparedLocations) {
        if (PathPrefix::isSameOrBelow(resolved, location)) return true;
    }
    return false;
}

}  // namespace morrowlake
