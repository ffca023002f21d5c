#pragma once

#include <cstdint>
#include <optional>

namespace morrowlake {

// The outcome of one window sample.
struct WindowWriteResult {
    std::optional<int64_t> eventID;  // none when the insert wrote no row
    bool collapsed = false;          // the newest window row was extended
    int64_t samples = 0;             // the row's count after the write; 0 when nothing was written

    friend bool operator==(const WindowWriteResult&, const WindowWriteResult&) = default;
};

}  // namespace morrowlake
