#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace morrowlake {

// Trims code points from both ends of UTF-8 text; stops at the first invalid byte.
struct UnicodeTrim {
    static std::string trimming(std::string_view text, const std::function<bool(char32_t)>& shouldTrim);
    // Unicode white space, line breaks included.
    static std::string trimmingWhitespaceAndNewlines(std::string_view text);
    // Tabs and Unicode space separators only.
    static std::string trimmingHorizontalWhitespace(std::string_view text);
};

}  // namespace morrowlake
