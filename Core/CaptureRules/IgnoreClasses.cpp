#include "Core/CaptureRules/IgnoreClasses.hpp"

#include "Core/Settings/Defaults.hpp"

#include <fnmatch.h>

namespace morrowlake {

IgnoreClasses IgnoreClasses::builtIn() {
    return {Defaults::ignoredPaths(), Defaults::ignoredDirectoryNames(), Defaults::ignoredFileNames()};
}

bool IgnoreClasses::matchesFileName(const std::vector<std::string>& fileNames, std::string_view name) {
    const std::string text(name);
    for (const std::string& entry : fileNames) {
        if (entry == name) return true;  // a literal entry such as "[draft]" still matches itself
        if (entry.find_first_of("*?[") == std::string::npos) continue;
        if (::fnmatch(entry.c_str(), text.c_str(), FNM_EXTMATCH) == 0) return true;
    }
    return false;
}

}  // namespace morrowlake
