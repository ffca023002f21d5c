#pragma once

#include <cstdint>
#include <optional>

namespace morrowlake {

// Where the capture controller opens and closes the all-tools exclusion windows that the agent
// readers drop late-read activity in. Each call is one update of the stored windows; throws
// the store's error.
class CaptureExclusionRecorder {
public:
    virtual ~CaptureExclusionRecorder() = default;
    // Opens a window at `now` (whole seconds), until `until` or without an end.
    virtual void open(int64_t now, std::optional<int64_t> until) = 0;
    // Ends every window at `now`.
    virtual void close(int64_t now) = 0;
};

}  // namespace morrowlake
