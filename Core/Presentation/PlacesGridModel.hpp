#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Core/Calendar/Calendar.hpp"
#include "Core/Calendar/RangeGranularity.hpp"
#include "Core/Calendar/RangeNavigation.hpp"
#include "Core/Days/DayStore.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Core/Foundation/HashCombine.hpp"
#include "Core/Foundation/Locale.hpp"
#include "Core/Places/DayPlaces.hpp"
#include "Core/Places/DayPlacesBuilder.hpp"
#include "Core/Places/PlaceAppearance.hpp"
#include "Core/Places/PlaceRollup.hpp"
#include "Core/Places/RolledPlaces.hpp"
#include "Core/Presentation/DayLanes.hpp"

namespace morrowlake {

// A period's places as a table: a column per day, week, month or year, a row per rolled place
// of each of the four trees, each cell graded by how much happened there. Immutable once built.
struct PlacesGridModel {
    struct Column {
        std::string key;  // day key, ISO week key, or the first day key of a month or year
        RangeGranularity granularity = RangeGranularity::day;
        std::string label;
        std::string sublabel;
        int64_t activeMinutes = 0;
        bool isCurrent = false;
        bool isFuture = false;
        std::string weekKey;  // empty when the first day key is no date
        bool startsWeek = false;
        std::vector<std::string> dayKeys;  // inside the range only

        // "Week 19", or "Mon 7".
        std::string spokenLabel() const;

        bool operator==(const Column&) const = default;
    };

    struct Cell {
        std::string rowID;  // the row's or the cluster member's id
        std::string columnKey;
        int column = 0;
        std::optional<int> level;  // 0…3; none without activity or a peak
        int64_t here = 0;          // changes in the changes tree, else seconds
        int64_t away = 0;
        int64_t agent = 0;
        std::optional<std::string> dayKey;  // the day to open

        std::string id() const { return rowID + "|" + columnKey; }
        bool isActive() const { return level.has_value(); }
        bool isAwayOnly() const { return here == 0 && away > 0; }

        bool operator==(const Cell&) const = default;
    };

    struct Member {
        std::string id;  // the row's id, U+001F, the label
        std::string label;
        PlaceKind kind;
        int64_t here = 0;
        int64_t away = 0;
        std::vector<Cell> cells;

        int64_t total() const { return here + away; }

        bool operator==(const Member&) const = default;
    };

    struct Row {
        std::string id;
        PlaceTreeKind group;
        DayLanes::Header header;
        std::vector<Cell> cells;
        std::vector<double> sparkline;  // 0…1, at most eight values
        int activeColumns = 0;
        std::vector<Member> members;  // cluster rows only

        int64_t total() const { return header.here + header.away; }

        bool operator==(const Row&) const = default;
    };

    struct Group {
        PlaceTreeKind kind;
        std::vector<Row> rows;
        int64_t here = 0;
        int64_t away = 0;
        int64_t agent = 0;
        std::optional<int64_t> coverage;  // agents only: seconds covered by agent work

        std::string id() const { return std::string(kind.rawValue()); }
        // The agents' coverage when above 0, else here + away.
        int64_t headlineTotal() const;
        // "1,204 changes", or a duration: "—", "45 s", the compact minutes.
        std::string totalText(const Locale& locale = Locale::current()) const;

        bool operator==(const Group&) const = default;
    };

    using ShownPaths = std::unordered_map<PlaceTreeKind, RolledPlaces::PathSet>;

    // What a build kept of its walks over the days' unrolled trees, for the next build of the
    // same period: a day's walk is taken again instead of walked while its tree is the one it
    // walked and the rows it was laid over are the same. The caller names each day's tree of
    // a kind by a revision that moves whenever the tree changes; a tree without one is walked
    // at every build.
    struct Walks {
        // What one walk laid on the rows, in its order, so taking it again adds the same sums.
        struct Add {
            int row = 0;
            int member = -1;  // none below 0
            double here = 0;
            double away = 0;
            double agent = 0;
        };
        struct Walk {
            int64_t revision = 0;
            std::vector<Add> adds;
            std::vector<std::pair<int, int64_t>> offers;  // each row's share of the day, as the best day's bid
        };
        struct Kind {
            std::string layout;  // the rows and the roll-up's verdicts the walks were laid over
            std::map<std::string, Walk> days;
            // The roll-up of the period's tree, the merge of the days' trees: taken again while
            // it merges the same days' trees (each by its revision) and is asked the same.
            std::vector<std::pair<std::string, int64_t>> rolledFrom;
            std::optional<PlaceRollup::Explanation> rollup;
            RolledPlaces::PathSet rolledPrevious;
            std::optional<PlaceRollup::Configuration> rolledConfiguration;
            std::optional<Locale> rolledLocale;
        };

