#include "Core/Places/RolledPlaces.hpp"

#include <gtest/gtest.h>

namespace morrowlake {
namespace {

using RolledRow = RolledPlaces::Row;
using RolledKind = RolledRow::Kind;

RolledRow makeRow(RolledKind kind, std::vector<std::string> path, std::string label, PlaceWeight weight) {
    RolledRow row;
    row.kind = kind;
    row.path = std::move(path);
    row.label = std::move(label);
    row.weight = weight;
    return row;
}

RolledPlaces everyKind(PlaceWeight total) {
    RolledPlaces places;
    places.total = total;
    places.rows = {
        makeRow(RolledKind::place, {"a", "b"}, "a/b", PlaceWeight(6, 0, 0)),
        makeRow(RolledKind::nodeOther, {"a"}, "a · other", PlaceWeight(2, 0, 0)),
        makeRow(RolledKind::cluster, {"c"}, "c · 3 places", PlaceWeight(1, 1, 1, 1)),
        makeRow(RolledKind::other, {}, "Other · 3 places", PlaceWeight(0.5, 0, 0)),
        makeRow(RolledKind::background, {}, "Background", PlaceWeight(0, 0.5, 0, 0)),
    };
    return places;
}

TEST(RolledPlacesTest, ShownPathsHoldPlacesAndClustersOnly) {
    RolledPlaces places = everyKind(PlaceWeight(10, 1.5, 0));
    EXPECT_EQ(places.shownPaths(), (RolledPlaces::PathSet{{"a", "b"}, {"c"}}));
    std::vector<RolledRow> named = places.namedRows();
    ASSERT_EQ(named.size(), 3u);
    EXPECT_EQ(named[0].kind, RolledKind::place);
    EXPECT_EQ(named[1].kind, RolledKind::nodeOther);
    EXPECT_EQ(named[2].kind, RolledKind::cluster);
    for (const RolledRow& row : places.rows) EXPECT_EQ(row.isNamed(), row.kind != RolledKind::other && row.kind != RolledKind::background);
}

TEST(RolledPlacesTest, RowFindsTheFirstOfAKind) {
    RolledPlaces places = everyKind(PlaceWeight(10, 1.5, 0));
    ASSERT_TRUE(places.row(RolledKind::other));
    EXPECT_EQ(places.row(RolledKind::other)->label, "Other · 3 places");
    EXPECT_EQ(places.row(RolledKind::background)->label, "Background");
    places.rows.pop_back();
    EXPECT_EQ(places.row(RolledKind::background), std::nullopt);
    EXPECT_EQ(RolledPlaces{}.row(RolledKind::place), std::nullopt);
}

TEST(RolledPlacesTest, ShareIsHereAndAwayOverTheTotal) {
    RolledPlaces places = everyKind(PlaceWeight(10, 6, 0));
    EXPECT_DOUBLE_EQ(places.share(places.rows[0]), 6.0 / 16);
    EXPECT_DOUBLE_EQ(places.share(places.rows[2]), 2.0 / 16);
    EXPECT_DOUBLE_EQ(places.share(places.rows[4]), 0.5 / 16);
    for (PlaceWeight empty : {PlaceWeight::zero, PlaceWeight(0, 0, 5), PlaceWeight(-1, 1, 0)}) {
        RolledPlaces nothing = everyKind(empty);
        for (const RolledRow& row : nothing.rows) EXPECT_EQ(nothing.share(row), 0);
    }
}

TEST(RolledPlacesTest, IdsNameTheKindAndThePathOrLabel) {
    RolledPlaces places = everyKind(PlaceWeight(10, 1.5, 0));
    EXPECT_EQ(places.rows[0].id(), "place|a\x1f" "b");
    EXPECT_EQ(places.rows[1].id(), "nodeOther|a");
    EXPECT_EQ(places.rows[3].id(), "other|Other · 3 places");
    EXPECT_EQ(places.rows[4].id(), "background|Background");
    EXPECT_EQ(RolledRow::caseName(RolledKind::cluster), "cluster");
    RolledRow::Member member{"src", {"proj", "src"}, PlaceWeight(1, 0, 0), 0.5};
    EXPECT_EQ(member.id(), "proj/src");
}

}  // namespace
}  // namespace morrowlake
