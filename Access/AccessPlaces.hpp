#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "Access/AccessSchema.hpp"
#include "Core/Calendar/Calendar.hpp"

namespace morrowlake {

// One member of a cluster row. Weights are whole units of the tree (changes or seconds).
struct AccessPlaceMember {
    std::string label;  // "child k" when names are withheld
    int64_t here = 0;
    int64_t away = 0;
    int64_t agent = 0;
    int64_t total = 0;  // here + away, rounded from the unrounded sum
    double share = 0;

    AccessPlaceMember() = default;
    AccessPlaceMember(std::string label, int64_t here, int64_t away, int64_t agent, int64_t total, double share);

    nlohmann::json json() const;
    static AccessPlaceMember fromJSON(const nlohmann::json& value);

    friend bool operator==(const AccessPlaceMember&, const AccessPlaceMember&) = default;
};

// One decision of a roll-up, as `explain` lists it.
struct AccessPlaceDecision {
    std::string outcome;  // the outcome's raw value
    std::string label;    // "node at depth d" when names are withheld
    std::vector<std::string> path;
    int64_t depth = 0;
    double share = 0;  // unrounded
    std::optional<int64_t> clusterChildren;     // clustered only
    std::optional<double> clusterLargestShare;  // clustered only
    std::optional<int64_t> budget;              // budget only
    std::optional<int64_t> budgetOf;            // budget only

    AccessPlaceDecision() = default;
    AccessPlaceDecision(std::string outcome, std::string label, std::vector<std::string> path, int64_t depth,
                        double share, std::optional<int64_t> clusterChildren,
                        std::optional<double> clusterLargestShare, std::optional<int64_t> budget,
                        std::optional<int64_t> budgetOf);

    nlohmann::json json() const;
    static AccessPlaceDecision fromJSON(const nlohmann::json& value);

    friend bool operator==(const AccessPlaceDecision&, const AccessPlaceDecision&) = default;
};

// One row of a place tree.
struct AccessPlaceRow {
    std::string kind;  // "place", "node_other", "cluster", "other", "background"
    std::string label;
    std::vector<std::string> path;  // empty for merged Other/Background rows and without names
    int64_t depth = 0;              // of the path before it was emptied
    bool named = false;
    int64_t here = 0;
    int64_t away = 0;
    int64_t agent = 0;
    int64_t total = 0;
    double share = 0;
    int64_t folded = 0;
    std::optional<std::string> marks;
    std::optional<std::vector<AccessPlaceMember>> members;
    std::optional<std::vector<std::string>> flags;  // wire names, only when a flag is set
    std::optional<std::string> changesUnder;        // changes rows with a path only

    AccessPlaceRow() = default;
    AccessPlaceRow(std::string kind, std::string label, std::vector<std::string> path, int64_t depth, bool named,
                   int64_t here, int64_t away, int64_t agent, int64_t total, double share, int64_t folded,
                   std::optional<std::string> marks, std::optional<std::vector<AccessPlaceMember>> members,
                   std::optional<std::vector<std::string>> flags, std::optional<std::string> changesUnder);

    nlohmann::json json() const;
    static AccessPlaceRow fromJSON(const nlohmann::json& value);

    friend bool operator==(const AccessPlaceRow&, const AccessPlaceRow&) = default;
};

// One tree of a places or day-lanes answer.
struct AccessPlaceTree {
    std::string tree;    // the kind's raw value
    std::string unit;    // "changes" or "seconds"
    std::string source;  // "raw", "stored" or (day lanes) "derived"
    std::vector<AccessPlaceRow> rows;
    int64_t here = 0;
    int64_t away = 0;
    int64_t agent = 0;
    int64_t total = 0;
    int64_t namedCount = 0;
    int64_t otherPlaces = 0;
    int64_t otherTotal = 0;
    int64_t backgroundTotal = 0;
    std::vector<std::string> missingDays;
    std::optional<std::vector<AccessPlaceDecision>> decisions;  // only when explaining

    AccessPlaceTree() = default;
    AccessPlaceTree(std::string tree, std::string unit, std::string source, std::vector<AccessPlaceRow> rows,
                    int64_t here, int64_t away, int64_t agent, int64_t total, int64_t namedCount, int64_t otherPlaces,
                    int64_t otherTotal, int64_t backgroundTotal, std::vector<std::string> missingDays,
                    std::optional<std::vector<AccessPlaceDecision>> decisions);

    nlohmann::json json() const;
    static AccessPlaceTree fromJSON(const nlohmann::json& value);

    friend bool operator==(const AccessPlaceTree&, const AccessPlaceTree&) = default;
};

// The named spans of the places query; encoded as the raw value.
struct AccessPlaceRange {
    enum Value : uint8_t { day, week, fourWeeks, quarter };

    constexpr AccessPlaceRange() : value(day) {}
    constexpr AccessPlaceRange(Value value) : value(value) {}

    static const std::array<AccessPlaceRange, 4>& allCases();
    // "day", "week", "4weeks", "quarter".
    std::string_view rawValue() const;

    // Absent or empty: day; "month": fourWeeks; else a raw value exactly, or
    // AccessError::badArgument.
    static AccessPlaceRange parse(const std::optional<std::string>& text);
    // The first and last day key of this span around the day: the day itself, or the 1, 4 or
    // 13 ISO weeks ending with the day's week. None when the day's week cannot be resolved.
    std::optional<std::pair<std::string, std::string>> days(std::string_view containing,
                                                            const Calendar& calendar = Calendar::current()) const;

    friend constexpr bool operator==(AccessPlaceRange, AccessPlaceRange) = default;

    Value value;
};

// A resolved places span: both days included, with the label the answer carries.
struct AccessPlacesSpan {
    std::string from;
    std::string to;
    std::string label;  // a named span's raw value, else "day" or "custom"

    friend bool operator==(const AccessPlacesSpan&, const AccessPlacesSpan&) = default;
};

// The places answer: one rolled tree per selected kind over the span.
struct AccessPlacesResponse {
    int schemaVersion = AccessSchema::version;
    std::string range;
    std::string from;
    std::string to;
    int64_t days = 0;
    std::vector<AccessPlaceTree> trees;
    std::vector<std::string> notes;
    std::vector<std::string> omitted;

    AccessPlacesResponse() = default;
    AccessPlacesResponse(int schemaVersion, std::string range, std::string from, std::string to, int64_t days,
                         std::vector<AccessPlaceTree> trees, std::vector<std::string> notes,
                         std::vector<std::string> omitted);

    nlohmann::json json() const;
    static AccessPlacesResponse fromJSON(const nlohmann::json& value);

    friend bool operator==(const AccessPlacesResponse&, const AccessPlacesResponse&) = default;
};

}  // namespace morrowlake
