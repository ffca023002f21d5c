#pragma once

#include <string>
#include <vector>

#include "Core/Foundation/Locale.hpp"
#include "Core/Places/PlaceDecision.hpp"
#include "Core/Places/PlaceTree.hpp"
#include "Core/Places/PlaceWeight.hpp"
#include "Core/Places/RolledPlaces.hpp"

namespace morrowlake {

// Rolls a place tree into at most `maxRows` named rows plus Other and Background, with a
// decision for every place. Pure and deterministic: every order has a tie-break, and the one
// locale given words every count.
class PlaceRollup {
public:
    struct Configuration {
        // Fractions are clamped with their upper bound first, so NaN reads as 1.
        Configuration(double showShare, double dominance, double hysteresis, int maxRows, int clusterMinimumChildren,
                      double clusterLargestShare, int clusterMembers);

        // Show share 0.04, dominance 0.8, hysteresis 0.6, 8 rows, clusters from 3 children,
        // largest child below 0.5, 5 members.
        static const Configuration standard;

        double showShare;
        double dominance;
        double hysteresis;
        int maxRows;
        int clusterMinimumChildren;
        double clusterLargestShare;
        int clusterMembers;

        friend bool operator==(const Configuration&, const Configuration&) = default;

    private:
        struct Exact {};
        // For `standard`, whose values lie inside the clamps: a constant, so any static
        // initializer elsewhere may read it.
        constexpr Configuration(Exact, double showShare, double dominance, double hysteresis, int maxRows,
                                int clusterMinimumChildren, double clusterLargestShare, int clusterMembers)
            : showShare(showShare),
              dominance(dominance),
              hysteresis(hysteresis),
              maxRows(maxRows),
              clusterMinimumChildren(clusterMinimumChildren),
              clusterLargestShare(clusterLargestShare),
              clusterMembers(clusterMembers) {}
    };

    struct Explanation {
        RolledPlaces places;
        // In the order the walk made them.
        std::vector<PlaceDecision> decisions;

        friend bool operator==(const Explanation&, const Explanation&) = default;
    };

    PlaceRollup() = delete;

    // `previous` is the last period's `shownPaths` for the same kind.
    static RolledPlaces roll(const PlaceTree& tree, const Configuration& configuration = Configuration::standard,
                             const RolledPlaces::PathSet& previous = {}, const Locale& locale = Locale::current());
    static Explanation explain(const PlaceTree& tree, const Configuration& configuration = Configuration::standard,
                               const RolledPlaces::PathSet& previous = {}, const Locale& locale = Locale::current());
    static Explanation walk(const PlaceTree& tree, const Configuration& configuration = Configuration::standard,
                            const RolledPlaces::PathSet& previous = {}, const Locale& locale = Locale::current());

    // "Other" for the empty path, else the components joined by the kind's separator.
    static std::string label(const std::vector<std::string>& path, PlaceTreeKind kind);

private:
    class Walker;
    struct Region;
};

inline constexpr PlaceRollup::Configuration PlaceRollup::Configuration::standard{Exact{}, 0.04, 0.8, 0.6, 8, 3, 0.5, 5};

}  // namespace morrowlake
