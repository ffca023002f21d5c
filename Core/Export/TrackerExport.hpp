#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "Core/Activity/ActivitySlice.hpp"
#include "Core/Activity/TrackerEntry.hpp"
#include "Core/Calendar/RangeNavigation.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Core/Places/RootAvailability.hpp"
#include "Core/Trackers/ActivityTimeline.hpp"
#include "Core/Trackers/ActivityTimelineDay.hpp"
#include "Core/Trackers/ActivityTracker.hpp"

namespace morrowlake {

class Database;

// Per-tracker daily totals of a date range, as the activity window counts them (overlapping
// slices once), written as a JSON tree and as a Markdown section.
struct TrackerExport {
    struct Day {
        std::string dayKey;
        ActivityTimeline::Totals totals;
        friend bool operator==(const Day&, const Day&) = default;
    };
    struct Tracker {
        std::string name;
        std::vector<TrackerEntry> entries;
        std::vector<Day> days;  // in range order; only days with time or changes
        ActivityTimeline::Totals totals;

        // Of wifi, vpn, microphone, camera, awake, presence (in that order), those an entry has.
        std::vector<TrackerEntry::Kind> contextKinds() const;
        friend bool operator==(const Tracker&, const Tracker&) = default;
    };
    struct Payload {
        std::string from;
        std::string to;
        std::vector<Tracker> trackers;  // in the input order
        std::vector<std::string> missingDays;
        friend bool operator==(const Payload&, const Payload&) = default;
    };

    using Records = std::map<std::string, std::vector<ActivitySlice>>;
    using SharedRecords = std::map<std::string, std::shared_ptr<const ActivityTimelineDay>>;

    // The two keys in either order, loaded through a fresh period store. Throws
    // DayRecordExport::ExportError::invalidRange for keys that make no range; the store's
    // errors pass unchanged. Without trackers nothing is read.
    static Payload load(std::shared_ptr<Database> database, std::string_view from, std::string_view to,
                        const std::vector<ActivityTracker>& trackers, Instant now, RootAvailability availableRoots);
    // Days after today are left out; a listed day without records is missing.
    static Payload build(const Records& records, const RangeNavigation& range,
                         const std::vector<ActivityTracker>& trackers, Instant now);
    static Payload build(const SharedRecords& records, const RangeNavigation& range,
                         const std::vector<ActivityTracker>& trackers, Instant now);
    // The document tree: keys sorted, every key present. Throws JSONWriteError for a text
    // that is not valid UTF-8.
    static nlohmann::json jsonObject(const Payload& payload);
    // The "## Trackers" section, ending in a line feed; empty without trackers.
    static std::string markdown(const Payload& payload);


private:
    using Lookup = std::function<const std::vector<ActivitySlice>*(const std::string&)>;
    static Payload build(const Lookup& lookup, const RangeNavigation& range,
                         const std::vector<ActivityTracker>& trackers, Instant now);
};

}  // namespace morrowlake
