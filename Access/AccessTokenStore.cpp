#include "Access/AccessTokenStore.hpp"

#include <string.h>

#include <exception>
#include <utility>
#include <vector>

#include "Core/Encryption/KeychainStore.hpp"
#include "Core/Foundation/Log.hpp"
#include "Core/Settings/ExternalAccess.hpp"
#include "Platform/Linux/Text/UTF8Text.hpp"

namespace morrowlake {
namespace {

void wipe(void* bytes, size_t size) {
    if (size > 0) explicit_bzero(bytes, size);
}

// The item's data as a token: non-empty valid UTF-8, untrimmed. The read buffer is wiped.
std::optional<std::string> tokenText(std::optional<std::vector<uint8_t>> data) {
    if (!data) return std::nullopt;
    std::string text(data->begin(), data->end());
    wipe(data->data(), data->size());
    bool usable = !text.empty() && platform::text::validUTF8(text) == text;
    if (!usable) {
        wipe(text.data(), text.size());
        return std::nullopt;
    }
    return text;
}

}  // namespace

AccessTokenStore::AccessTokenStore() : keychain_(std::make_shared<KeychainStore>()) {}

AccessTokenStore::AccessTokenStore(std::shared_ptr<KeychainStoring> keychain) : keychain_(std::move(keychain)) {}

std::string AccessTokenStore::account() { return ExternalAccess::tokenKeychainAccount; }

std::optional<std::string> AccessTokenStore::token() {
    try {
        return tokenText(keychain_->data(account()));
    } catch (...) {
        // The keychain's sentences never hold the item's data.
        Log::access().failure("Could not read the local API token", std::current_exception(), LogLevel::debug);
        return std::nullopt;
    }
}

std::string AccessTokenStore::ensureToken() {
    if (std::optional<std::string> stored = tokenText(keychain_->data(account()))) return std::move(*stored);
    return regenerate();
}

std::string AccessTokenStore::regenerate() {
    std::string token = ExternalAccess::makeToken();
    keychain_->set(token, account());
    Log::access().notice("Issued a new local API token");
    return token;
}

bool AccessTokenStore::remove() { return keychain_->remove(account()); }

}  // namespace morrowlake
