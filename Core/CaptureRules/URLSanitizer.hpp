#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace morrowlake {

// Reduces a recorded address to what may be stored.
struct URLSanitizer {
    // Scheme, host, port and path: user information, query and fragment are dropped;
    // script and data addresses keep only "scheme:". Text that does not parse is still
    // cut at its first "?" or "#". Never throws; stripped(stripped(x)) == stripped(x).
    static std::string stripped(std::string_view address);
    // Absent stays absent; text starting "http://" or "https://" (any case) is stripped;
    // anything else comes back unchanged.
    static std::optional<std::string> strippedIfWeb(const std::optional<std::string>& text);
};

}  // namespace morrowlake
