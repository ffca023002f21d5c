#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Core/Calendar/Calendar.hpp"
#include "Core/Events/WindowPayload.hpp"

namespace morrowlake {

// When a window sample extends the newest window row in place instead of starting a row.
struct WindowMerge {
    // The newest window row as stored (NULL columns absent).
    struct Newest {
        std::optional<std::string> key;
        std::optional<std::string> payload;
        std::optional<int64_t> ts;
        std::optional<int64_t> lastTs;  // absent: ts
    };

    // True when nothing asks for a new row, the key and the decoded payload are unchanged, the
    // sample is neither before the row's start nor before its last sample (so last_ts never
    // moves backwards), at most 120 s (Defaults::windowCollapseMaxGapSeconds) have passed since
    // that last sample, and the sample falls on the local day of the row's start.
    static bool extends(const std::optional<Newest>& newest, bool startsNewEvent, std::string_view key,
                        const WindowPayload& payload, int64_t now, const Calendar& calendar);
};

}  // namespace morrowlake
