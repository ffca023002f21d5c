#include "Core/Encryption/DatabaseKeys.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include "Core/Encryption/ContainerKeyFile.hpp"
#include "Core/Encryption/DatabaseKeyError.hpp"
#include "Core/Encryption/KeychainDatabaseKeyStore.hpp"
#include "Core/Foundation/AppPaths.hpp"

namespace morrowlake {

std::unique_ptr<DatabaseKeyStoring> DatabaseKeys::store(const AppPaths& paths,
                                                        const std::vector<std::filesystem::path>& trustedHelpers) {
    if (paths.isDefaultContainer() && !ContainerKeyFile::exists(paths.container()))
        return std::make_unique<KeychainDatabaseKeyStore>(trustedHelpers);
    if (paths.isDefaultContainer()) return std::make_unique<ContainerKeyFile>(ContainerKeyFile::chosen(paths.container()));
    return std::make_unique<ContainerKeyFile>(paths.container());
}

std::unique_ptr<DatabaseKeyStoring> DatabaseKeys::keyFile(const AppPaths& paths) {
    return std::make_unique<ContainerKeyFile>(ContainerKeyFile::chosen(paths.container()));
}

bool DatabaseKeys::keptInFile(const AppPaths& paths) {
    return paths.isDefaultContainer() && ContainerKeyFile::exists(paths.container());
}

void DatabaseKeys::moveToKeyring(const AppPaths& paths, DatabaseKeyStoring& keyring) {
    ContainerKeyFile file = ContainerKeyFile::chosen(paths.container());
    std::optional<DatabaseKey> key = file.load();
    if (!key) return;
    try {
        keyring.save(*key);
    } catch (const DatabaseKeyError& error) {
        // A move cut short earlier left the same key there.
        if (error.kind() != DatabaseKeyError::Kind::alreadyExists || keyring.load() != key) throw;
    }
    // The file goes only once the keyring is known to hold the key.
    if (keyring.load() != key) {
        throw DatabaseKeyError::keychain(KeychainStatus{0, "the keyring did not give the moved key back"});
    }
    file.deleteKey();
}

std::vector<std::filesystem::path> DatabaseKeys::bundledHelpers(const std::filesystem::path& bundle) {
    std::filesystem::path tool = bundle / "morrowlake-cli";
    struct stat st {};
    if (::stat(tool.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(tool.c_str(), X_OK) == 0) return {tool};
    return {};
}

}  // namespace morrowlake
