#pragma once

#include <cstdint>
#include <optional>

namespace morrowlake {

// The end of a presence span that has not closed yet, all in whole seconds.
struct OpenSpan {
    static constexpr int64_t staleAfterSeconds = 120;

    // The later of the heartbeat and the start is within the stale window of `now`.
    static bool isLive(int64_t openStart, std::optional<int64_t> heartbeat, int64_t now);
    static int64_t end(int64_t openStart, std::optional<int64_t> heartbeat, int64_t now, int64_t dayEnd,
                       std::optional<int64_t> nextStart);
};

}  // namespace morrowlake
