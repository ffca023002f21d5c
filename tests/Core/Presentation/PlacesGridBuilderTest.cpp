#include <cmath>
#include <cstdlib>

#include <gtest/gtest.h>

#include "Core/Calendar/LocalDay.hpp"
#include "Core/Presentation/PlacesGridModel.hpp"
#include "Support/TestTime.hpp"

namespace morrowlake {
namespace {

using Model = PlacesGridModel;
using Place = DayPlaces::Place;
using GridPlaceKind = Place::Kind;


Instant noonOf(const std::string& day) {
    return Instant(std::chrono::seconds(LocalDay::range(day, berlin)->start + 12 * 3600));
}

Place place(std::vector<std::string> path, int64_t here, int64_t away = 0, GridPlaceKind kind = GridPlaceKind::place,
            ChangeFlags flags = {}) {
    return Place(path.empty() ? "" : path.back(), path, kind, here, away, 0, 0, "", {}, flags, 0);
}

DayPlaces gridRecord(const std::string& day, std::vector<Place> changes, int64_t activeSeconds = 0) {
    int64_t here = 0, away = 0;
    for (const Place& entry : changes) {
        here += entry.here;
        away += entry.away;
    }
    DayPlaces::Totals totals;
    totals.activeSeconds = activeSeconds;
    totals.changes = here + away;
    return DayPlaces(DayPlaces::currentSchema, day, DayPlaces::Tree(std::move(changes), here, away, 0), {}, {}, {}, {},
                     totals, std::nullopt);
}

DaySummary summary(const std::string& day, int64_t minutes) {
    DaySummary result;
    result.date = day;
    result.activeMinutes = minutes;
    return result;
}

Model::Built build(const RangeNavigation& range, const std::map<std::string, DayPlaces>& places,
                   const std::vector<DaySummary>& days, const std::string& today,
                   const std::optional<DayPlacesBuilder::Trees>& trees = std::nullopt,
                   const std::map<std::string, const DayPlacesBuilder::Trees*>& dayTrees = {}) {
    return Model::build(range, places, days, trees, dayTrees, {}, {}, PlaceRollup::Configuration::standard,
                        noonOf(today), berlin, Locale{"en_US"});
}

const Model::Row* rowAt(const Model& grid, const std::vector<std::string>& path) {
    for (const Model::Row& row : grid.rows())
        if (row.header.path == path) return grid.row(row.id);
    return nullptr;
}

std::vector<std::string> texts(const std::vector<Model::Column>& columns, std::string Model::Column::*field) {
    std::vector<std::string> out;
    for (const auto& column : columns) out.push_back(column.*field);
    return out;
}

TEST(PlacesGridBuilderTest, ColumnsPerGranularity) {
    struct Case {
        const char* name;
        const char* from;
        const char* to;
        RangeGranularity granularity;
        std::vector<std::string> keys, labels, sublabels;
    } cases[] = {
        {"Wednesday to Tuesday: day columns", "2026-03-04", "2026-03-10", RangeGranularity::day,
         {"2026-03-04", "2026-03-05", "2026-03-06", "2026-03-07", "2026-03-08", "2026-03-09", "2026-03-10"},
         {"Wed", "Thu", "Fri", "Sat", "Sun", "Mon", "Tue"},
         {"4", "5", "6", "7", "8", "9", "10"}},
        {"weeks from Monday 30 June", "2025-06-30", "2025-08-24", RangeGranularity::week,
         {"2025-W27", "2025-W28", "2025-W29", "2025-W30", "2025-W31", "2025-W32", "2025-W33", "2025-W34"},
         {"27", "28", "29", "30", "31", "32", "33", "34"},
         {"30 Jun", "7 Jul", "14", "21", "28", "4 Aug", "11", "18"}},
        {"months of 2025", "2025-01-01", "2025-12-31", RangeGranularity::month,
         {"2025-01-01", "2025-02-01", "2025-03-01", "2025-04-01", "2025-05-01", "2025-06-01", "2025-07-01",
          "2025-08-01", "2025-09-01", "2025-10-01", "2025-11-01", "2025-12-01"},
         {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"},
         std::vector<std::string>(12, "2025")},
        {"years", "2022-06-01", "2025-12-31", RangeGranularity::year,
         {"2022-06-01", "2023-01-01", "2024-01-01", "2025-01-01"}, {"2022", "2023", "2024", "2025"}, {"", "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto range = RangeNavigation::make(c.from, c.to, berlin);
        ASSERT_TRUE(range);
        Model grid = build(*range, {}, {}, "2026-03-05").grid;
        ASSERT_EQ(grid.columns.size(), c.keys.size());
        EXPECT_EQ(texts(grid.columns, &Model::Column::key), c.keys);
        EXPECT_EQ(texts(grid.columns, &Model::Column::label), c.labels);
        EXPECT_EQ(texts(grid.columns, &Model::Column::sublabel), c.sublabels);
        for (const auto& column : grid.columns) EXPECT_EQ(column.granularity, c.granularity);
    }
    auto days = build(*RangeNavigation::make("2026-03-04", "2026-03-10", berlin), {}, {}, "2026-03-05").grid;
    for (size_t index = 0; index < days.columns.size(); ++index) {
        EXPECT_EQ(days.columns[index].startsWeek, index == 5) << index;  // only the Monday
        EXPECT_EQ(days.columns[index].isCurrent, index == 1);
        EXPECT_EQ(days.columns[index].isFuture, index > 1);
    }
    EXPECT_EQ(days.columns[0].weekKey, "2026-W10");
    EXPECT_EQ(days.columns[5].weekKey, "2026-W11");
    auto weeks = build(*RangeNavigation::make("2025-06-30", "2025-08-24", berlin), {}, {}, "2025-07-09").grid;
    EXPECT_TRUE(weeks.columns[1].isCurrent);
    EXPECT_FALSE(weeks.columns[1].isFuture);
    EXPECT_TRUE(weeks.columns[2].isFuture);
    EXPECT_EQ(weeks.columns[0].dayKeys.size(), 7u);
    auto years = build(*RangeNavigation::make("2022-06-01", "2025-12-31", berlin), {}, {}, "2024-05-05").grid;
    EXPECT_TRUE(years.columns[2].isCurrent);
    EXPECT_EQ(years.columns[0].weekKey, "2022-W22");
}

TEST(PlacesGridBuilderTest, MinutesAndMissingDays) {
    auto range = *RangeNavigation::make(RangeMode::week, "2026-W10", berlin);  // 2 to 8 March
    std::map<std::string, DayPlaces> places = {
        {"2026-03-02", gridRecord("2026-03-02", {}, 80 * 60)},   // summary 90 stays
        {"2026-03-03", gridRecord("2026-03-03", {}, 40 * 60)},   // summary 0: the record's
        {"2026-03-05", gridRecord("2026-03-05", {}, 125 * 60)},  // today: the record's
    };
    std::vector<DaySummary> days = {summary("2026-03-02", 90), summary("2026-03-02", 5), summary("2026-03-03", 0),
                                    summary("2026-03-04", 15), summary("2026-03-05", 500),
                                    summary("2026-03-07", 9)};
    Model grid = build(range, places, days, "2026-03-05").grid;
    std::vector<int64_t> minutes;
    for (const auto& column : grid.columns) minutes.push_back(column.activeMinutes);
    EXPECT_EQ(minutes, (std::vector<int64_t>{90, 40, 15, 125, 0, 9, 0}));
    EXPECT_EQ(grid.totalActiveMinutes(), 279);
    EXPECT_EQ(grid.missingDayKeys, (std::vector<std::string>{"2026-03-04"}));  // no future day

    Model none = build(range, {}, days, "2026-03-05").grid;
    ASSERT_EQ(none.groups.size(), 4u);
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(none.columns[0].activeMinutes, 90);
    EXPECT_EQ(none.missingDayKeys,
              (std::vector<std::string>{"2026-03-02", "2026-03-03", "2026-03-04", "2026-03-05"}));  // today too
    EXPECT_EQ(none.title, range.title(berlin));
}

TEST(PlacesGridBuilderTest, StoredEntriesFindTheirRows) {
    auto range = *RangeNavigation::make(RangeMode::week, "2026-W10", berlin);
    std::map<std::string, DayPlaces> places = {
        {"2026-03-02", gridRecord("2026-03-02", {place({"work", "src"}, 100)})},
        // A folded remainder of work/src is merged under work/src/Other and goes back to work/src.
        {"2026-03-03", gridRecord("2026-03-03", {place({"work", "src"}, 10, 0, GridPlaceKind::nodeOther)})},
        {"2026-03-04", gridRecord("2026-03-04", {place({"proj", "a"}, 60), place({"proj", "b"}, 60),
                                             place({"proj", "c"}, 60)})},
    };
    Model grid = build(range, places, {}, "2026-03-08").grid;
    const Model::Row* src = rowAt(grid, {"work", "src"});
    ASSERT_NE(src, nullptr);
    EXPECT_EQ(src->id, "changes|place|work\x1fsrc");
    EXPECT_EQ(src->cells[0].here, 100);
    EXPECT_EQ(src->cells[1].here, 10);
    EXPECT_EQ(src->cells[0].dayKey, "2026-03-02");
    EXPECT_EQ(src->cells[2].dayKey, std::nullopt);  // no entry: no level, no day
    EXPECT_FALSE(src->cells[2].level);
    EXPECT_EQ(src->activeColumns, 2);

    const Model::Row* proj = rowAt(grid, {"proj"});
    ASSERT_NE(proj, nullptr);
    EXPECT_EQ(proj->header.rowKind, GridPlaceKind::cluster);
    ASSERT_EQ(proj->members.size(), 3u);
    EXPECT_EQ(proj->members[0].id, proj->id + "\x1f" + proj->members[0].label);
    for (const auto& member : proj->members) {
        EXPECT_EQ(member.cells[2].here, 60) << member.label;
        EXPECT_EQ(member.cells[2].rowID, member.id);
        EXPECT_EQ(member.cells[2].dayKey, std::nullopt);
        EXPECT_EQ(member.cells[0].here, 0);
    }
    EXPECT_EQ(proj->cells[2].here, 180);
    EXPECT_EQ(grid.groups[0].here, 290);
    EXPECT_EQ(grid.row(src->id), src);
}

// A record of an older schema kept websites inside attention: the grid reads it as the record
// it separates into, over the period's totals as over its rows.
TEST(PlacesGridBuilderTest, AnOlderRecordShowsAsTheRecordItSeparatesInto) {
    auto range = *RangeNavigation::make(RangeMode::week, "2026-W10", berlin);
    auto attention = [](int64_t scale) {
        std::vector<Place> rows{
            Place("Browser", {"Browser"}, GridPlaceKind::cluster, 900 * scale, 0, 0, 0, "",
                  {Place::Member("github.com", 600 * scale, 0, 0), Place::Member("docs.qt.io", 300 * scale, 0, 0)}, {}, 0),
            place({"Editor", "Notes"}, 1200 * scale),
        };
        return DayPlaces::Tree(std::move(rows), 2100 * scale, 0, 0);
    };
    std::map<std::string, DayPlaces> older, separated;
    for (auto [day, scale] : {std::pair{"2026-03-02", 1}, std::pair{"2026-03-04", 2}}) {
        DayPlaces::Totals totals;
        totals.activeSeconds = 2100 * scale;
        totals.attentionSeconds = 2100 * scale;
        DayPlaces record(2, day, {}, attention(scale), {}, {}, {}, totals, std::nullopt);
        DayPlaces current(DayPlaces::currentSchema, day, {}, record.separatedAttention(false),
                          record.separatedAttention(true), {}, {}, totals, std::nullopt);
        older.emplace(day, std::move(record));
        separated.emplace(day, std::move(current));
    }
    const Model grid = build(range, older, {}, "2026-03-08").grid;
    EXPECT_EQ(grid, build(range, separated, {}, "2026-03-08").grid);
    ASSERT_EQ(grid.groups.size(), 4u);
    EXPECT_EQ(grid.groups[1].here, 6300);
    EXPECT_EQ(grid.groups[2].here, 2700);  // the hosts of the browser's members
    EXPECT_FALSE(grid.groups[2].rows.empty());
}

TEST(PlacesGridBuilderTest, BurstsAreGradedAgainstTheirOwnPeak) {
    auto range = *RangeNavigation::make(RangeMode::week, "2026-W10", berlin);
    std::map<std::string, DayPlaces> places = {
        {"2026-03-02", gridRecord("2026-03-02", {place({"work", "a"}, 100), place({"vendor"}, 1000, 0, GridPlaceKind::place,
                                                                             ChangeFlags::flood)})},
        {"2026-03-03", gridRecord("2026-03-03", {place({"work", "b"}, 50), place({"vendor"}, 200, 0, GridPlaceKind::place,
                                                                            ChangeFlags::flood)})},
    };
    Model grid = build(range, places, {}, "2026-03-08").grid;
    const Model::Row* a = rowAt(grid, {"work", "a"});
    const Model::Row* b = rowAt(grid, {"work", "b"});
    const Model::Row* vendor = rowAt(grid, {"vendor"});
    ASSERT_TRUE(a && b && vendor);
    EXPECT_TRUE(vendor->header.isFlood());
    EXPECT_EQ(a->cells[0].level, 3);       // 100 of the rest's peak 100
    EXPECT_EQ(b->cells[1].level, 2);       // 50 of 100: not below 0.5
    EXPECT_EQ(vendor->cells[0].level, 3);  // 1000 of its own 1000
    EXPECT_EQ(vendor->cells[1].level, 0);  // 200 of 1000
}

TEST(PlacesGridBuilderTest, SparklineAndHeaderMembers) {
    auto cells = [](std::vector<int64_t> values) {
        std::vector<Model::Cell> out;
        for (int64_t value : values) {
            Model::Cell cell;
            cell.here = value;
            out.push_back(cell);
        }
        return out;
    };
    EXPECT_TRUE(Model::sparkline({}, 8).empty());
    EXPECT_EQ(Model::sparkline(cells({1, 4, 2}), 8), (std::vector<double>{0.25, 1, 0.5}));
    EXPECT_EQ(Model::sparkline(cells({0, 0, 0}), 8), (std::vector<double>{0, 0, 0}));
    // 10 cells: buckets 8j/10 → 0,0,1,2,3,4,4,5,6,7.
    EXPECT_EQ(Model::sparkline(cells({1, 1, 2, 2, 2, 1, 1, 4, 2, 2}), 8),
              (std::vector<double>{0.5, 0.5, 0.5, 0.5, 0.5, 1, 0.5, 0.5}));
    EXPECT_EQ(Model::sparkline(cells(std::vector<int64_t>(16, 3)), 8).size(), 8u);

    RolledPlaces::Row row;
    row.path = {"proj"};
    row.label = "proj \u00B7 3 places";
    row.suffix = "3 places";
    row.kind = GridPlaceKind::cluster;
    row.weight = PlaceWeight(30, 10, 0);
    RolledPlaces::Row::Member member;
    member.label = std::string(61, 'm');
    member.path = {"proj", member.label};
    member.weight = PlaceWeight(20.5, -3, 0);
    row.members = {member};
    DayLanes::Header header = Model::header(row, PlaceTreeKind::changes, PlaceWeight(80, 0, 0), {"/home/u/proj"});
    ASSERT_EQ(header.members.size(), 1u);
    EXPECT_EQ(header.members[0].label, std::string(60, 'm'));
    EXPECT_EQ(header.members[0].here, 21);
    EXPECT_EQ(header.members[0].away, 0);
    EXPECT_EQ(header.suffix, "3 places");
    EXPECT_DOUBLE_EQ(header.share, 0.5);
    EXPECT_EQ(header.placeKind, PlaceKind::cluster);
    EXPECT_EQ(header.absolutePath, "/home/u/proj");
    EXPECT_EQ(Model::rowID(PlaceTreeKind::changes, row), "changes|cluster|proj");
    row.kind = GridPlaceKind::nodeOther;
    EXPECT_EQ(Model::rowID(PlaceTreeKind::attention, row), "attention|node_other|proj");
}

// Unrolled day trees: every leaf's weight lands on the period row that counts it, so each row's
// cells add up to its total, rows deeper than any day's rolled rows included.
TEST(PlacesGridBuilderTest, RawTreesGiveCellsThatAddUpToTheirRows) {
    auto range = *RangeNavigation::make(RangeMode::week, "2026-W10", berlin);
    std::vector<std::string> keys = range.dayKeys(berlin);
    std::map<std::string, DayPlacesBuilder::Trees> dayTrees;
    std::map<std::string, DayPlaces> places;
    DayPlacesBuilder::Trees period;
    std::srand(7);
    for (size_t day = 0; day < 6; ++day) {
        DayPlacesBuilder::Trees trees;
        // Each day clusters work/app (its fresh small folders weigh as much as src and lib);
        // over the week only src and lib pass, so the week's rows reach down into src.
        trees.changes.add({"work", "app", "src", "core", "engine.c"}, PlaceWeight(30 + day, 0, 0));
        trees.changes.add({"work", "app", "lib", "util.c"}, PlaceWeight(25, 3, 0));
        for (int n = 0; n < 4; ++n) {
            const std::string name = "tmp" + std::to_string(day) + "-" + std::to_string(n);
            trees.changes.add({"work", "app", name, "x.txt"}, PlaceWeight(8 + std::rand() % 4, std::rand() % 3, 0));
        }
        trees.attention.add({"Editor", "engine.c"}, PlaceWeight(600 + 10 * day, 120, 60));
        trees.attention.add({"Browser", "docs.example.org"}, PlaceWeight(day * 50, 300, 0));
        trees.attention.add({"Terminal"}, PlaceWeight(90, 0, 0));
        DayPlaces stored = gridRecord(keys[day], {});
        stored.changes = DayPlacesBuilder::tree(trees.changes, PlaceRollup::Configuration::standard, {}, 96);
        stored.attention = DayPlacesBuilder::tree(trees.attention, PlaceRollup::Configuration::standard, {}, 96);
        places[keys[day]] = stored;
        period.merge(trees);
        dayTrees.emplace(keys[day], std::move(trees));
    }
    std::map<std::string, const DayPlacesBuilder::Trees*> pointers;
    for (const auto& [key, trees] : dayTrees) pointers[key] = &trees;
    Model grid = build(range, places, {}, "2026-03-08", period, pointers).grid;

    size_t deepestDayRow = 0;
    for (const auto& [key, stored] : places)
        for (const Place& entry : stored.changes.places) deepestDayRow = std::max(deepestDayRow, entry.path.size());
    bool deeperRowHasCells = false;
    for (const Model::Row& row : grid.rows()) {
        int64_t sum = 0;
        for (const Model::Cell& cell : row.cells) sum += cell.here + cell.away;
        SCOPED_TRACE(row.id);
        EXPECT_LE(std::llabs(sum - row.total()), static_cast<long long>(row.cells.size()));
        if (row.group == PlaceTreeKind::changes && row.header.path.size() >= deepestDayRow + 2 && sum > 0)
            deeperRowHasCells = true;
    }
    EXPECT_TRUE(deeperRowHasCells) << "the days' rolled rows reach depth " << deepestDayRow;
    const Model::Row* terminal = rowAt(grid, {"Terminal"});
    ASSERT_NE(terminal, nullptr);
    EXPECT_EQ(terminal->cells[0].here, 90);
    EXPECT_EQ(terminal->cells[6].here, 0);
}

// Kept walks: a day's walk is taken again only while its tree's revision and the period's rows
// stay, the period's roll-up only while every day's tree revision does; every build equals one
// that walks and rolls up afresh.
TEST(PlacesGridBuilderTest, KeptWalksAreTakenAgainOnlyWhileTheirTreeAndTheRowsStay) {
    auto range = *RangeNavigation::make(RangeMode::week, "2026-W10", berlin);
    const std::vector<std::string> keys = range.dayKeys(berlin);
    std::map<std::string, DayPlacesBuilder::Trees> dayTrees;
    std::map<std::string, int64_t> revisions;
    for (size_t day = 0; day < 5; ++day) {
        DayPlacesBuilder::Trees& trees = dayTrees[keys[day]];
        trees.changes.add({"work", "app", "src", "engine.c"}, PlaceWeight(30 + static_cast<double>(day), 0, 0));
        trees.changes.add({"work", "app", "lib", "util.c"}, PlaceWeight(25, 3, 0));
        trees.changes.add({"work", "docs", "guide.md"}, PlaceWeight(4, 1, 0));
        trees.attention.add({"Editor", "engine.c"}, PlaceWeight(600 + 10 * static_cast<double>(day), 120, 60));
        trees.attention.add({"Terminal"}, PlaceWeight(90, 0, 0));
        revisions[keys[day]] = static_cast<int64_t>(day) + 1;
    }
    Model::Walks walks;
    auto buildBoth = [&](size_t taken, size_t rolled) {
        std::map<std::string, DayPlaces> places;
        std::map<std::string, const DayPlacesBuilder::Trees*> pointers;
        DayPlacesBuilder::Trees period;
        walks.revisions.clear();
        for (const auto& [key, trees] : dayTrees) {
            DayPlaces stored = gridRecord(key, {});
            stored.changes = DayPlacesBuilder::tree(trees.changes, PlaceRollup::Configuration::standard, {}, 96);
            stored.attention = DayPlacesBuilder::tree(trees.attention, PlaceRollup::Configuration::standard, {}, 96);
            places[key] = stored;
            period.merge(trees);
            pointers[key] = &trees;
            for (PlaceTreeKind kind : {PlaceTreeKind::changes, PlaceTreeKind::attention})
                walks.revisions[{key, kind.value}] = revisions[key] * 10 + kind.value;
        }
        const Model kept = Model::build(range, places, {}, period, pointers, {}, {}, PlaceRollup::Configuration::standard,
                                        noonOf("2026-03-08"), berlin, Locale{"en_US"}, &walks)
                               .grid;
        EXPECT_EQ(kept, build(range, places, {}, "2026-03-08", period, pointers).grid);
        EXPECT_EQ(walks.taken, taken);
        EXPECT_EQ(walks.rolled, rolled);
    };
    {
        SCOPED_TRACE("the first build walks every day");
        buildBoth(0, 0);
    }
    {
        SCOPED_TRACE("nothing changed");
        buildBoth(10, 2);
    }
    {
        SCOPED_TRACE("one day's changes tree grew under a row it had");
        dayTrees[keys[4]].changes.add({"work", "app", "src", "engine.c"}, PlaceWeight(3, 0, 0));
        ++revisions[keys[4]];
        buildBoth(8, 0);
    }
    {
        SCOPED_TRACE("a tree with a new revision and the same weights");
        ++revisions[keys[2]];
        buildBoth(8, 0);
    }
    {
        SCOPED_TRACE("a new folder heavy enough for a row of its own moves every day's changes");
        dayTrees[keys[4]].changes.add({"work", "tools", "gen", "make.py"}, PlaceWeight(400, 0, 0));
        ++revisions[keys[4]];
        buildBoth(4, 0);
    }
    {
        SCOPED_TRACE("a day leaving the period");
        dayTrees.erase(keys[0]);
        buildBoth(8, 0);
    }
    {
        SCOPED_TRACE("then nothing changed");
        buildBoth(8, 2);
    }
}

}  // namespace
}  // namespace morrowlake
