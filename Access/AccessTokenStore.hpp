#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Core/Encryption/KeychainStoring.hpp"

namespace morrowlake {

// Where the access box gets the bearer token of the loopback API, so a test can stand in.
class AccessTokenProviding {
public:
    virtual ~AccessTokenProviding() = default;

    // The stored token, or nothing; never throws.
    virtual std::optional<std::string> token() = 0;
    // The stored token, made and stored first when there is none. Throws KeychainError.
    virtual std::string ensureToken() = 0;
    // A new token, stored in place of the old one. Throws KeychainError.
    virtual std::string regenerate() = 0;
};

// The token in the login keyring: one item of the keychain's service under the account
// "external-access-token", holding the token's UTF-8 bytes. The token never reaches a log
// line or an error text.
class AccessTokenStore final : public AccessTokenProviding {
public:
    // The default service "com.morrowlake.app" with the session's lock test.
    AccessTokenStore();
    explicit AccessTokenStore(std::shared_ptr<KeychainStoring> keychain);

    const std::shared_ptr<KeychainStoring>& keychain() const { return keychain_; }
    static std::string account();

    // A failed read (a locked screen included), no item, empty or non-UTF-8 data: nothing.
    std::optional<std::string> token() override;
    bool exists() { return token().has_value(); }
    // A failed read is thrown, so a locked screen never replaces a token it could not read.
    std::string ensureToken() override;
    // A failed store leaves the previous token in place.
    std::string regenerate() override;
    // True when an item was deleted, false when there was none. Throws KeychainError.
    bool remove();

private:
    std::shared_ptr<KeychainStoring> keychain_;
};

}  // namespace morrowlake
