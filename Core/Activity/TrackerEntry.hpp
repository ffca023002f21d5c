#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "Core/Activity/ActivitySlice.hpp"
#include "Core/Foundation/MorrowlakeError.hpp"

namespace morrowlake {

// Trackers or their file that cannot be read, decoded or written; the sentence says why.
class TrackerError : public MorrowlakeError {
public:
    using MorrowlakeError::MorrowlakeError;
};

// One thing activity slices can be attributed to: an app, a site, a folder, a project, an
// agent, a network, presence, a device user, power, a keep-awake app or a VPN. Value and
// label are kept in NFC, as slices are, so byte comparison is canonical comparison.
struct TrackerEntry {
    enum class Kind { app, website, folder, project, agent, wifi, presence, microphone, camera, power, awake, vpn };

    static constexpr const char* activeValue = "active";
    static constexpr const char* passiveValue = "passive";
    static constexpr const char* activeLabel = "At your Mac";
    static constexpr const char* passiveLabel = "Screen kept on";

    static constexpr std::array<Kind, 12> allCases{Kind::app,      Kind::website,    Kind::folder, Kind::project,
                                                   Kind::agent,    Kind::wifi,       Kind::presence,
                                                   Kind::microphone, Kind::camera,   Kind::power,  Kind::awake,
                                                   Kind::vpn};

    Kind kind = Kind::app;
    std::string value;  // the matching key
    std::string label;  // display text

    TrackerEntry() = default;
    // Value and label in NFC, invalid UTF-8 replaced.
    TrackerEntry(Kind kind, std::string_view value, std::string_view label);

    // "<kind>|<value>": entries differing only in label share it.
    std::string id() const;
    // The label in this system's words: a presence entry keeps the label it was stored with
    // (`activeLabel`) and shows "At your computer"; every other label is the user's own app, site or folder, shown as it is.
    std::string shownLabel() const;
    // The kind's symbol, except "play.rectangle" for presence labelled "Screen kept on".
    std::string_view symbol() const;

    // "Apps", "Websites", … and the system symbol names of the kinds.
    static std::string_view title(Kind kind);
    static std::string_view symbol(Kind kind);

    // Whether this entry claims the slice. ActivitySliceIndex answers the same rule by lookup:
    // change one, change both.
    bool matches(const ActivitySlice& slice) const;
    // The candidate entries the slices offer, one per id (the label of the last slice giving
    // it), sorted by kind raw value, label, value. Never a power entry.
    // The entry a slice of a named source (an app, a device, an agent, a network) offers: its
    // kind, and whether its value is the slice's bundle identifier when it has one, else its name.
    struct Named {
        Kind kind;
        bool byBundle;
    };
    static std::optional<Named> named(ActivitySlice::Source source);
    static std::vector<TrackerEntry> catalog(const std::vector<ActivitySlice>& slices);
    // The same over slices read in place.
    static std::vector<TrackerEntry> catalogInPlace(const std::vector<const ActivitySlice*>& slices);
    // The entries matching `query`, best first (see TrackerSearchIndex).
    static std::vector<TrackerEntry> search(std::string_view query, const std::vector<TrackerEntry>& entries);

    // {"kind", "value", "label"} in that order.
    nlohmann::ordered_json toJSON() const;
    // All three keys required as text and a known kind; anything else throws TrackerError.
    static TrackerEntry fromJSON(const nlohmann::json& json);

    friend bool operator==(const TrackerEntry&, const TrackerEntry&) = default;
};

// "app", "website", "folder", "project", "agent", "wifi", "presence", "microphone", "camera",
// "power", "awake", "vpn".
std::string_view rawValue(TrackerEntry::Kind kind);
std::optional<TrackerEntry::Kind> trackerKindFromRawValue(std::string_view raw);

// Agent names compare lower-cased (ICU root locale), in matching and in the index alike.
std::string agentMatchKey(std::string_view name);

}  // namespace morrowlake

template <>
struct std::hash<morrowlake::TrackerEntry> {
    std::size_t operator()(const morrowlake::TrackerEntry& entry) const noexcept;
};
