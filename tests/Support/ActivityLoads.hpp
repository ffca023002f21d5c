#pragma once

#include "App/Features/Activity/ActivityModel.hpp"
#include "Support/MainLoopWaits.hpp"

namespace morrowlake::testing {

// Asks the activity model for the period as its page on screen does (again, whatever its key),
// and turns the loop until the load and its render are done.
inline void loadPeriod(ActivityModel& activity, const HistoryRange& period) {
    activity.setOnScreen(true);
    const int64_t before = activity.generation();
    activity.showPeriod(period);
    if (activity.generation() == before) activity.retry();
    turnUntil([&] { return !activity.isLoading; });
}

}  // namespace morrowlake::testing
