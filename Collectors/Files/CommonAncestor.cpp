#include "Collectors/Files/CommonAncestor.hpp"

#include <algorithm>

namespace morrowlake {

namespace {

std::vector<std::string_view> components(std::string_view path) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string_view::npos) slash = path.size();
        if (slash > start) parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

}  // namespace

std::string CommonAncestor::of(const std::vector<std::string>& paths) {
    if (paths.empty()) return {};
    std::vector<std::string_view> candidate = components(paths.front());
    for (size_t index = 1; index < paths.size() && !candidate.empty(); ++index) {
        std::vector<std::string_view> other = components(paths[index]);
        size_t shared = 0;
        while (shared < candidate.size() && shared < other.size() && candidate[shared] == other[shared]) ++shared;
        candidate.resize(shared);
    }
    std::string result;
    for (std::string_view part : candidate) {
        if (!result.empty()) result += '/';
        result += part;
    }
    return result;
}

std::string CommonAncestor::extend(const std::optional<std::string>& ancestor, std::string_view path) {
    if (!ancestor) return std::string(path);
    return of({*ancestor, std::string(path)});
}

}  // namespace morrowlake
