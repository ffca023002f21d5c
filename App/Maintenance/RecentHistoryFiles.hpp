#pragma once

#include <filesystem>

#include "App/Shell/MainTask.hpp"
#include "Core/Events/HistoryRemovalRange.hpp"
#include "Core/Foundation/Clock.hpp"

namespace morrowlake {

// The data folder's files that may hold the moments a history clear erases: the entries directly
// inside "audio" and "memo-temp" and the pre-migration backup.
struct RecentHistoryFiles {
    static constexpr const char* folders[] = {"audio", "memo-temp"};

    // Removes those modified at or after the range's cutoff (all of them for `all`), the folders
    // in order, then the backup; missing ones are skipped. Symbolic links are removed, never
    // followed. Stops at the first failure and throws its FileError; what went stays gone.
    static void remove(const std::filesystem::path& container, HistoryRemovalRange range, Instant now);
};

// The capture steps around a history clear, so the clear can be tested against recording fakes;
// the live one goes through the capture wiring's controller, supervisor and agent-work tracker.
class HistoryCapture {
public:
    virtual ~HistoryCapture() = default;
    virtual MainTask<void> suspendForHistoryRemoval() = 0;
    virtual MainTask<void> stopAll() = 0;
    virtual MainTask<void> stopTracker() = 0;
    virtual MainTask<void> startTracker(double sweepInterval) = 0;
    virtual MainTask<void> startAll() = 0;
    virtual MainTask<void> finishHistoryRemoval() = 0;
    virtual MainTask<void> refresh() = 0;
};

}  // namespace morrowlake
