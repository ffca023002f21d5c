#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Activity/ActivityDayRecord.hpp"
#include "Core/Activity/ActivityPeriodInput.hpp"
#include "Core/Calendar/Calendar.hpp"
#include "Core/Days/DayStats.hpp"
#include "Core/Events/Event.hpp"
#include "Core/Events/WiFiHistory.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Core/Places/DayPlacesBuilder.hpp"
#include "Core/Places/PlaceRollup.hpp"
#include "Core/Places/RootAvailability.hpp"
#include "Core/Presentation/AttentionSummary.hpp"
#include "Core/Presentation/DayLanes.hpp"
#include "Core/Presentation/DayLanesBuilder.hpp"

namespace morrowlake {

class Database;

// Where a day's lanes came from; stored as the raw value.
struct DayLanesSource {
    enum Value : uint8_t { raw, stored, none };

    constexpr DayLanesSource() : value(none) {}
    constexpr DayLanesSource(Value value) : value(value) {}

    static std::optional<DayLanesSource> fromRawValue(std::string_view text);
    std::string_view rawValue() const;

    friend constexpr bool operator==(DayLanesSource, DayLanesSource) = default;

    Value value;
};

// One day as the day view and the period detail show it.
struct DayLanesLoaded {
    std::optional<DayLanes> lanes;  // none when the day has no places record
    DayLanesSource source;
    std::optional<DayStats> stats;
    int64_t activeMinutes = 0;
    bool hasLegacyChangesOnly = false;  // file events but no change rows
    AttentionSummary attention;
    WiFiHistory wifi;  // empty unless the day has raw rows

    // No lanes, or lanes with nothing to draw.
    bool isEmpty() const;

    // The one way from a day's input and its built record to what is shown, for the day view
    // and for a period's one-day detail alike: raw when the record was derived from raw rows,
    // else stored when it has places, else none. `wifi` is the day's history built from its
    // events; `roots` the watched roots for the heat rows' paths (empty: no paths).
    static DayLanesLoaded make(const ActivityPeriodInput::Day& input, const ActivityDayRecord& record,
                               const WiFiHistory& wifi, Instant now, const std::vector<std::string>& roots,
                               const Calendar& calendar = Calendar::current());
    // The same from what it reads of the input: its prompt marks and whether it has file
    // events but no change rows, so a cache can keep those instead of the rows.
    static DayLanesLoaded make(const std::vector<PromptMark>& prompts, bool hasLegacyChangesOnly,
                               const ActivityDayRecord& record, const WiFiHistory& wifi, Instant now,
                               const std::vector<std::string>& roots, const Calendar& calendar = Calendar::current());
    static bool legacyChangesOnly(const ActivityPeriodInput::Day& input);

    friend bool operator==(const DayLanesLoaded&, const DayLanesLoaded&) = default;
};

// Loads one day for the day view: the day record as a period load builds it, then its lanes.
// With `derived`, a finished day is read from its current stored records, else from what
// `derived` kept of it, and built from its rows (then kept there, and stored where `derived`
// stores) only when neither holds it; today's changes fold forward through the services'
// kept tree, shared by every copy. Without `derived` every load reads the day's rows and
// builds it. Every failed read fails the load.
class DayLanesLoader {
public:
    DayLanesLoader(std::shared_ptr<Database> database, Calendar calendar, PlaceRollup::Configuration configuration,
                   RootAvailability availableRoots, DayPlacesBuilder::Services services = {},
                   std::shared_ptr<DerivedDays> derived = nullptr);

    // A key that is not a real date loads as nothing (source none), without reading.
    DayLanesLoaded load(std::string_view dayKey, const std::vector<std::string>& roots, Instant now) const;

    // The prompt events in order; a prompt's key is its working folder.
    static std::vector<PromptMark> promptMarks(const std::vector<Event>& events);

    const Calendar& calendar() const { return calendar_; }
    const PlaceRollup::Configuration& configuration() const { return configuration_; }
    const RootAvailability& availableRoots() const { return availableRoots_; }

private:
    // A finished day from its records and its few prompt and Wi-Fi rows; none when its
    // statistics are not those of its rows.
    std::optional<DayLanesLoaded> fromRecords(const ActivityDayRecord::Finished& day, const std::vector<std::string>& roots,
                                              Instant now) const;

    std::shared_ptr<Database> database_;
    Calendar calendar_;
    PlaceRollup::Configuration configuration_;
    RootAvailability availableRoots_;
    DayPlacesBuilder::Services services_;
    std::shared_ptr<DerivedDays> derived_;
};

}  // namespace morrowlake
