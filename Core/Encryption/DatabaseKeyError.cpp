#include "Core/Encryption/DatabaseKeyError.hpp"

#include <utility>

namespace morrowlake {

DatabaseKeyError::DatabaseKeyError(Kind kind, std::string sentence, std::optional<KeychainStatus> status,
                                   std::filesystem::path path)
    : MorrowlakeError(std::move(sentence)), kind_(kind), status_(std::move(status)), path_(std::move(path)) {}

DatabaseKeyError DatabaseKeyError::notTrusted(KeychainStatus status) {
    std::string sentence = "Morrowlake could not let its helper read the database key (" + status.text() + ").";
    return DatabaseKeyError(Kind::notTrusted, std::move(sentence), std::move(status), {});
}

DatabaseKeyError DatabaseKeyError::keychain(KeychainStatus status) {
    std::string sentence = "Morrowlake could not use its database key in your login keyring (" + status.text() + ").";
    return DatabaseKeyError(Kind::keychain, std::move(sentence), std::move(status), {});
}

DatabaseKeyError DatabaseKeyError::unreadableKeyFile(std::filesystem::path path) {
    std::string sentence = "The database key file " + path.string() + " cannot be read or does not hold a valid key.";
    return DatabaseKeyError(Kind::unreadableKeyFile, std::move(sentence), std::nullopt, std::move(path));
}

DatabaseKeyError DatabaseKeyError::keychainLocked() {
    return DatabaseKeyError(Kind::keychainLocked,
                            "Morrowlake needs your login keyring to open its history, and the login keyring is "
                            "unavailable while the screen is locked.",
                            std::nullopt, {});
}

DatabaseKeyError DatabaseKeyError::keyFileInRealContainer() {
    return DatabaseKeyError(Kind::keyFileInRealContainer,
                            "The default data folder keeps its database key in your login keyring, not in a key "
                            "file.",
                            std::nullopt, {});
}

DatabaseKeyError DatabaseKeyError::alreadyExists() {
    return DatabaseKeyError(Kind::alreadyExists, "A database key is already stored for this data folder.", std::nullopt,
                            {});
}

DatabaseKeyError DatabaseKeyError::noDefaultKeyring(KeychainStatus status) {
    return DatabaseKeyError(Kind::noDefaultKeyring,
                            "Your desktop has no default keyring. Create one in Passwords and Keys, or unlock it, "
                            "then choose Try again.",
                            std::move(status), {});
}

DatabaseKeyError DatabaseKeyError::noSecretService(KeychainStatus status) {
    return DatabaseKeyError(Kind::noSecretService,
                            "No keyring service runs in your session, so Morrowlake has nowhere to keep its database "
                            "key. Start one (such as GNOME Keyring), then choose Try again, or keep the key in a file.",
                            std::move(status), {});
}

}  // namespace morrowlake
