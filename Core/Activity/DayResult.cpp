#include "Core/Activity/DayResult.hpp"

#include "Core/Activity/ActivityArchive.hpp"
#include "Core/Activity/ActivityInvestigation.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Days/DayStatsBuilder.hpp"
#include "Core/Foundation/Log.hpp"

namespace morrowlake {

DayResult DayResult::build(std::string_view dayKey, const ActivityPeriodInput::Day& input, std::string_view today,
                           Instant now, ProjectUnitResolver& units, const RootAvailability& roots,
                           const Calendar& calendar, const DayPlacesBuilder::Services& services) {
    DayResult result;
    result.wifi = WiFiHistory::build(input.events);
    if (dayKey == today || (dayKey < today && input.hasRaw())) {
        std::vector<ActivitySlice> slices = ActivityInvestigation::slices(dayKey, input.events, input.changes, input.agents,
                                                                          now, input.heartbeat, units, calendar);
        if (std::optional<LocalDay::Range> range = LocalDay::range(dayKey, calendar)) {
            const int64_t nowSeconds = unixSeconds(now);
            const std::vector<ActiveSpan> spans = DayStatsBuilder::spans(input.events, *range, nowSeconds, input.heartbeat);
            for (ActivitySlice& slice : ActivityInvestigation::presenceSlices(spans)) slices.push_back(std::move(slice));
            for (ActivitySlice& slice : ActivityInvestigation::wifiSlices(result.wifi, *range, nowSeconds)) {
                slices.push_back(std::move(slice));
            }
        }
        result.slices = std::move(slices);
    } else if (input.archive) {
        try {
            result.slices = ActivityArchive::decode(*input.archive);
        } catch (...) {
            Log::store().failure("The activity archive of %{public}s does not decode; the day counts as missing",
                                 {std::string(dayKey)}, std::current_exception());
        }
    }
    ActivityDayRecord::Built built = ActivityDayRecord::buildWithTrees(dayKey, input, now, roots, calendar, services);
    result.record = std::move(built.record);
    result.trees = std::move(built.trees);
    return result;
}

}  // namespace morrowlake
