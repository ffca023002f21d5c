#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "Core/Encryption/DatabaseKeyStoring.hpp"
#include "Core/Encryption/KeychainStoring.hpp"
#include "Core/Encryption/SessionLockState.hpp"

namespace morrowlake {

// The database key of the default data folder: the login keyring item of service
// "com.morrowlake.app", account "database", holding the key's 32 bytes. Throws DatabaseKeyError.
//
// `trustedHelpers` is accepted and has no effect: Linux has no per-application keyring access
// list, so every program of the user reads the item once the keyring is unlocked.
class KeychainDatabaseKeyStore final : public DatabaseKeyStoring {
public:
    static constexpr const char* account = "database";

    explicit KeychainDatabaseKeyStore(std::vector<std::filesystem::path> trustedHelpers = {},
                                      LockTest isLocked = SessionLockState::isScreenLocked);
    // Over another keychain (tests pass an in-memory one).
    static KeychainDatabaseKeyStore over(std::shared_ptr<KeychainStoring> keychain, LockTest isLocked);

    // Locked → keychainLocked without touching the keychain; no item → nothing.
    std::optional<DatabaseKey> load() override;
    // Adds the item; alreadyExists when one is stored (replacing it would strand the database).
    void save(const DatabaseKey& key) override;
    // Succeeds when the item was deleted or did not exist.
    void deleteKey() override;

    // For the whole process: a locked keyring is never unlocked, so reads fail instead of prompting.
    static void disallowPrompts();

    const std::vector<std::filesystem::path>& trustedHelpers() const { return trustedHelpers_; }

private:
    KeychainDatabaseKeyStore(LockTest isLocked, std::shared_ptr<KeychainStoring> keychain);
    void checkUnlocked() const;

    std::vector<std::filesystem::path> trustedHelpers_;
    std::shared_ptr<KeychainStoring> keychain_;
    LockTest isLocked_;
};

}  // namespace morrowlake
