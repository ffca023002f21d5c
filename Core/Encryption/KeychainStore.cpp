#include "Core/Encryption/KeychainStore.hpp"

#include <utility>

#include "Core/Encryption/KeychainError.hpp"
#include "Platform/Linux/SecretService/SecretService.hpp"

namespace morrowlake {
namespace {

void check(const platform::secretservice::Status& status) {
    if (!status.ok) throw KeychainError::unexpectedStatus(KeychainStatus{status.code, status.message});
}

}  // namespace

KeychainStore::KeychainStore(std::string service, LockTest isLocked)
    : service_(std::move(service)), isLocked_(std::move(isLocked)) {}

void KeychainStore::checkUnlocked() const {
    if (isLocked_ && isLocked_()) throw KeychainError::interactionNotAllowed();
}

std::string KeychainStore::label(const std::string& account) {
    if (account == "database") return "Morrowlake database key";
    return "Morrowlake " + account;
}

std::optional<std::vector<uint8_t>> KeychainStore::data(const std::string& account) {
    checkUnlocked();
    std::optional<std::vector<uint8_t>> secret;
    check(platform::secretservice::lookup(service_, account, secret));
    return secret;
}

void KeychainStore::set(const std::vector<uint8_t>& bytes, const std::string& account) {
    checkUnlocked();
    check(platform::secretservice::store(service_, account, label(account), bytes));
}

bool KeychainStore::remove(const std::string& account) {
    checkUnlocked();
    bool removed = false;
    check(platform::secretservice::remove(service_, account, removed));
    return removed;
}

}  // namespace morrowlake
