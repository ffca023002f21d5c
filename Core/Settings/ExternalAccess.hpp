#pragma once

#include <string>
#include <string_view>

namespace morrowlake {

// The local API token: where it is kept, how it is made, compared and shown.
struct ExternalAccess {
    static constexpr const char* tokenKeychainAccount = "external-access-token";

    // 32 random bytes in URL-safe Base64 without padding: always 43 characters.
    static std::string makeToken();

    // Compares the UTF-8 bytes over the longer length, so the time taken does not
    // tell how many leading bytes matched; differing lengths are unequal.
    static bool constantTimeEquals(std::string_view lhs, std::string_view rhs);

    // 13 characters or more: the first four, eight "•" and the last four; shorter:
    // only "•", one per character but at least eight. Characters as the user sees them.
    static std::string maskToken(std::string_view token);
};

}  // namespace morrowlake
