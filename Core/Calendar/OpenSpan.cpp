#include "Core/Calendar/OpenSpan.hpp"

#include <algorithm>

namespace morrowlake {

bool OpenSpan::isLive(int64_t openStart, std::optional<int64_t> heartbeat, int64_t now) {
    return std::max(openStart, heartbeat.value_or(0)) >= now - staleAfterSeconds;
}

int64_t OpenSpan::end(int64_t openStart, std::optional<int64_t> heartbeat, int64_t now, int64_t dayEnd,
                      std::optional<int64_t> nextStart) {
    int64_t result;
    if (nextStart) {
        result = heartbeat && *heartbeat > openStart && *heartbeat < *nextStart ? *heartbeat : openStart + 60;
        result = std::max(std::min(result, *nextStart), openStart);
    } else if (isLive(openStart, heartbeat, now)) {
        result = std::max(now, openStart);
    } else {
        result = heartbeat && *heartbeat > openStart ? *heartbeat : openStart + 60;
    }
    return std::min(result, dayEnd);
}

}  // namespace morrowlake
