// AccessQueries::dayLanes: one day as its record holds it.
#include <utility>

#include "Access/AccessError.hpp"
#include "Access/AccessQueries.hpp"
#include "Access/AccessSchema.hpp"
#include "Core/Activity/ActivityDayRecord.hpp"

namespace morrowlake {

AccessDayLanes AccessQueries::dayLanes(std::string_view date) const {
    const ExternalAccessSettings consent = gate();
    std::string day = validateDay(date);

    // Today's changes fold forward through the kept tree the places queries share.
    DayPlacesBuilder::Services services;
    services.today = today_;
    std::optional<ActivityDayRecord::Places> found =
        ActivityDayRecord::loadPlaces(*database_, day, clock_->now(), availableRoots_, calendar_, derived_.get(), services);
    if (!found || !found->places) {
        throw AccessError::notFound(
            "No lanes for " + day +
            ": no stored shape or raw rows are available. Missing data is not proof of zero activity.");
    }
    const DayPlaces& places = *found->places;
    const std::string source = found->isLive ? "derived" : "stored";

    const bool allowsNames = consent.allows(AccessScope::places);
    std::vector<AccessPlaceTree> trees;
    trees.reserve(PlaceTreeKind::allCases().size());
    for (PlaceTreeKind kind : PlaceTreeKind::allCases()) {
        trees.push_back(tree(places.tree(kind), kind, allowsNames));
        trees.back().source = source;
    }

    std::vector<std::string> notes{
        "Marks are 96 characters, one per 15-minute slot from local midnight, each 0…3 and scaled against the busiest slot of that tree on that day."};
    if (found->isLive) notes.emplace_back("This record was built from the current raw rows, so it can still change.");
    if (!allowsNames) notes.emplace_back("Place names are withheld: the place_names scope is off.");

    std::vector<AccessPresenceSpan> presence(places.presence.begin(), places.presence.end());
    return AccessDayLanes(AccessSchema::version, std::move(day), source, places.schema, std::move(presence),
                          std::move(trees), AccessDayTotals(places.totals), std::move(notes),
                          omitted(consent, {AccessScope::places}));
}

}  // namespace morrowlake
