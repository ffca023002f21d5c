#include "App/Features/Activity/RetainedSummary.hpp"

#include "Core/Calendar/ActiveTimeFormatting.hpp"
#include "Core/Foundation/CountFormatting.hpp"
#include "Core/Foundation/PlatformWording.hpp"

namespace morrowlake {

RetainedSummary retainedSummary(const PlacesRangeLoaded& legacy, const Locale& locale) {
    RetainedSummary summary;
    summary.atYourComputer =
        PlatformWording::text("At your Mac: ") + ActiveTimeFormatting::compact(legacy.glance.totalActiveMinutes);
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
