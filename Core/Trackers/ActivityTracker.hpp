#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "Core/Activity/ActivitySlice.hpp"
#include "Core/Activity/TrackerEntry.hpp"

namespace morrowlake {

// A named set of entries the user defined; its time is the union of every slice any entry
// matches. `id` is a UUID as 36-character upper-case hyphenated text.
struct ActivityTracker {
    std::string id;
    std::string name;
    std::vector<TrackerEntry> entries;  // the user's order, duplicates kept

    ActivityTracker() = default;
    // `id` upper-cased; makeID() gives a fresh one.
    ActivityTracker(std::string_view id, std::string name, std::vector<TrackerEntry> entries);

    // True when some entry matches, trying them in order; no entries match nothing.
    bool matches(const ActivitySlice& slice) const;

    // A random (version 4) UUID text, upper-case.
    static std::string makeID();
    // The upper-case form of a hyphenated UUID text in either case; none for anything else.
    static std::optional<std::string> parseID(std::string_view text);

    // {"id", "name", "entries"} in that order.
    nlohmann::ordered_json toJSON() const;
    // All three keys required, a valid UUID text; anything else throws TrackerError.
    static ActivityTracker fromJSON(const nlohmann::json& json);

    // The trackers file's bytes: one compact array. Invalid UTF-8 is written as U+FFFD.
    static std::string encode(const std::vector<ActivityTracker>& trackers);
    // Throws TrackerError for anything but an array of valid trackers.
    static std::vector<ActivityTracker> decode(std::string_view text);

    friend bool operator==(const ActivityTracker&, const ActivityTracker&) = default;
};

}  // namespace morrowlake
