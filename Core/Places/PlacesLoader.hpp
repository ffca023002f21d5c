#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Calendar/Calendar.hpp"
#include "Core/Days/DayVersions.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Core/Foundation/Locale.hpp"
#include "Core/Foundation/MorrowlakeError.hpp"
#include "Core/Places/DayPlaces.hpp"
#include "Core/Places/DayPlacesBuilder.hpp"
#include "Core/Places/PlaceDecision.hpp"
#include "Core/Places/PlaceRollup.hpp"
#include "Core/Places/PlaceTree.hpp"
#include "Core/Places/PlaceTreeBuilder.hpp"
#include "Core/Places/RolledPlaces.hpp"
#include "Core/Places/RootAvailability.hpp"

namespace morrowlake {

class AgentWorkStore;
class Connection;
class ChangeStore;
class DayPlacesStore;
class EventStore;

// What one derivation of a finished day rests on: the day's counters, the heartbeat it was cut
// at (capped to the day's end), the agent work and the roots it counted.
struct DerivedDayKey {
    DayVersion version;
    std::optional<int64_t> heartbeat;
    DayFingerprint agents;                   // places only
    std::set<std::string> unavailableRoots;  // places only

    friend bool operator==(const DerivedDayKey&, const DerivedDayKey&) = default;
};

// Where a finished day's places are kept once derived, for every reader of the process (the
// derived-day service above this folder implements it).
class DerivedPlaces {
public:
    virtual ~DerivedPlaces() = default;
    virtual std::optional<DayPlaces> places(const std::string& dayKey, const DerivedDayKey& key) const = 0;
    virtual void keepPlaces(const std::string& dayKey, const DerivedDayKey& key, const DayPlaces& places) = 0;
};

// A places range the loader will not read.
class PlacesLoaderError : public MorrowlakeError {
public:
    enum class Kind { rangeTooLong };

    static PlacesLoaderError rangeTooLong(std::string_view firstDay, std::string_view lastDay, int64_t days);

    Kind kind() const { return kind_; }

private:
    PlacesLoaderError(Kind kind, const std::string& sentence) : MorrowlakeError(sentence), kind_(kind) {}

    Kind kind_;
};

// The roll-up of one tree kind over a range of days.
struct PlacesRange {
    PlaceTreeKind kind;
    std::string firstDay;  // as the caller gave it
    std::string lastDay;   // as the caller gave it
    RolledPlaces places;
    // False when rolled from stored records, and for an empty range.
    bool fromRawRows = false;
    // Days of the range without a stored record, in day order; empty when fromRawRows.
    std::vector<std::string> missingDays;
    std::vector<PlaceDecision> decisions;

    friend bool operator==(const PlacesRange&, const PlacesRange&) = default;
};

// Places of a range of days, or of one day, for readers outside the capture path. A range is
// rolled from the raw rows of the whole range while they still reach back to its first day
// and to every stored day in it, otherwise from the stored day records: never a mix, unless
// the loader mixes current records. Then a range in which some day's stored record is current
// (it carries the fingerprint the day's rows give now, and every root counts as it did for
// the record) is rolled from those records, from the records of days whose rows are gone, and
// from the raw rows of every other day: fast over heavy days, but a record keeps only the
// places its day showed, so a long range names fewer of them. Given `derived`, a finished day
// without a current record (its open span over, every root counting) stands as such a record
// too: taken from what `derived` kept of it, else built once and kept there (stored where
// `derived` stores), so that a range of heavy days not stored yet is derived once per process;
// day() takes a finished day without a record the same way, and builds today through the
// services' kept changes tree (a range rolls today's rows, which that bounded tree would not
// give exactly). Keeps no other state, so calls may come from any thread; they block and throw the
// stores' errors unchanged.
class PlacesLoader {
public:
    static constexpr const char* foldedLeaf = "Other";
    static constexpr const char* backgroundLeaf = "Background";
    static constexpr int64_t pollSeconds = 20;
    // About ten years; a longer range is refused before anything is read.
    static constexpr int64_t maximumRangeDays = 3660;

    enum class Mixing { never, currentRecords };

    // The stores must count days in this very calendar (std::invalid_argument otherwise).
    PlacesLoader(std::shared_ptr<EventStore> eventStore, std::shared_ptr<ChangeStore> changeStore,
                 std::shared_ptr<AgentWorkStore> agentWork, std::shared_ptr<DayPlacesStore> dayPlaces,
                 std::shared_ptr<const Clock> clock, Calendar calendar,
                 PlaceRollup::Configuration configuration = PlaceRollup::Configuration::standard,
                 RootAvailability availableRoots = RootAvailability::live(), DayPlacesBuilder::Services services = {},
                 Mixing mixing = Mixing::never, std::shared_ptr<DerivedPlaces> derived = nullptr);

