#pragma once

#include <string>

namespace morrowlake {

// A failure status of the keyring: the Secret Service's (GError) code and message.
struct KeychainStatus {
    int code = 0;
    std::string message;

    // The message, or "status <code>" when there is none.
    std::string text() const { return message.empty() ? "status " + std::to_string(code) : message; }

    bool operator==(const KeychainStatus&) const = default;
};

}  // namespace morrowlake
