#pragma once

#include <string>
#include <string_view>

namespace morrowlake {

// The one folding of text for matching: compatibility forms, case and diacritics
// folded, every dash made "-", every run of white space one " ", both ends trimmed.
// fold(fold(x)) == fold(x), so folded needles can be compared with folded text.
struct TextFold {
    static std::string fold(std::string_view text);
    // Canonical composition (NFC), so that texts which differ only in how accents are encoded
    // compare and hash equal; invalid UTF-8 becomes U+FFFD. ASCII and already-composed text
    // are returned as they are after a quick check.
    static std::string composed(std::string_view text);
};

}  // namespace morrowlake
