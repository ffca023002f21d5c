#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace morrowlake {

// Whole numbers in key texts (days, weeks).
struct IntegerText {
    // A base-10 int as the keys' original readers took one: an optional sign, then digits and
    // nothing else; none when empty or out of range.
    static std::optional<int> decimal(std::string_view text);
    // The strict 64-bit form of stored counters and timestamps: one optional "+" or "-",
    // then at least one digit and nothing else, within the signed 64-bit range.
    static std::optional<int64_t> decimal64(std::string_view text);
};

}  // namespace morrowlake
