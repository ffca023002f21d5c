#pragma once

#include <optional>
#include <string>

#include "Core/Encryption/KeychainStatus.hpp"
#include "Core/Foundation/MorrowlakeError.hpp"

namespace morrowlake {

class KeychainError : public MorrowlakeError {
public:
    enum class Kind { unexpectedStatus, notFound, interactionNotAllowed };

    static KeychainError unexpectedStatus(KeychainStatus status);
    static KeychainError notFound(std::string account);
    static KeychainError interactionNotAllowed();

    Kind kind() const { return kind_; }
    const std::optional<KeychainStatus>& status() const { return status_; }  // unexpectedStatus only
    const std::string& account() const { return account_; }                 // notFound only

private:
    KeychainError(Kind kind, std::string sentence, std::optional<KeychainStatus> status, std::string account);

    Kind kind_;
    std::optional<KeychainStatus> status_;
    std::string account_;
};

}  // namespace morrowlake
