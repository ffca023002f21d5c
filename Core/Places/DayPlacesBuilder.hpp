#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Agents/AgentWork.hpp"
#include "Core/Calendar/Calendar.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Changes/ChangeRow.hpp"
#include "Core/Days/DayStatsBuilder.hpp"
#include "Core/Events/DayFingerprint.hpp"
#include "Core/Events/Event.hpp"
#include "Core/Events/WindowPayloads.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Core/Foundation/Locale.hpp"
#include "Core/Places/DayPlaces.hpp"
#include "Core/Places/MountTable.hpp"
#include "Core/Places/PlacePathMapper.hpp"
#include "Core/Places/PlaceRollup.hpp"
#include "Core/Places/PlaceTree.hpp"
#include "Core/Places/ProjectBoundaries.hpp"
#include "Core/Places/ProjectUnitResolver.hpp"
#include "Core/Places/RootAvailability.hpp"
#include "Core/Places/TodayChanges.hpp"

namespace morrowlake {

class DayPlacesSettled;

// What a places build reads of the system; the defaults are the live ones. Each build makes
// a fresh mapper and boundaries (which share the process memo) and reads the mount table once.
// A heavy day's record (finished or today) asks for its mappers from two threads at once.
struct DayPlacesServices {
    std::function<PlacePathMapper()> mapper = [] { return PlacePathMapper::standard(); };
    std::function<ProjectBoundaries()> boundaries = [] { return ProjectBoundaries::live(); };
    std::shared_ptr<const MountTable> mounts;
    std::optional<Locale> locale;  // the current one when none
    // With one, the changes tree of a day not yet over is rebuilt on the one kept from the
    // last build (same answer, only the new buckets added).
    std::shared_ptr<TodayChangesKeeper> today;
    // With one (made of the same boundaries and mounts, living through the build), a changes
    // tree built in full asks it rather than a resolver of its own: a day's slices and places
    // then walk each folder once, and read each `.git` file once where the mapper reads them
    // as the resolver does.
    ProjectUnitResolver* units = nullptr;
    // With one (living through the build), window payloads are decoded through it.
    WindowPayloads* payloads = nullptr;
    // With one, what DayFingerprint::make gives the build's events, as their read worked it out.
    const DayFingerprint* eventsFingerprint = nullptr;
    // With one, the attention, websites and agents trees of a day not yet over are built on
    // what it kept of the last build (same answer, only what ended since added).
    DayPlacesSettled* settled = nullptr;
};

// One local day's raw rows into its places record, beside the four unrolled trees. Pure
// apart from the disk reads of the changes tree (project markers, `.git` files).
struct DayPlacesBuilder {
    static constexpr int64_t slotSeconds = 900;
    static constexpr int defaultSlotCount = 96;

    // The four unrolled trees of a day or a period.
    struct Trees {
        PlaceTree changes{PlaceTreeKind::changes};
        PlaceTree attention{PlaceTreeKind::attention};
        PlaceTree websites{PlaceTreeKind::websites};
        PlaceTree agents{PlaceTreeKind::agents};

        PlaceTree& operator[](PlaceTreeKind kind);
        const PlaceTree& operator[](PlaceTreeKind kind) const;

        Trees withoutSlots() const&;
        Trees withoutSlots() &&;
        // Tree by tree; the kinds of the other trees are not compared.
        void merge(const Trees& other);
    };

    using Services = DayPlacesServices;

    struct Build {
        DayPlaces places;
        std::optional<Trees> trees;  // none for a day key that is not a date
    };

    // What a day's record takes of its change rows (and old file events): a day whose change
    // rows did not change is built again from these, its unrolled changes tree and its other
    // rows alone.
    struct Changes {
        DayPlaces::Tree tree;  // rolled, before the record is fitted
        int64_t total = 0;     // the tree's whole weight
        DayFingerprint fingerprint;  // of the change rows

        friend bool operator==(const Changes&, const Changes&) = default;
    };
    struct ChangesBuild {
        Changes changes;
        PlaceTree tree{PlaceTreeKind::changes};  // unrolled, without slots
    };

    DayPlacesBuilder() = delete;