        std::map<std::pair<std::string, PlaceTreeKind::Value>, int64_t> revisions;
        std::map<PlaceTreeKind::Value, Kind> kinds;
        size_t taken = 0;    // the walks the last build took again
        size_t rolled = 0;   // the roll-ups it took again

        size_t approximateBytes() const;
    };

    struct Built;

    RangeNavigation range;
    std::string title;
    std::vector<Column> columns;
    std::vector<Group> groups;  // four when built, none when empty
    std::vector<std::string> missingDayKeys;

    static PlacesGridModel empty(const RangeNavigation& range, const Calendar& calendar = Calendar::current());

    // The days' places by day key, read where they are held: a period's build copies none.
    using DayRecords = std::map<std::string, const DayPlaces*>;
    static DayRecords recordsOf(const std::map<std::string, DayPlaces>& places);

    // The period's grid. `trees` are the period's unrolled trees and `dayTrees` each day's, given
    // only when every day with places was built from raw rows: then every leaf of a day goes to
    // the period row that holds it, so cells agree with rows. Without them a day's stored rows
    // are spread by path. `now` in `calendar` gives today; every date is read in `calendar`.
    // `walks`, when given, is what the previous build of the period kept, and keeps this one's.
    static Built build(const RangeNavigation& range, const std::map<std::string, DayPlaces>& places,
                       const std::vector<DaySummary>& days, const std::optional<DayPlacesBuilder::Trees>& trees,
                       const std::map<std::string, const DayPlacesBuilder::Trees*>& dayTrees,
                       const ShownPaths& previous, const std::vector<std::string>& roots,
                       const PlaceRollup::Configuration& configuration, Instant now,
                       const Calendar& calendar = Calendar::current(), const Locale& locale = Locale::current(),
                       Walks* walks = nullptr);
    // The same over records held elsewhere, each non-null.
    static Built buildOver(const RangeNavigation& range, const DayRecords& places, const std::vector<DaySummary>& days,
                           const std::optional<DayPlacesBuilder::Trees>& trees,
                           const std::map<std::string, const DayPlacesBuilder::Trees*>& dayTrees,
                           const ShownPaths& previous, const std::vector<std::string>& roots,
                           const PlaceRollup::Configuration& configuration, Instant now,
                           const Calendar& calendar = Calendar::current(), const Locale& locale = Locale::current(),
                           Walks* walks = nullptr);

    // The steps of a build.
    static std::vector<Column> dayColumns(const RangeNavigation& range, const std::map<std::string, int64_t>& minutes,
                                          std::string_view todayKey, const Calendar& calendar);
    static std::vector<Column> weekColumns(const RangeNavigation& range, const std::map<std::string, int64_t>& minutes,
                                           std::string_view todayKey, const Calendar& calendar);
    static std::vector<Column> broadColumns(const RangeNavigation& range,
                                            const std::map<std::string, int64_t>& minutes, std::string_view todayKey,
                                            const Calendar& calendar);
    // The rolled row's id, as `DayLanesBuilder::rowID` writes every row id.
    static std::string rowID(PlaceTreeKind kind, const RolledPlaces::Row& row);
    static DayLanes::Header header(const RolledPlaces::Row& row, PlaceTreeKind tree, const PlaceWeight& total,
                                   const std::vector<std::string>& roots);
    // One value per cell up to `periods` cells, else `periods` bucket sums; scaled to the largest.
    static std::vector<double> sparkline(const std::vector<Cell>& cells, int periods);

    RangeGranularity granularity(const Calendar& calendar = Calendar::current()) const {
        return range.granularity(calendar);
    }
    bool isEmpty() const;
    // Every group's rows, in group order.
    std::vector<Row> rows() const;
    std::vector<Row> orderedRows() const { return rows(); }
    int64_t totalActiveMinutes() const;
    const Row* row(std::string_view id) const;
    // By the row's index in `rows()`; none for an index out of range.
    const Cell* cell(int row, int column) const;
    const Column* column(int index) const;

    bool operator==(const PlacesGridModel&) const = default;

private:
    const Row* rowAt(int index) const;
};

struct PlacesGridModel::Built {
    PlacesGridModel grid;
    PlacesGridModel::ShownPaths shownPaths;
};

// One cell of the grid by row index (into `rows()`) and column index.
struct PlacesCellID {
    int row = 0;
    int column = 0;

    bool operator==(const PlacesCellID&) const = default;
};

}  // namespace morrowlake

template <>
struct std::hash<morrowlake::PlacesCellID> {
    std::size_t operator()(const morrowlake::PlacesCellID& id) const noexcept {
        return morrowlake::hashCombine(std::hash<int>{}(id.row), std::hash<int>{}(id.column));
    }
};
