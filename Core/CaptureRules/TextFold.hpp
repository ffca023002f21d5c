#pragma once

#include <string>
#include <string_view>

namespace morrowlake {

// The one folding of text for matching: compatibility forms, case and diacritics
// folded, every dash made "-", every run of white space one " ", both ends trimmed.
// fold(fold(x)) == fold(x), so folded needles can be compared with folded text.
struct TextFold {
    static std::string fold(std::string_view text);
};

}  // namespace morrowlake
