#include "Core/Presentation/PlacesGridModel.hpp"

#include <unordered_set>

#include <gtest/gtest.h>

#include "Core/Calendar/ActiveTimeFormatting.hpp"

namespace morrowlake {
namespace {

using Model = PlacesGridModel;

Model::Row rowWith(const std::string& id, PlaceTreeKind group, int cells) {
    Model::Row row;
    row.id = id;
    row.group = group;
    for (int column = 0; column < cells; ++column) {
        Model::Cell cell;
        cell.rowID = id;
        cell.columnKey = "c" + std::to_string(column);
        cell.column = column;
        row.cells.push_back(cell);
    }
    return row;
}

Model::Group groupOf(PlaceTreeKind kind, std::vector<Model::Row> rows = {}) {
    Model::Group group;
    group.kind = kind;
    group.rows = std::move(rows);
    return group;
}

Model modelWithFourGroups() {
    Model model = Model::empty(*RangeNavigation::make(RangeMode::week, "2026-W10", Calendar::inTimeZone("UTC")),
                               Calendar::inTimeZone("UTC"));
    for (int column = 0; column < 2; ++column) {
        Model::Column shown;
        shown.key = "c" + std::to_string(column);
        shown.activeMinutes = 30 + column;
        model.columns.push_back(shown);
    }
    model.groups = {groupOf(PlaceTreeKind::changes, {rowWith("changes|place|a", PlaceTreeKind::changes, 2)}),
                    groupOf(PlaceTreeKind::attention, {rowWith("attention|place|b", PlaceTreeKind::attention, 2),
                                                       rowWith("attention|place|c", PlaceTreeKind::attention, 2)}),
                    groupOf(PlaceTreeKind::websites),
                    groupOf(PlaceTreeKind::agents, {rowWith("agents|place|d", PlaceTreeKind::agents, 2)})};
    return model;
}

TEST(PlacesGridModelTest, EmptyModelAndEmptyGroups) {
    Calendar calendar = Calendar::inTimeZone("Europe/Berlin");
    auto range = *RangeNavigation::make(RangeMode::week, "2026-W10", calendar);
    Model empty = Model::empty(range, calendar);
    EXPECT_EQ(empty.range, range);
    EXPECT_EQ(empty.title, range.title(calendar));
    EXPECT_TRUE(empty.columns.empty() && empty.groups.empty() && empty.missingDayKeys.empty());
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty.granularity(calendar), RangeGranularity::day);

    Model fourEmpty = empty;
    for (PlaceTreeKind kind : PlaceTreeKind::allCases()) fourEmpty.groups.push_back(groupOf(kind));
    EXPECT_TRUE(fourEmpty.isEmpty());
    EXPECT_TRUE(fourEmpty.rows().empty());
    EXPECT_EQ(fourEmpty.cell(0, 0), nullptr);
}

TEST(PlacesGridModelTest, RowsInGroupOrderAndAccessorsOutOfRange) {
    Model model = modelWithFourGroups();
    EXPECT_FALSE(model.isEmpty());
    std::vector<std::string> ids;
    for (const Model::Row& row : model.rows()) ids.push_back(row.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"changes|place|a", "attention|place|b", "attention|place|c",
                                             "agents|place|d"}));
    EXPECT_EQ(model.orderedRows(), model.rows());
    EXPECT_EQ(model.totalActiveMinutes(), 61);

    ASSERT_NE(model.row("attention|place|c"), nullptr);
    EXPECT_EQ(model.row("attention|place|c")->group, PlaceTreeKind::attention);
    EXPECT_EQ(model.row("attention|place|x"), nullptr);

    ASSERT_NE(model.cell(3, 1), nullptr);
    EXPECT_EQ(model.cell(3, 1)->rowID, "agents|place|d");
    EXPECT_EQ(model.cell(3, 1)->id(), "agents|place|d|c1");
    EXPECT_EQ(model.cell(-1, 0), nullptr);
    EXPECT_EQ(model.cell(0, 2), nullptr);  // the column count
    EXPECT_EQ(model.cell(0, -1), nullptr);
    EXPECT_EQ(model.cell(4, 0), nullptr);
    ASSERT_NE(model.column(1), nullptr);
    EXPECT_EQ(model.column(1)->key, "c1");
    EXPECT_EQ(model.column(-1), nullptr);
    EXPECT_EQ(model.column(2), nullptr);
}

TEST(PlacesGridModelTest, GroupTotals) {
    struct Case {
        PlaceTreeKind kind;
        int64_t here, away;
        std::optional<int64_t> coverage;
        int64_t headline;
        std::string text;
    } cases[] = {
        {PlaceTreeKind::agents, 20, 10, 0, 30, "30 s"},
        {PlaceTreeKind::agents, 20, 10, 7260, 7260, ActiveTimeFormatting::compact(121)},
        {PlaceTreeKind::attention, 59, 0, std::nullopt, 59, "59 s"},
        {PlaceTreeKind::attention, 30, 30, std::nullopt, 60, ActiveTimeFormatting::compact(1)},
        {PlaceTreeKind::websites, 0, 0, std::nullopt, 0, "\u2014"},
        {PlaceTreeKind::changes, 1, 0, std::nullopt, 1, "1 change"},
        {PlaceTreeKind::changes, 0, 0, std::nullopt, 0, "0 changes"},
        {PlaceTreeKind::changes, 1000, 204, std::nullopt, 1204, "1,204 changes"},
    };
    for (const Case& c : cases) {
        Model::Group group = groupOf(c.kind);
        group.here = c.here;
        group.away = c.away;
        group.coverage = c.coverage;
        SCOPED_TRACE(std::string(c.kind.rawValue()) + " " + c.text);
        EXPECT_EQ(group.id(), c.kind.rawValue());
        EXPECT_EQ(group.headlineTotal(), c.headline);
        EXPECT_EQ(group.totalText(Locale{"en_US"}), c.text);
    }
}

TEST(PlacesGridModelTest, ColumnCellAndMemberDerivedValues) {
    Model::Column week;
    week.granularity = RangeGranularity::week;
    week.label = "19";
    week.sublabel = "5 May";
    EXPECT_EQ(week.spokenLabel(), "Week 19");
    Model::Column day;
    day.label = "Mon";
    day.sublabel = "7";
    EXPECT_EQ(day.spokenLabel(), "Mon 7");

    Model::Cell cell;
    cell.away = 3;
    EXPECT_TRUE(cell.isAwayOnly());
    EXPECT_FALSE(cell.isActive());
    cell.away = 0;
    EXPECT_FALSE(cell.isAwayOnly());
    cell.level = 0;
    EXPECT_TRUE(cell.isActive());

    Model::Member member;
    member.here = 4;
    member.away = 5;
    EXPECT_EQ(member.total(), 9);
    Model::Row row;
    row.header.here = 2;
    row.header.away = 3;
    EXPECT_EQ(row.total(), 5);

    std::unordered_set<PlacesCellID> ids{{1, 2}, {2, 1}, {1, 2}};
    EXPECT_EQ(ids.size(), 2u);
    EXPECT_NE((PlacesCellID{1, 2}), (PlacesCellID{2, 1}));
}

}  // namespace
}  // namespace morrowlake
