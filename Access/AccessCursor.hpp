#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace morrowlake {

struct Event;

// The page cursor of the raw pages: the last returned row's ts, ".", its row id, in base 10.
// Not bound to the filters of the call that made it.
struct AccessCursor {
    struct Position {
        int64_t ts = 0;
        int64_t id = 0;
        friend bool operator==(const Position&, const Position&) = default;
    };

    // A row without id counts as id 0.
    static std::string make(const Event& event);
    static std::string make(int64_t ts, int64_t id);
    // Split at ".", empty pieces dropped ("12..34" is 12 and 34); exactly two pieces, each ASCII
    // digits with one optional sign, within 64 bits. Anything else is AccessError::badArgument.
    static Position parse(std::string_view text);
};

}  // namespace morrowlake
