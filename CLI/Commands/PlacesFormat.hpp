#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Core/Places/PlaceDecision.hpp"
#include "Core/Places/PlaceWeight.hpp"
#include "Core/Places/RolledPlaces.hpp"

namespace morrowlake {

// The text of the `places` command: rolled places as indented trees with shares, amounts and
// the here / away / agent split, and the roll-up's decisions. Pure functions of their values.
struct PlacesFormat {
    static constexpr int shownFoldedDecisions = 5;

    // The named rows as a tree (a node's "other" row after all of its descendants), each
    // project anchor labelled once, dimmed for a terminal; then the Other and Background rows.
    static std::vector<std::string> tree(const RolledPlaces& places, bool dim);
    // Every decision's line, a run of folded ones at one depth cut after five.
    static std::vector<std::string> explanation(const std::vector<PlaceDecision>& decisions);
    static std::string line(const PlaceDecision& decision);
    // Share of the tree's total, amount, the here / away / agent split, and a folded count.
    static std::string numbers(const RolledPlaces::Row& row, const RolledPlaces& places);
    static std::string leaf(const RolledPlaces::Row& row);
    // A count of changes for the changes tree, a duration for the others; rounded half away
    // from zero.
    static std::string amount(double weight, PlaceTreeKind kind);
    // "59s", "59m", "1h01m".
    static std::string duration(int64_t seconds);
};

}  // namespace morrowlake
