#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "Core/Encryption/DatabaseKeyStoring.hpp"

namespace morrowlake {

class AppPaths;

struct DatabaseKeys {
    // The keychain store for the default data folder, else the key file "database.key" in the folder.
    static std::unique_ptr<DatabaseKeyStoring> store(const AppPaths& paths,
                                                     const std::vector<std::filesystem::path>& trustedHelpers);

    // The command-line tool installed beside the application: "morrowlake-cli" in the given
    // program folder when that is a regular file we may execute, else an empty list.
    static std::vector<std::filesystem::path> bundledHelpers(const std::filesystem::path& bundle);
};

}  // namespace morrowlake
