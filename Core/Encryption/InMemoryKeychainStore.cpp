#include "Core/Encryption/InMemoryKeychainStore.hpp"

#include "Core/Encryption/KeychainError.hpp"

namespace morrowlake {

void InMemoryKeychainStore::enter(const char* operation, const std::string& account) {
    calls_.push_back(std::string(operation) + ":" + account);
    if (locked_) throw KeychainError::interactionNotAllowed();
    if (failure_) throw KeychainError::unexpectedStatus(*failure_);
}

std::optional<std::vector<uint8_t>> InMemoryKeychainStore::data(const std::string& account) {
    std::lock_guard lock(mutex_);
    enter("data", account);
    auto found = items_.find(account);
    if (found == items_.end()) return std::nullopt;
    return found->second;
}

void InMemoryKeychainStore::set(const std::vector<uint8_t>& bytes, const std::string& account) {
    std::lock_guard lock(mutex_);
    enter("set", account);
    items_[account] = bytes;
}

bool InMemoryKeychainStore::remove(const std::string& account) {
    std::lock_guard lock(mutex_);
    enter("remove", account);
    return items_.erase(account) > 0;
}

void InMemoryKeychainStore::setLocked(bool locked) {
    std::lock_guard lock(mutex_);
    locked_ = locked;
}

void InMemoryKeychainStore::setFailure(std::optional<KeychainStatus> status) {
    std::lock_guard lock(mutex_);
    failure_ = std::move(status);
}

std::vector<std::string> InMemoryKeychainStore::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::map<std::string, std::vector<uint8_t>> InMemoryKeychainStore::items() const {
    std::lock_guard lock(mutex_);
    return items_;
}

}  // namespace morrowlake
