#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "Core/Encryption/DatabaseKeyStoring.hpp"

namespace morrowlake {

class AppPaths;

struct DatabaseKeys {
    // The keyring store for the default data folder, else the key file "database.key" in the folder;
    // the default folder too keeps its key in the file once the person chose that (the file is there).
    static std::unique_ptr<DatabaseKeyStoring> store(const AppPaths& paths,
                                                     const std::vector<std::filesystem::path>& trustedHelpers);

    // The store of the key file the person chose for the data folder (the default one included).
    static std::unique_ptr<DatabaseKeyStoring> keyFile(const AppPaths& paths);
    // Whether the default data folder keeps its key in the file rather than in the keyring.
    static bool keptInFile(const AppPaths& paths);
    // Puts the key file's key into `keyring` and removes the file once the keyring gives the same
    // key back. A different key already in the keyring leaves both as they are (alreadyExists).
    static void moveToKeyring(const AppPaths& paths, DatabaseKeyStoring& keyring);

    // The command-line tool installed beside the application: "morrowlake-cli" in the given
    // program folder when that is a regular file we may execute, else an empty list.
    static std::vector<std::filesystem::path> bundledHelpers(const std::filesystem::path& bundle);
};

}  // namespace morrowlake