    // Both days included. A key that is no real date, or a last day before the first, gives
    // the empty roll-up without a read; more than maximumRangeDays days throw PlacesLoaderError.
    PlacesRange range(PlaceTreeKind kind, std::string_view firstDay, std::string_view lastDay,
                      const RolledPlaces::PathSet& previous = {});
    // One range for each kind, in order, the stored records and the days' rows read once.
    std::vector<PlacesRange> ranges(const std::vector<PlaceTreeKind>& kinds, std::string_view firstDay,
                                    std::string_view lastDay, const RolledPlaces::PathSet& previous = {});
    // The stored record, else one built from the day's raw rows and not stored; none for a
    // day with neither, or a key that is no real date.
    std::optional<DayPlaces> day(std::string_view dayKey);

    // What the days' rows are now: the fingerprint the day places job stores for each day
    // that has rows (activity events, change rows, agent work), from the day counters, and
    // whether every stored root counts both for `availableRoots` and by the live rule (the
    // jobs' rules admit at least those).
    struct CurrentRows {
        std::map<std::string, DayVersion> versions;
        std::map<std::string, DayFingerprint> agents;
        std::map<std::string, DayFingerprint> fingerprints;
        bool rootsCount = true;
        // The stored roots that do not count for `availableRoots`.
        std::set<std::string> unavailableRoots;
    };
    static CurrentRows currentRows(Connection& db, const std::vector<std::string>& days, const Calendar& calendar,
                                   const RootAvailability& availableRoots);
    // A record of the current schema whose fingerprint is the day's rows' now.
    static bool isCurrent(const DayPlaces& record, const std::string& dayKey, const CurrentRows& rows);

    // Adds the rows of a stored day tree; Other and Background rows go under foldedLeaf and
    // backgroundLeaf. The stored tree's own totals are not used.
    static void merge(const DayPlaces::Tree& stored, PlaceTree& tree);
    // Empty when either key is no real date or the last lies before the first.
    static std::vector<std::string> dayKeys(std::string_view firstDay, std::string_view lastDay,
                                            const Calendar& calendar);

private:
    // The roll-up of a range in which some record is current.
    PlacesRange mixed(PlaceTreeKind kind, std::string_view firstDay, std::string_view lastDay,
                      const std::vector<std::string>& days, const std::map<std::string, DayPlaces>& stored,
                      const CurrentRows& rows, const RolledPlaces::PathSet& previous);
    // Without a current record: from the raw rows when `covers` (or nothing is stored) and
    // they give a tree, else from the stored records.
    PlacesRange rolled(PlaceTreeKind kind, std::string_view firstDay, std::string_view lastDay,
                       const std::vector<std::string>& days, const std::map<std::string, DayPlaces>& stored,
                       bool covers, const RolledPlaces::PathSet& previous);
    bool rawWindowCovers(const std::vector<std::string>& days, const std::map<std::string, DayPlaces>& stored);
    std::optional<PlaceTree> rawTree(PlaceTreeKind kind, const std::vector<std::string>& days);
    std::vector<PlaceTreeBuilder::Span> rangeSpans(const std::vector<std::string>& days);
    std::optional<PlaceTree> rawChanges(const std::vector<std::string>& days);
    std::optional<PlaceTree> rawAttention(const std::vector<std::string>& days, bool websites);
    std::optional<PlaceTree> rawAgents(const std::vector<std::string>& days);
    std::optional<int64_t> heartbeat();
    // The record a finished day's rows give now, built without a previous day's.
    std::optional<DayPlaces> build(std::string_view dayKey, std::optional<int64_t> heartbeat);
    // A finished day past its open span, with rows, whose roots all count: what `derived` may keep.
    bool derivable(const std::string& dayKey, const CurrentRows& rows) const;
    // The record of a finished, settled day as `derived` keeps it, built and kept when it
    // holds none; none for a day that is not both, or without `derived`.
    std::optional<DayPlaces> derivedDay(const std::string& dayKey, const CurrentRows& rows, std::optional<int64_t> heartbeat);

    std::shared_ptr<EventStore> eventStore_;
    std::shared_ptr<ChangeStore> changeStore_;
    std::shared_ptr<AgentWorkStore> agentWork_;
    std::shared_ptr<DayPlacesStore> dayPlaces_;
    std::shared_ptr<const Clock> clock_;
    Calendar calendar_;
    PlaceRollup::Configuration configuration_;
    RootAvailability availableRoots_;
    DayPlacesBuilder::Services services_;
    Mixing mixing_;
    std::shared_ptr<DerivedPlaces> derived_;
    Locale locale_;
};

}  // namespace morrowlake
