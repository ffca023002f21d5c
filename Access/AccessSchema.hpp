#pragma once

#include <cstdint>

namespace morrowlake {

// What every access query and record shares: the record version, page sizes (rows) and
// range limits (inclusive days).
struct AccessSchema {
    static constexpr int version = 2;
    static constexpr const char* serverName = "morrowlake";

    static constexpr int64_t defaultEventPageSize = 200;
    static constexpr int64_t maxEventPageSize = 1000;
    static constexpr int64_t defaultChangePageSize = 200;
    static constexpr int64_t maxChangePageSize = 1000;
    static constexpr int64_t defaultAgentWorkPageSize = 200;
    static constexpr int64_t maxAgentWorkPageSize = 1000;
    static constexpr int64_t defaultSearchResults = 50;
    static constexpr int64_t maxSearchResults = 200;
    static constexpr int64_t maxThreadPageSize = 500;
    static constexpr int64_t maxWeekPageSize = 200;
    static constexpr int64_t defaultDayPageSize = 30;
    static constexpr int64_t maxDayPageSize = 400;

    static constexpr int maxRangeDays = 1500;
    static constexpr int maxPlacesRangeDays = 92;
};

}  // namespace morrowlake