    // `events` in the store's order, `changes` the day's change rows, `agentWork` the
    // intervals touching the day, `previous` the stored record of the day before.
    static Build buildWithTrees(std::string_view dayKey, const std::vector<Event>& events,
                                const std::vector<ChangeRow>& changes, const std::vector<AgentWork>& agentWork,
                                Instant now, const PlaceRollup::Configuration& configuration,
                                const std::optional<DayPlaces>& previous, int64_t pollSeconds,
                                const Calendar& calendar, const RootAvailability& roots,
                                std::optional<int64_t> heartbeat, const Services& services = {});
    // The changes part of buildWithTrees; none for a day key that is not a date.
    static std::optional<ChangesBuild> changes(std::string_view dayKey, const std::vector<Event>& events,
                                               const std::vector<ChangeRow>& changes, Instant now,
                                               const PlaceRollup::Configuration& configuration,
                                               const std::optional<DayPlaces>& previous, const Calendar& calendar,
                                               const RootAvailability& roots, const Services& services = {});
    // buildWithTrees over the change rows `changes` was made of (with the same configuration,
    // previous record, roots and services), taking `changesTree` (unrolled, without slots).
    static Build buildWithTrees(std::string_view dayKey, const std::vector<Event>& events, const Changes& changes,
                                PlaceTree changesTree, const std::vector<AgentWork>& agentWork, Instant now,
                                const PlaceRollup::Configuration& configuration,
                                const std::optional<DayPlaces>& previous, int64_t pollSeconds,
                                const Calendar& calendar, std::optional<int64_t> heartbeat,
                                const Services& services = {});
    // The attention, websites and agents trees buildWithTrees makes beside the changes tree,
    // with the day's slot weights: they rest on no change row. Empty for a key that is no date.
    static Trees otherTrees(std::string_view dayKey, const std::vector<Event>& events,
                            const std::vector<AgentWork>& agentWork, Instant now, int64_t pollSeconds,
                            const Calendar& calendar, std::optional<int64_t> heartbeat, const Services& services = {});
    // buildWithTrees over `others` as otherTrees gave them for the same arguments.
    static Build buildWithTrees(std::string_view dayKey, const std::vector<Event>& events, const Changes& changes,
                                PlaceTree changesTree, Trees others, const std::vector<AgentWork>& agentWork,
                                Instant now, const PlaceRollup::Configuration& configuration,
                                const std::optional<DayPlaces>& previous, int64_t pollSeconds,
                                const Calendar& calendar, std::optional<int64_t> heartbeat,
                                const Services& services = {});
    static DayPlaces build(std::string_view dayKey, const std::vector<Event>& events,
                           const std::vector<ChangeRow>& changes, const std::vector<AgentWork>& agentWork, Instant now,
                           const PlaceRollup::Configuration& configuration, const std::optional<DayPlaces>& previous,
                           int64_t pollSeconds, const Calendar& calendar, const RootAvailability& roots,
                           std::optional<int64_t> heartbeat, const Services& services = {});
    // The trees alone, without slot weights; none for a day key that is not a date.
    static std::optional<Trees> trees(std::string_view dayKey, const std::vector<Event>& events,
                                      const std::vector<ChangeRow>& changes, const std::vector<AgentWork>& agentWork,
                                      Instant now, int64_t pollSeconds, const Calendar& calendar,
                                      const RootAvailability& roots, std::optional<int64_t> heartbeat,
                                      const Services& services = {});

    // One rolled tree as stored: whole weights, marks against the tree's shared scale.
    static DayPlaces::Tree tree(const PlaceTree& tree, const PlaceRollup::Configuration& configuration,
                                const RolledPlaces::PathSet& previous, int slots,
                                const Locale& locale = Locale::current());
    // The day's spans: the active ones and the gaps between them, each gap in the state the
    // last "active_end" at its start names.
    static std::vector<DayPlaces::Span> presence(const std::vector<Event>& events, const std::vector<ActiveSpan>& spans,
                                                 LocalDay::Range dayRange);
    // Seconds of the range covered by at least one interval; open ones count until 1800 s
    // after their last activity, never past now.
    static int64_t agentCoverage(const std::vector<AgentWork>& work, LocalDay::Range range, int64_t now);

    // Nearest whole number, halves away from zero; never below 0.
    static int64_t rounded(double value);
    static std::string marks(const std::map<int, double>& slots, double scale, int count);
    static PresenceState state(const std::optional<std::string>& reason);
};

// The attention, websites and agents trees of a day not yet over, kept from one build to the
// next: what the windows and agent work that ended by a moment gave is added once, and each
// build adds only what ended later. It holds while those windows, the presence before that
// moment and the agent work are what they were; otherwise its part is built again in full.
// Every weight, rank and slot is a sum of whole seconds, so the parts add up to exactly what
// one pass over every row gives.
class DayPlacesSettled {
public:
    // The three trees with slot weights of the day `range` at `now` (before its end), as
    // DayPlacesBuilder::otherTrees builds them over these rows and the day's `spans`.
    DayPlacesBuilder::Trees trees(LocalDay::Range range, int64_t now, const std::vector<ActiveSpan>& spans,
                                  std::optional<int64_t> heartbeat, const std::vector<Event>& events,
                                  const std::vector<AgentWork>& work, int64_t pollSeconds,
                                  const DayPlacesServices& services, const std::shared_ptr<const MountTable>& mounts);

    // Which parts the last call found kept, rather than built again from every row.
    struct Reuse {
        bool windows = false;
        bool agents = false;
        friend bool operator==(const Reuse&, const Reuse&) = default;
    };
    Reuse lastReuse() const { return reuse_; }

    // Heap bytes held, as DayResult::approximateBytes counts them.
    size_t approximateBytes() const;

private:
    bool kept_ = false;
    LocalDay::Range range_;
    int64_t pollSeconds_ = 0;
    int64_t through_ = 0;
    std::vector<ActiveSpan> present_;  // the day's spans cut at `through_`
    std::vector<Event> windows_;       // the window rows ended by `through_`, in the rows' order
    PlaceTree attention_{PlaceTreeKind::attention};
    PlaceTree websites_{PlaceTreeKind::websites};
    // The agent work whole, as its labels rest on every interval; the intervals ended by
    // `through_` are in the tree.
    std::vector<AgentWork> work_;
    std::vector<std::string> labels_;
    PlaceTree agents_{PlaceTreeKind::agents};
    Reuse reuse_;
};

}  // namespace morrowlake
