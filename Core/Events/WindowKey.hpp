#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace morrowlake {

// The key of a window row: bundle identifier, U+001F, the title cut to 200 characters.
struct WindowKey {
    static constexpr char separator = '\x1f';

    struct Parts {
        std::string bundleID;
        std::string title;
        friend bool operator==(const Parts&, const Parts&) = default;
    };

    static std::string make(std::string_view bundleID, std::string_view title);
    // Splits at the first separator; none when the key holds none.
    static std::optional<Parts> split(std::string_view key);
};

}  // namespace morrowlake
