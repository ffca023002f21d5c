#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "Core/Activity/ActivityPeriodInput.hpp"
#include "Core/Activity/DerivedDays.hpp"
#include "Core/Calendar/Calendar.hpp"
#include "Core/Days/DayStats.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Core/Places/DayPlaces.hpp"
#include "Core/Places/DayPlacesBuilder.hpp"
#include "Core/Places/PlaceRollup.hpp"
#include "Core/Places/RootAvailability.hpp"

namespace morrowlake {

class Database;

// A day's places, statistics and active minutes: built from its raw rows while it has any
// and is not in the future (`isLive`), else assembled from what was stored for it.
struct ActivityDayRecord {
    static constexpr int64_t pollSeconds = 20;

    std::optional<DayPlaces> places;
    std::optional<DayStats> stats;
    std::optional<int64_t> activeMinutes;
    bool isLive = false;

    struct Built;

    // What a record built from raw rows took of the day's change rows (and old file events),
    // so a day whose change rows did not change is built again without reading them.
    struct Changes {
        bool rows = false;  // the day had change rows
        DayPlacesBuilder::Changes places;
        DayStatsBuilder::ChangeTotals stats;
        friend bool operator==(const Changes&, const Changes&) = default;
    };

    // The record and, when built from raw rows of a real day, its four unrolled trees. Stored
    // texts that do not decode count as absent. Never fails. `configuration` is the roll-up
    // of a record built from raw rows.
    static Built buildWithTrees(std::string_view dayKey, const ActivityPeriodInput::Day& input, Instant now,
                                const RootAvailability& roots, const Calendar& calendar = Calendar::current(),
                                const DayPlacesBuilder::Services& services = {},
                                const PlaceRollup::Configuration& configuration = PlaceRollup::Configuration::standard);
    // Whether buildWithTrees builds the day's changes tree beside the rest of its record, on two
    // threads: a real day, finished or today, of enough change rows for a thread to pay.
    static bool buildsInParts(std::string_view dayKey, const ActivityPeriodInput::Day& input, Instant now,
                              const Calendar& calendar = Calendar::current());
    // buildWithTrees with `beside` run once: on a third thread, meanwhile, where the day builds
    // in parts, else before the build. It may run beside either part, so it must share nothing
    // with them that does not lock: not `services`' resolver or window payloads, nor the memo
    // of working folders their mapper remembers.
    static Built buildWithTrees(std::string_view dayKey, const ActivityPeriodInput::Day& input, Instant now,
                                const RootAvailability& roots, const Calendar& calendar,
                                const DayPlacesBuilder::Services& services,
                                const PlaceRollup::Configuration& configuration, const std::function<void()>& beside);
    // The same over `input` without its change rows, from what a build over all of them left
    // (`changes`, and the unrolled `changesTree` of its trees) while those rows are what they were.
    static Built buildWithTrees(std::string_view dayKey, const ActivityPeriodInput::Day& input, Changes changes,
                                PlaceTree changesTree, Instant now, const Calendar& calendar = Calendar::current(),
                                const DayPlacesBuilder::Services& services = {},
                                const PlaceRollup::Configuration& configuration = PlaceRollup::Configuration::standard);
    // The records of the days from `from` to `to` (inclusive) that have raw rows or stored
    // records, from one read. Empty without reading when the keys make no range.
    // `isCancelled` is asked between days; true throws CancellationError. `services` build the
    // days from raw rows (today's changes through their kept tree, when they have one).
    static std::map<std::string, ActivityDayRecord> load(Database& database, std::string_view from, std::string_view to,
                                                         Instant now, const RootAvailability& roots,
                                                         const Calendar& calendar = Calendar::current(),
                                                         const std::function<bool()>& isCancelled = {},
                                                         const DayPlacesBuilder::Services& services = {});

    // One day's places as load gives them, without its statistics: a finished day with raw
    // rows is taken from its stored places record while that carries the day's current
    // fingerprint (and every root counts), else built once and kept in `derived`. None for a
    // day load leaves out.
    struct Places {
        std::optional<DayPlaces> places;
        bool isLive = false;
        friend bool operator==(const Places&, const Places&) = default;
    };
    static std::optional<Places> loadPlaces(Database& database, std::string_view dayKey, Instant now,
                                            const RootAvailability& roots, const Calendar& calendar = Calendar::current(),
                                            DerivedDays* derived = nullptr, const DayPlacesBuilder::Services& services = {});

    // What a finished day with raw rows rests on, read from its counters and records without
    // its rows: the places that stand for it without a build (its current stored record, else
    // the one kept in `derived`), and the key a build of it is kept under. None for today, a
    // day to come, a key that is no real date, and a day loadPlaces takes as stored.
    struct Finished {
        std::string day;  // its key as the stores write it
        std::optional<DayPlaces> places;
        DerivedDays::Key key;
        // Its presence can no longer be live: what is built of it may be kept.
        bool settled = false;

        // The key of the day's statistics, which rest on its counters and heartbeat only.
        DerivedDays::Key statsKey() const { return DerivedDays::Key{key.version, key.heartbeat, {}, {}}; }
        // Keeps the places and statistics a build of the day from its rows gave in `derived`,
        // once the day is settled: until then it still moves with now.
        void keep(DerivedDays& derived, const ActivityDayRecord& built) const;
    };
    static std::optional<Finished> finished(Database& database, std::string_view dayKey, Instant now,
                                            const RootAvailability& roots, const Calendar& calendar = Calendar::current(),
                                            DerivedDays* derived = nullptr);

    friend bool operator==(const ActivityDayRecord&, const ActivityDayRecord&) = default;
};

struct ActivityDayRecord::Built {
    ActivityDayRecord record;
    std::optional<DayPlacesBuilder::Trees> trees;
    std::optional<Changes> changes;  // built from raw rows of a real day
};

}  // namespace morrowlake
