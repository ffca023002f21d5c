#include "App/Features/Activity/RetainedSummary.hpp"

#include <gtest/gtest.h>

#include "Support/ScopedLocale.hpp"

namespace morrowlake {
namespace {

PlacesGridModel::Group group(PlaceTreeKind kind, std::vector<PlacesGridModel::Row> rows) {
    PlacesGridModel::Group group;
    group.kind = kind;
    group.rows = std::move(rows);
    return group;
}

PlacesGridModel::Row row(PlaceTreeKind kind, std::string label, int64_t here, int64_t away) {
    PlacesGridModel::Row row;
    row.id = label;
    row.group = kind;
    row.header.label = std::move(label);
    row.header.here = here;
    row.header.away = away;
    return row;
}

TEST(RetainedSummaryTest, ChangeRowsCountAndOtherRowsTakeTheirDurationsInGroupOrder) {
    testing::ScopedLocale locale{"en_US"};
    PlacesRangeLoaded legacy;
    legacy.glance.totalActiveMinutes = 200;
    legacy.grid.groups = {
        group(PlaceTreeKind::changes, {row(PlaceTreeKind::changes, "~/src", 1200, 34)}),
        group(PlaceTreeKind::attention, {row(PlaceTreeKind::attention, "Terminal", 60, 30),
                                         row(PlaceTreeKind::attention, "<i>Editor</i>", 3600, 0)}),
        group(PlaceTreeKind::websites, {}),
    };
    EXPECT_EQ(retainedSummary(legacy),
              (RetainedSummary{"At your computer: 3 h 20 m",
                               {{"~/src", "1,234"}, {"Terminal", "1 m"}, {"<i>Editor</i>", "1 h"}}}));
}

TEST(RetainedSummaryTest, WithoutRowsOnlyTheExplanationAndTheTimeLineShow) {
    PlacesRangeLoaded legacy;
    EXPECT_EQ(retainedSummary(legacy), (RetainedSummary{"At your computer: \u2014", {}}));
    legacy.grid.groups = {group(PlaceTreeKind::changes, {}), group(PlaceTreeKind::agents, {})};
    legacy.glance.totalActiveMinutes = 45;
    EXPECT_EQ(retainedSummary(legacy), (RetainedSummary{"At your computer: 45 m", {}}));
}

}  // namespace
}  // namespace morrowlake
