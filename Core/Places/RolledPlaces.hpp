#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Changes/ChangeFlags.hpp"
#include "Core/Places/PlaceWeight.hpp"

namespace morrowlake {

// The rolled rows of one place tree: at most `maxRows` named rows in display order, then
// Other, then Background, each only when present.
struct RolledPlaces {
    using Path = std::vector<std::string>;
    // Paths shown in a period: the next period's roll-up lowers their show threshold.
    using PathSet = std::set<Path>;

    struct Row {
        // Also the kind of a stored day place, in the same order.
        enum class Kind { place, nodeOther, cluster, other, background };

        struct Member {
            std::string label;
            Path path;
            PlaceWeight weight;
            double share = 0;

            // The path joined with "/".
            std::string id() const;

            friend bool operator==(const Member&, const Member&) = default;
        };

        Path path;
        std::string label;
        std::optional<std::string> suffix;
        Kind kind = Kind::place;
        PlaceWeight weight;
        int foldedCount = 0;
        std::map<int, double> slots;
        std::vector<Member> members;
        ChangeFlags flags;
        double rank = 0;
        // Index in `path` at which the label begins.
        int boundary = 0;

        // The case name of a kind: "place", "nodeOther", "cluster", "other", "background".
        static std::string_view caseName(Kind kind);

        bool isNamed() const { return kind == Kind::place || kind == Kind::nodeOther || kind == Kind::cluster; }
        // Kind name, "|", then the path joined with U+001F, or the label when the path is empty.
        std::string id() const;

        friend bool operator==(const Row&, const Row&) = default;
    };

    PlaceTreeKind kind = PlaceTreeKind::changes;
    std::vector<Row> rows;
    PlaceWeight total;

    // Paths of the place and cluster rows; remainder rows are not shown places.
    PathSet shownPaths() const;
    std::vector<Row> namedRows() const;
    std::optional<Row> row(Row::Kind kind) const;
    // The row's here + away over the total's; 0 when the total holds none.
    double share(const Row& row) const;

    friend bool operator==(const RolledPlaces&, const RolledPlaces&) = default;
};

}  // namespace morrowlake
