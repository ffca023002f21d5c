#include "Core/Encryption/KeychainError.hpp"

#include <utility>

#include "Core/Foundation/PlatformWording.hpp"

namespace morrowlake {

KeychainError::KeychainError(Kind kind, std::string sentence, std::optional<KeychainStatus> status,
                             std::string account)
    : MorrowlakeError(std::move(sentence)), kind_(kind), status_(std::move(status)), account_(std::move(account)) {}

KeychainError KeychainError::unexpectedStatus(KeychainStatus status) {
    std::string sentence = "Keychain error: " + status.text();
    return KeychainError(Kind::unexpectedStatus, PlatformWording::text(sentence), std::move(status), {});
}

KeychainError KeychainError::notFound(std::string account) {
    std::string sentence = "No Keychain item for \u201C" + account + "\u201D.";
    return KeychainError(Kind::notFound, PlatformWording::text(sentence), std::nullopt, std::move(account));
}

KeychainError KeychainError::interactionNotAllowed() {
    return KeychainError(Kind::interactionNotAllowed,
                         PlatformWording::text("The Keychain is unavailable while the screen is locked."),
                         std::nullopt, {});
}

}  // namespace morrowlake
