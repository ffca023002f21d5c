#pragma once

#include <filesystem>
#include <optional>

#include "Core/Encryption/KeychainStatus.hpp"
#include "Core/Foundation/MorrowlakeError.hpp"

namespace morrowlake {

class DatabaseKeyError : public MorrowlakeError {
public:
    enum class Kind {
        notTrusted,
        keychain,
        unreadableKeyFile,
        keychainLocked,
        keyFileInRealContainer,
        alreadyExists,
        noDefaultKeyring,
        noSecretService
    };

    static DatabaseKeyError notTrusted(KeychainStatus status);
    static DatabaseKeyError keychain(KeychainStatus status);
    static DatabaseKeyError unreadableKeyFile(std::filesystem::path path);
    static DatabaseKeyError keychainLocked();
    static DatabaseKeyError keyFileInRealContainer();
    static DatabaseKeyError alreadyExists();
    // The keyring has no default collection and its prompt to create (or unlock) one was dismissed
    // or could not be shown.
    static DatabaseKeyError noDefaultKeyring(KeychainStatus status);
    // Nothing answers for the Secret Service in this session.
    static DatabaseKeyError noSecretService(KeychainStatus status);

    Kind kind() const { return kind_; }
    const std::optional<KeychainStatus>& status() const { return status_; }  // notTrusted, keychain, no…
    const std::filesystem::path& path() const { return path_; }             // unreadableKeyFile

private:
    DatabaseKeyError(Kind kind, std::string sentence, std::optional<KeychainStatus> status,
                     std::filesystem::path path);

    Kind kind_;
    std::optional<KeychainStatus> status_;
    std::filesystem::path path_;
};

}  // namespace morrowlake
