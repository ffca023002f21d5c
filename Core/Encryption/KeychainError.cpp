#include "Core/Encryption/KeychainError.hpp"

#include <utility>

namespace morrowlake {

KeychainError::KeychainError(Kind kind, std::string sentence, std::optional<KeychainStatus> status,
                             std::string account)
    : MorrowlakeError(std::move(sentence)), kind_(kind), status_(std::move(status)), account_(std::move(account)) {}

KeychainError KeychainError::unexpectedStatus(KeychainStatus status) {
    std::string sentence = "Keyring error: " + status.text();
    return KeychainError(Kind::unexpectedStatus, std::move(sentence), std::move(status), {});
}

KeychainError KeychainError::notFound(std::string account) {
    std::string sentence = "No keyring item for \u201C" + account + "\u201D.";
    return KeychainError(Kind::notFound, std::move(sentence), std::nullopt, std::move(account));
}

KeychainError KeychainError::interactionNotAllowed() {
    return KeychainError(Kind::interactionNotAllowed,
                         "The login keyring is unavailable while it is locked.", std::nullopt, {});
}

}  // namespace morrowlake
