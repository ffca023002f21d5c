#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Calendar/Calendar.hpp"
#include "Core/Calendar/RangeNavigation.hpp"
#include "Core/Days/DayStats.hpp"

namespace morrowlake {

// The statistical summary of a range of days, folded from the stored day statistics.
struct RangeGlance {
    static constexpr size_t maxListEntries = 5;

    // One bar of a per-column activity chart.
    struct Bar {
        std::string key;
        std::string label;
        int64_t minutes = 0;
        double fraction = 0;  // against the tallest bar, 0 to 1
        bool isCurrent = false;
        bool isMajor = false;

        bool operator==(const Bar&) const = default;
    };

    struct ThreadCounts {
        int64_t total = 0;
        int64_t newThreads = 0;  // "new" is a keyword
        int64_t continuing = 0;
        int64_t wentQuiet = 0;

        bool operator==(const ThreadCounts&) const = default;
    };

    int64_t totalActiveMinutes = 0;
    int64_t activeDayCount = 0;
    int64_t averageMinutesPerActiveDay = 0;
    std::vector<Bar> bars;
    std::vector<int64_t> hourMinutes;  // empty or 24 entries
    ThreadCounts threads;
    std::vector<DayStats::AppStat> topApps;
    std::map<std::string, int64_t> promptCounts;
    int64_t fileChanges = 0;
    std::vector<DayStats::DirectoryStat> topDirectories;
    int64_t noisyDirectories = 0;
    int64_t hiddenMinutes = 0;
    std::optional<std::string> headline;
    std::optional<std::string> note;
    int64_t daysWithStats = 0;

    static RangeGlance empty() { return RangeGlance(); }

    // A repeated key counts again; a day without statistics adds only its minutes.
    static RangeGlance aggregate(const std::vector<std::string>& dayKeys,
                                 const std::map<std::string, int64_t>& minutesByDay,
                                 const std::map<std::string, DayStats>& stats);
    // One bar per day, week, month or year column of the range; weekdays in `calendar`.
    static std::vector<Bar> placeBars(const RangeNavigation& range, const std::map<std::string, int64_t>& minutesByDay,
                                      std::string_view todayKey, const Calendar& calendar = Calendar::current());

    int64_t promptTotal() const;
    int64_t prompts(std::string_view key) const;
    bool isEmpty() const;

    bool operator==(const RangeGlance&) const = default;
};

}  // namespace morrowlake
