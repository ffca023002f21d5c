#pragma once

#include <optional>
#include <string_view>

namespace morrowlake {

// Whole numbers in key texts (days, weeks).
struct IntegerText {
    // A base-10 int as the keys' original readers took one: an optional sign, then digits and
    // nothing else; none when empty or out of range.
    static std::optional<int> decimal(std::string_view text);
};

}  // namespace morrowlake
