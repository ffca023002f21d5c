#include "Core/CaptureRules/PathPrefix.hpp"

namespace morrowlake {

bool PathPrefix::isStrictlyBelow(std::string_view path, std::string_view folder) {
    if (folder.empty() || path.size() <= folder.size() || !path.starts_with(folder)) return false;
    return folder.back() == '/' || path[folder.size()] == '/';
}

bool PathPrefix::isSameOrBelow(std::string_view path, std::string_view folder) {
    return (!folder.empty() && path == folder) || isStrictlyBelow(path, folder);
}

}  // namespace morrowlake
