#include "Core/CaptureRules/IgnoreClasses.hpp"

#include "Core/Settings/Defaults.hpp"

namespace morrowlake {

IgnoreClasses IgnoreClasses::builtIn() {
    return {Defaults::ignoredPaths(), Defaults::ignoredDirectoryNames(), Defaults::ignoredFileNames()};
}

}  // namespace morrowlake
