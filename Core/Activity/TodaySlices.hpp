#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Core/Activity/ActivityInvestigation.hpp"
#include "Core/Activity/ActivitySlice.hpp"
#include "Core/Changes/ChangeRow.hpp"
#include "Core/Concurrency/BootClock.hpp"
#include "Core/Places/ProjectUnitResolver.hpp"

namespace morrowlake {

// The change slices of the day still being written, for a deriving process that cuts them
// again and again: the attribution of every file seen so far is kept, so a cut works out only
// the files of the rows new since the last one (the growing bucket and any new ones). The
// kept attributions go with the day and after the boundary memo's lifetime, as TodayChanges'
// folded tree does. Every answer equals ActivityInvestigation::changeSlices over the same
// rows. Safe across threads.
class TodaySlices {
public:
    using Now = std::function<BootClock::time_point()>;

    explicit TodaySlices(Now now = &BootClock::now);

    // `units` attributes the files not seen before.
    std::vector<ActivitySlice> changeSlices(std::string_view dayKey, const std::vector<ChangeRow>& rows,
                                            ProjectUnitResolver& units);
    // Whether the last cut started from kept attributions.
    bool lastWasIncremental() const;
    // Files whose attribution is kept.
    size_t keptFiles() const;

    // Each file's attribution, keyed as ActivityInvestigation::changeKey keys its rows.
    using Files = std::unordered_map<std::string, ActivityInvestigation::FileAttribution>;
    // The attributions kept for `dayKey`, for a later process to start from; none when they
    // are of another day or past the memo's lifetime.
    Files kept(std::string_view dayKey) const;
    // Takes attributions worked out for `dayKey` (stored with the day's derivation by an earlier
    // process) as its own, kept from now on as if worked out now: the next cut of the day starts
    // from them.
    void restore(std::string_view dayKey, Files files);

private:
    Now now_;
    mutable std::mutex mutex_;
    std::string dayKey_;
    Files files_;
    BootClock::time_point keptSince_{};
    bool incremental_ = false;
};

}  // namespace morrowlake
