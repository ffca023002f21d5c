#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "Core/Activity/ActivityDayRecord.hpp"
#include "Core/Activity/ActivityInvestigation.hpp"
#include "Core/Activity/ActivityPeriodInput.hpp"
#include "Core/Activity/ActivitySlice.hpp"
#include "Core/Activity/TodaySlices.hpp"
#include "Core/Calendar/Calendar.hpp"
#include "Core/Events/WiFiHistory.hpp"
#include "Core/Events/WindowPayloads.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Core/Places/DayPlacesBuilder.hpp"
#include "Core/Places/PlacePathMapper.hpp"
#include "Core/Places/ProjectUnitResolver.hpp"
#include "Core/Places/RootAvailability.hpp"

namespace morrowlake {

// What a period load keeps of one day: its complete slice list, record, Wi-Fi history and,
// when built from raw rows, its unrolled place trees.
struct DayResult {
    using SliceList = std::shared_ptr<const std::vector<ActivitySlice>>;

    std::optional<std::vector<ActivitySlice>> slices;  // none: neither raw rows nor a readable archive
    // Folded: the slices instead as consecutive parts, the slices before the change slices, the
    // change slices (the list given to `fold`, shared) and the slices after them.
    std::vector<SliceList> parts;
    ActivityDayRecord record;
    WiFiHistory wifi;
    std::optional<DayPlacesBuilder::Trees> trees;

    // Today built from raw rows: what rests on its change rows, so that while they stay as they
    // are the day is built again from its other rows (`fold`). Its change slices are the
    // `changeSlices` slices from `firstChangeSlice` of the list.
    struct Kept {
        ActivityDayRecord::Changes record;
        size_t firstChangeSlice = 0;
        size_t changeSlices = 0;
        // What the unrolled changes tree holds, as approximateBytes counts it: the tree is the
        // same from one fold to the next, and a heavy day's is too large to walk at every tick.
        size_t changesTreeBytes = 0;
        // The window payloads the build decoded, handed on to the next fold while no other copy
        // of this shares them.
        std::shared_ptr<WindowPayloads> payloads;
        // The focus slices' texts the build worked out, handed on the same way.
        std::shared_ptr<ActivityInvestigation::FocusTexts> focus;
        // The agents' working folders as the mapper worked them out, for the next fold: answers
        // from the disk stand as long as the rest of what rests on it here does.
        std::shared_ptr<PlacePathMapper::WorkdirMemo> workdirs;
        // What the attention, websites and agents trees took of the rows that ended before
        // the open span's tail, for the next fold to add only what came after.
        std::shared_ptr<DayPlacesSettled> settled;
    };
    std::optional<Kept> kept;

    // Slices cut from raw rows for today and for past days that still have them (with one
    // presence slice per span and one Wi-Fi slice per named network), else decoded from the
    // day's archive. An archive that does not decode is logged and leaves `slices` absent: one
    // bad row must not fail a whole period. `units` is the load's resolver, shared by its days
    // and by the changes tree of a day built in full: it is made of `services`' boundaries
    // and mounts. Heavy today's slices are cut on a thread of their own beside its record,
    // whose changes tree then asks a resolver of its own.
    // With `todaySlices`, today's change slices are cut on the attributions it keeps.
    static DayResult build(std::string_view dayKey, const ActivityPeriodInput::Day& input, std::string_view today,
                           Instant now, ProjectUnitResolver& units, const RootAvailability& roots,
                           const Calendar& calendar = Calendar::current(),
                           const DayPlacesBuilder::Services& services = {}, TodaySlices* todaySlices = nullptr);

    // Today again from `input` read without its change rows, while those are what the result
    // that left `kept`, `changeSlices` (its change slices) and `changesTree` (its unrolled
    // changes tree) was built from: equals build over the whole input, its slices given as
    // `parts` (or, when nothing rests on the change rows, as build gives them). The rest
    // (activity, presence and Wi-Fi slices, the other trees, presence, statistics) is derived again.
    static DayResult fold(std::string_view dayKey, const ActivityPeriodInput::Day& input, Kept kept,
                          SliceList changeSlices, PlaceTree changesTree, Instant now,
                          ProjectUnitResolver& units, const RootAvailability& roots,
                          const Calendar& calendar = Calendar::current(),
                          const DayPlacesBuilder::Services& services = {});

    // Today's slices as build gave them, cut into the three parts a fold gives: the change
    // slices moved into a list of their own that the next fold shares.
    static std::vector<SliceList> splitAtChanges(std::vector<ActivitySlice> slices, const Kept& kept);

    // What the result holds in memory, roughly: sizes and string capacities, with a node's
    // bookkeeping for every tree and map entry. The period store's cache is bounded by it.
    size_t approximateBytes() const;
    static size_t approximateBytes(const std::vector<ActivitySlice>& slices);
};

}  // namespace morrowlake
