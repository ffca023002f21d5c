#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Secret Service items (the desktop keyring) through libsecret's synchronous D-Bus calls.
// Items carry the attributes "service" and "account". Plain Linux, nothing of ours.
namespace morrowlake::platform::secretservice {

// Status codes of our own; any other code is a GError code from libsecret or GDBus.
inline constexpr int lockedWithoutPromptsCode = -1001;  // the keyring is locked and prompts are off
inline constexpr int unlockDismissedCode = -1002;       // the unlock prompt was dismissed
inline constexpr int noDefaultKeyringCode = -1003;      // no default collection, and none could be created
inline constexpr int noSecretServiceCode = -1004;       // nothing answers for the Secret Service on the bus

// The outcome of one call: ok, or a failure with its code and message.
struct Status {
    bool ok = true;
    int code = 0;
    std::string message;

    static Status success() { return {}; }
    static Status failure(int code, std::string message) { return {false, code, std::move(message)}; }
};

// The secret of the first item of (service, account); `secret` stays empty when there is none.
Status lookup(const std::string& service, const std::string& account, std::optional<std::vector<uint8_t>>& secret);

// Replaces the secret of the existing item, else adds an item to the default keyring; a missing
// default keyring is created ("Login", behind the alias "default") through the desktop's prompt.
Status store(const std::string& service, const std::string& account, const std::string& label,
             const std::vector<uint8_t>& secret);

// Deletes the items of (service, account); `removed` tells whether there was one.
Status remove(const std::string& service, const std::string& account, bool& removed);

// Whether a Secret Service answers on the session bus (false: noSecretServiceCode or another failure).
bool available();

// Process-wide: when off, a locked keyring is never unlocked (no prompt is shown) and the call fails
// with `lockedWithoutPromptsCode`. On by default.
void setPromptsAllowed(bool allowed);
bool promptsAllowed();

}  // namespace morrowlake::platform::secretservice
