#include "Core/Encryption/KeychainDatabaseKeyStore.hpp"

#include <string.h>

#include <utility>

#include "Core/Encryption/DatabaseKeyError.hpp"
#include "Core/Encryption/KeychainError.hpp"
#include "Core/Encryption/KeychainStore.hpp"
#include "Platform/Linux/SecretService/SecretService.hpp"

namespace morrowlake {
namespace {

// The keychain's own errors in the terms of a key store.
template <typename Body>
auto mapped(Body&& body) {
    try {
        return body();
    } catch (const KeychainError& error) {
        switch (error.kind()) {
            case KeychainError::Kind::interactionNotAllowed: throw DatabaseKeyError::keychainLocked();
            case KeychainError::Kind::unexpectedStatus: {
                const KeychainStatus& status = *error.status();
                namespace secrets = platform::secretservice;
                if (status.code == secrets::noDefaultKeyringCode || status.code == secrets::unlockDismissedCode)
                    throw DatabaseKeyError::noDefaultKeyring(status);
                if (status.code == secrets::noSecretServiceCode) throw DatabaseKeyError::noSecretService(status);
                throw DatabaseKeyError::keychain(status);
            }
            case KeychainError::Kind::notFound: throw DatabaseKeyError::keychain(KeychainStatus{0, error.what()});
        }
        throw;
    }
}

}  // namespace

KeychainDatabaseKeyStore::KeychainDatabaseKeyStore(std::vector<std::filesystem::path> trustedHelpers, LockTest isLocked)
    : trustedHelpers_(std::move(trustedHelpers)),
      keychain_(std::make_shared<KeychainStore>(KeychainStore::defaultService, isLocked)),
      isLocked_(std::move(isLocked)) {}

KeychainDatabaseKeyStore::KeychainDatabaseKeyStore(LockTest isLocked, std::shared_ptr<KeychainStoring> keychain)
    : keychain_(std::move(keychain)), isLocked_(std::move(isLocked)) {}

KeychainDatabaseKeyStore KeychainDatabaseKeyStore::over(std::shared_ptr<KeychainStoring> keychain, LockTest isLocked) {
    return KeychainDatabaseKeyStore(std::move(isLocked), std::move(keychain));
}

void KeychainDatabaseKeyStore::checkUnlocked() const {
    if (isLocked_ && isLocked_()) throw DatabaseKeyError::keychainLocked();
}

std::optional<DatabaseKey> KeychainDatabaseKeyStore::load() {
    checkUnlocked();
    std::optional<std::vector<uint8_t>> bytes = mapped([&] { return keychain_->data(account); });
    if (!bytes) return std::nullopt;
    DatabaseKey key;
    bool fits = bytes->size() == key.bytes.size();
    if (fits) std::copy(bytes->begin(), bytes->end(), key.bytes.begin());
    explicit_bzero(bytes->data(), bytes->size());
    if (!fits) throw DatabaseKeyError::keychain(KeychainStatus{0, "the login keyring item does not hold a database key"});
    return key;
}

void KeychainDatabaseKeyStore::save(const DatabaseKey& key) {
    checkUnlocked();
    mapped([&] {
        if (std::optional<std::vector<uint8_t>> existing = keychain_->data(account)) {
            explicit_bzero(existing->data(), existing->size());
            throw DatabaseKeyError::alreadyExists();
        }
        std::vector<uint8_t> bytes(key.bytes.begin(), key.bytes.end());
        keychain_->set(bytes, account);
        explicit_bzero(bytes.data(), bytes.size());
    });
}

void KeychainDatabaseKeyStore::deleteKey() {
    checkUnlocked();
    mapped([&] { keychain_->remove(account); });
}

void KeychainDatabaseKeyStore::disallowPrompts() { platform::secretservice::setPromptsAllowed(false); }

}  // namespace morrowlake
