#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Core/Encryption/KeychainStatus.hpp"
#include "Core/Encryption/KeychainStoring.hpp"

namespace morrowlake {

// A keychain held in memory, for tests: records every call ("data:<account>", "set:<account>",
// "remove:<account>") and can act locked or fail with a status. Safe to use from several threads.
class InMemoryKeychainStore final : public KeychainStoring {
public:
    using KeychainStoring::set;
    std::optional<std::vector<uint8_t>> data(const std::string& account) override;
    void set(const std::vector<uint8_t>& bytes, const std::string& account) override;
    bool remove(const std::string& account) override;

    // While locked, every call throws KeychainError::interactionNotAllowed.
    void setLocked(bool locked);
    // While set, every call throws KeychainError::unexpectedStatus with this status.
    void setFailure(std::optional<KeychainStatus> status);

    std::vector<std::string> calls() const;
    std::map<std::string, std::vector<uint8_t>> items() const;

private:
    void enter(const char* operation, const std::string& account);

    mutable std::mutex mutex_;
    std::map<std::string, std::vector<uint8_t>> items_;
    std::vector<std::string> calls_;
    bool locked_ = false;
    std::optional<KeychainStatus> failure_;
};

}  // namespace morrowlake
