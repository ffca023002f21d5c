#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Places/PlaceWeight.hpp"

namespace morrowlake {

// One line of a roll-up's explanation: what happened to one place, and why in numbers.
struct PlaceDecision {
    // Raw values are the case names.
    struct Outcome {
        enum Value : uint8_t { shown, dominated, split, clustered, folded, kept, trimmed, budget };

        constexpr Outcome(Value value) : value(value) {}

        // Exact, case-sensitive match of a raw value.
        static std::optional<Outcome> fromRawValue(std::string_view raw);
        std::string_view rawValue() const;

        friend constexpr bool operator==(Outcome, Outcome) = default;

        Value value;
    };

    std::vector<std::string> path;
    std::string label;
    Outcome outcome = Outcome::shown;
    // Rank over the root's rank; for trimmed rows their here + away over the nameable total.
    double share = 0;
    PlaceWeight weight;
    int depth = 0;
    int clusterChildren = 0;
    double clusterLargestShare = 0;
    int budget = 0;
    int budgetOf = 0;

    friend bool operator==(const PlaceDecision&, const PlaceDecision&) = default;
};

}  // namespace morrowlake

template <>
struct std::hash<morrowlake::PlaceDecision::Outcome> {
    std::size_t operator()(morrowlake::PlaceDecision::Outcome outcome) const noexcept { return outcome.value; }
};
