#include "App/Features/Activity/ActivityPageLoader.hpp"

#include <optional>
#include <string>

#include "Core/Activity/ActivityHistoryStore.hpp"
#include "Core/Calendar/Calendar.hpp"
#include "Core/Foundation/CancellationError.hpp"

namespace morrowlake {

ActivityPageLoader::Snapshot ActivityPageLoader::load(const FeatureStores& stores, const HistoryRange& selection,
                                                      ActivityPeriodStore& periodStore, const Clock& clock,
                                                      const std::function<bool()>& isCancelled) {
    const Calendar calendar = Calendar::current();
    std::optional<std::string> earliest;
    if (selection.preset == HistoryRangePreset::all) {
        earliest = ActivityHistoryStore(stores.database, stores.events, calendar).earliestDay();
        if (isCancelled && isCancelled()) throw CancellationError();
    }
    const RangeNavigation range = selection.resolve(clock.now(), earliest, calendar);
    return periodStore.load(range, clock.now(), isCancelled);
}

}  // namespace morrowlake
