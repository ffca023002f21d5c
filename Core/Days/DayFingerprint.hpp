#pragma once

#include <cstdint>

namespace morrowlake {

// A summary of one local day's raw rows; a derived record whose stored
// fingerprint differs from the current one is rebuilt.
struct DayFingerprint {
    int64_t events = 0;   // row count
    int64_t maxTs = 0;    // latest ts or last_ts
    int64_t samples = 0;  // sum of the non-negative sample counts
    int64_t hidden = 0;   // window rows with a hidden reason

    friend bool operator==(const DayFingerprint&, const DayFingerprint&) = default;
};

}  // namespace morrowlake
