#include "Core/Encryption/DatabaseKeys.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include "Core/Encryption/ContainerKeyFile.hpp"
#include "Core/Encryption/KeychainDatabaseKeyStore.hpp"
#include "Core/Foundation/AppPaths.hpp"

namespace morrowlake {

std::unique_ptr<DatabaseKeyStoring> DatabaseKeys::store(const AppPaths& paths,
                                                        const std::vector<std::filesystem::path>& trustedHelpers) {
    if (paths.isDefaultContainer()) return std::make_unique<KeychainDatabaseKeyStore>(trustedHelpers);
    return std::make_unique<ContainerKeyFile>(paths.container());
}

std::vector<std::filesystem::path> DatabaseKeys::bundledHelpers(const std::filesystem::path& bundle) {
    std::filesystem::path tool = bundle / "morrowlake-cli";
    struct stat st {};
    if (::stat(tool.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(tool.c_str(), X_OK) == 0) return {tool};
    return {};
}

}  // namespace morrowlake
