#pragma once

#include <sys/types.h>

#include <filesystem>

namespace morrowlake {

struct FilePermissions {
    static constexpr mode_t fileMode = 0600;
    static constexpr mode_t directoryMode = 0700;

    // chmod 0600 when the file exists with another mode; a failure is only logged.
    static void restrict(const std::filesystem::path& file);
    // The same for a folder, 0700.
    static void restrictDirectory(const std::filesystem::path& directory);
    // mkdir -p; every folder it creates is 0700. Throws FileError.
    static void createDirectories(const std::filesystem::path& directory);
};

}  // namespace morrowlake
