#include "App/Features/Activity/RetainedSummary.hpp"

#include "Core/Calendar/ActiveTimeFormatting.hpp"
#include "Core/Foundation/CountFormatting.hpp"

namespace morrowlake {

RetainedSummary retainedSummary(const PlacesRangeLoaded& legacy, const Locale& locale) {
    RetainedSummary summary;
    summary.atYourComputer =
        std::string("At your computer: ") + ActiveTimeFormatting::compact(legacy.glance.totalActiveMinutes);
    for (const PlacesGridModel::Group& group : legacy.grid.groups) {
        for (const PlacesGridModel::Row& row : group.rows) {
            const int64_t total = row.header.here + row.header.away;
            summary.lines.push_back({row.header.label, row.group == PlaceTreeKind::changes
                                                           ? CountFormatting::count(total, locale)
                                                           : ActiveTimeFormatting::duration(total)});
        }
    }
    return summary;
}

}  // namespace morrowlake
