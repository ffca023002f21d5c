#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Calendar/Calendar.hpp"
#include "Core/Events/DayFingerprint.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Core/Places/DayPlaces.hpp"
#include "Core/Places/DayPlacesBuilder.hpp"
#include "Core/Places/PlaceRollup.hpp"
#include "Core/Places/RootAvailability.hpp"

namespace morrowlake {

class AgentWorkStore;
class ChangeStore;
class DayPlacesStore;
class EventStore;

// Keeps day_places in step with the raw rows: a day is rebuilt when its stored record is
// missing, of an older schema, or carries another fingerprint than its events, change rows
// and agent work give now; today's and yesterday's records go once those days have no rows.
// Calls run one at a time and block.
class DayPlacesJob {
public:
    static constexpr int64_t pollSeconds = 20;

    // The stores must count days in this very calendar (std::invalid_argument otherwise).
    // Roots on an unplugged volume keep counting by default: the fingerprint does not see
    // availability, and a record outlives its rows.
    DayPlacesJob(std::shared_ptr<EventStore> eventStore, std::shared_ptr<ChangeStore> changeStore,
                 std::shared_ptr<AgentWorkStore> agentWork, std::shared_ptr<DayPlacesStore> places,
                 std::shared_ptr<const Clock> clock, Calendar calendar,
                 PlaceRollup::Configuration configuration = PlaceRollup::Configuration::standard,
                 RootAvailability availableRoots = RootAvailability::keepingUnmounted(),
                 DayPlacesBuilder::Services services = {});

    // Builds and stores one day; none, and nothing written, for a day without rows, or an
    // older day with only agent work and a readable record. Row reads and the store throw.
    std::optional<DayPlaces> write(std::string_view dayKey);
    // Every stale day from the earliest to the latest raw row, and the young days, in
    // ascending order; gives the days written. A day that fails is logged and skipped; after
    // the last day the first failure is thrown.
    std::vector<std::string> backfill();
    // The same over the given days, both included (DayRecordError for a key that is no day).
    std::vector<std::string> backfill(std::string_view fromDayKey, std::string_view toDayKey);
    // The same as backfill(), the days before `dayKey` only (DayRecordError for a key that is
    // no day): a day still going on would be stale again at its next row.
    std::vector<std::string> backfillBefore(std::string_view dayKey);

private:
    std::optional<DayPlaces> writeDay(std::string_view dayKey);
    // The days from the earliest raw row to the latest, the young days among them.
    std::pair<std::string, std::string> rawDays();
    std::vector<std::string> backfillDays(const std::string& fromDayKey, const std::string& toDayKey);
    // Today and yesterday by the job's clock and calendar.
    std::set<std::string> youngDays() const;
    bool hasStoredPlaces(std::string_view dayKey);
    // The day's current fingerprints, and the days that have events or change rows.
    std::map<std::string, DayFingerprint> currentFingerprints(const std::string& fromDayKey,
                                                              const std::string& toDayKey,
                                                              std::set<std::string>& withRows);

    std::shared_ptr<EventStore> eventStore_;
    std::shared_ptr<ChangeStore> changeStore_;
    std::shared_ptr<AgentWorkStore> agentWork_;
    std::shared_ptr<DayPlacesStore> places_;
    std::shared_ptr<const Clock> clock_;
    Calendar calendar_;
    PlaceRollup::Configuration configuration_;
    RootAvailability availableRoots_;
    DayPlacesBuilder::Services services_;
    std::mutex mutex_;
};

}  // namespace morrowlake
