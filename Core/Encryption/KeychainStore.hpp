#pragma once

#include <string>

#include "Core/Encryption/KeychainStoring.hpp"
#include "Core/Encryption/SessionLockState.hpp"

namespace morrowlake {

// The secrets of one service in the login keyring (Secret Service items with the attributes
// "service" and "account"). Every operation first asks `isLocked`; locked throws
// KeychainError::interactionNotAllowed without touching the keyring. No access list is attached.
class KeychainStore final : public KeychainStoring {
public:
    static constexpr const char* defaultService = "com.morrowlake.app";

    explicit KeychainStore(std::string service = defaultService, LockTest isLocked = SessionLockState::isScreenLocked);

    const std::string& service() const { return service_; }
    const LockTest& isLocked() const { return isLocked_; }

    using KeychainStoring::set;
    std::optional<std::vector<uint8_t>> data(const std::string& account) override;
    void set(const std::vector<uint8_t>& bytes, const std::string& account) override;
    bool remove(const std::string& account) override;

    // The label shown by keyring managers for an account's item.
    static std::string label(const std::string& account);

private:
    void checkUnlocked() const;

    std::string service_;
    LockTest isLocked_;
};

}  // namespace morrowlake
