#include "Access/AccessQueries.hpp"

#include <gtest/gtest.h>

#include "Access/AccessError.hpp"
#include "Access/AccessJSON.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Support/AccessFixtures.hpp"
#include "Support/AccessPlaceFixtures.hpp"
#include "Support/GoldenFile.hpp"

namespace morrowlake {
namespace {

using testing::AccessFixture;
using testing::AccessPlaceRows;
using PlaceRowKind = DayPlaces::Place::Kind;

const std::string placesMarksNote = "`marks` is 96 characters, one per 15-minute slot from local midnight, each 0…3.";
const std::string withheldNote =
    "Place names are withheld: the place_names scope is off. Every weight, share and mark below is real; only the "
    "labels were replaced, and `path` was cleared.";

// A stored record as maintenance leaves it for a purged day, with a mark string of the day's
// length.
DayPlaces placesStoredDay(const std::string& date, const Calendar& calendar, const std::string& project = "alpha") {
    const LocalDay::Range range = *LocalDay::range(date, calendar);
    const size_t slots = static_cast<size_t>((range.end - range.start + 899) / 900);
    std::string marks(slots, '0');
    marks[36] = '3';
    marks[37] = '1';
    const std::vector<DayPlaces::Place::Member> members{{"one", 3, 0, 0}, {"two", 2, 1, 0}};
    DayPlaces::Tree changes({DayPlaces::Place(project, {"code", project}, PlaceRowKind::place, 40, 2, 10, 0, marks, {},
                                              ChangeFlags::bulkCopy | ChangeFlags::flood, 1),
                             DayPlaces::Place("many", {"code", "many"}, PlaceRowKind::cluster, 5, 1, 0, 0, marks, members,
                                              ChangeFlags(), 1),
                             DayPlaces::Place("Other · 3 places", {}, PlaceRowKind::other, 4, 0, 0, 3, "", {}, ChangeFlags(), 0),
                             DayPlaces::Place("Background", {}, PlaceRowKind::background, 0, 6, 0, 0, "", {}, ChangeFlags(), 0)},
                            49, 9, 10);
    DayPlaces::Tree attention(
        {DayPlaces::Place("Editor", {"Editor"}, PlaceRowKind::place, 3600, 0, 0, 0, marks, {}, ChangeFlags(), 0)}, 3600, 0, 0);
    DayPlaces::Tree websites(
        {DayPlaces::Place("github.com", {"Browser", "github.com"}, PlaceRowKind::place, 600, 0, 0, 0, marks, {}, ChangeFlags(), 1)},
        600, 0, 0);
    DayPlaces::Tree agents({DayPlaces::Place(project, {"code", project}, PlaceRowKind::place, 1800, 600, 2400, 0, marks, {},
                                             ChangeFlags(), 1)},
                           1800, 600, 2400);
    std::vector<DayPlaces::Span> presence{{range.start + 9 * 3600, range.start + 12 * 3600, PresenceState::active, std::nullopt},
                                          {range.start + 12 * 3600, range.start + 13 * 3600, PresenceState::locked, "lock"},
                                          {range.start + 14 * 3600, range.start + 13 * 3600, PresenceState::idle, std::nullopt}};
    return DayPlaces(DayPlaces::currentSchema, date, changes, attention, websites, agents, presence,
                     DayPlaces::Totals(10800, 58, 2400, 2000, 3600, 120, 4), DayFingerprint{1, range.end, 1, 0});
}

class AccessQueriesPlacesTest : public ::testing::Test {
protected:
    AccessFixture fixture;
    AccessPlaceRows rows{fixture};

    // Today, 2024-04-05: three hours at the machine over two projects, an editor, a browser
    // and an agent, so that every tree is rolled from raw rows.
    void captureToday() {
        rows.active(fixture.at(2024, 4, 5, 9), fixture.at(2024, 4, 5, 12));
        rows.change("/home/me/code/alpha", "src/a.c", fixture.at(2024, 4, 5, 9, 10), 30);
        rows.change("/home/me/code/beta", "b.c", fixture.at(2024, 4, 5, 10), 10);
        rows.window("Editor", fixture.at(2024, 4, 5, 9), fixture.at(2024, 4, 5, 11));
        rows.window("Browser", fixture.at(2024, 4, 5, 11), fixture.at(2024, 4, 5, 11, 40),
                    "https://github.com/acme/site/pulls");
        rows.work("/home/me/code/alpha", fixture.at(2024, 4, 5, 9, 30), fixture.at(2024, 4, 5, 10, 30));
    }
    AccessPlacesResponse places(std::optional<std::string> range, std::optional<std::string> date,
                                std::optional<std::string> from, std::optional<std::string> to,
                                std::optional<std::string> tree = std::nullopt, bool explain = false,
                                ExternalAccessSettings consent = AccessFixture::on()) {
        return fixture.queries(consent).places(range, date, from, to, tree, explain);
    }
    static std::vector<std::string> kinds(const AccessPlacesResponse& response) {
        std::vector<std::string> result;
        for (const AccessPlaceTree& tree : response.trees) result.push_back(tree.tree);
        return result;
    }
    static size_t rowsWithMarks(const AccessPlacesResponse& response, size_t length) {
        size_t count = 0;
        for (const AccessPlaceTree& tree : response.trees) {
            for (const AccessPlaceRow& row : tree.rows) {
                if (row.marks) {
                    EXPECT_EQ(row.marks->size(), length) << tree.tree << " " << row.label;
                    ++count;
                }
            }
        }
        return count;
    }
};

TEST_F(AccessQueriesPlacesTest, SpanResolution) {
    struct Case {
        const char* name;
        std::optional<std::string> range, date, from, to;
        std::optional<AccessPlacesSpan> span;
        std::string message = {};
    };
    const std::string rangeMessage = "range must be one of day, week, 4weeks, quarter; got “";
    const std::optional<std::string> none;
    const std::vector<Case> cases = {
        {"no arguments", none, none, none, none, AccessPlacesSpan{"2024-04-05", "2024-04-05", "day"}},
        {"an empty range", "", none, none, none, AccessPlacesSpan{"2024-04-05", "2024-04-05", "day"}},
        {"a day", "day", "2024-03-31", none, none, AccessPlacesSpan{"2024-03-31", "2024-03-31", "day"}},
        {"week on a Wednesday", "week", "2024-04-03", none, none, AccessPlacesSpan{"2024-04-01", "2024-04-07", "week"}},
        {"week on a Sunday", "week", "2024-03-31", none, none, AccessPlacesSpan{"2024-03-25", "2024-03-31", "week"}},
        {"4weeks", "4weeks", "2024-04-03", none, none, AccessPlacesSpan{"2024-03-11", "2024-04-07", "4weeks"}},
        {"month is 4weeks", "month", "2024-04-03", none, none, AccessPlacesSpan{"2024-03-11", "2024-04-07", "4weeks"}},
        {"quarter", "quarter", "2024-04-03", none, none, AccessPlacesSpan{"2024-01-08", "2024-04-07", "quarter"}},
        {"a week past today", "week", none, none, none, AccessPlacesSpan{"2024-04-01", "2024-04-07", "week"}},
        {"Week", "Week", none, none, none, std::nullopt, rangeMessage + "Week”."},
        {"year", "year", "2024-04-03", none, none, std::nullopt, rangeMessage + "year”."},
        {"a padded range", " week", none, none, none, std::nullopt, rangeMessage + " week”."},
        {"a bad range beats a bad date", "year", "x", none, none, std::nullopt, rangeMessage + "year”."},
        {"an empty date", none, "", none, none, std::nullopt, "date must be a date as YYYY-MM-DD, got “”."},
        {"no such date", "week", "2024-02-30", none, none, std::nullopt,
         "date must be a date as YYYY-MM-DD, got “2024-02-30”."},
        {"92 days", none, none, "2024-03-01", "2024-05-31", AccessPlacesSpan{"2024-03-01", "2024-05-31", "custom"}},
        {"93 days", none, none, "2024-03-01", "2024-06-01", std::nullopt,
         "That range covers 93 days; places rolls up at most 92 at once."},
        {"from after to", none, none, "2024-04-05", "2024-04-01", std::nullopt,
         "from (2024-04-05) is after to (2024-04-01)."},
        {"order before length", none, none, "2025-01-01", "2024-01-01", std::nullopt,
         "from (2025-01-01) is after to (2024-01-01)."},
        {"range with from", "day", none, "2024-04-01", none, std::nullopt, "Pass either from/to or range/date, not both."},
        {"date with to", none, "2024-04-01", none, "2024-04-01", std::nullopt,
         "Pass either from/to or range/date, not both."},
        {"mixing beats a bad to", "week", none, none, "bad", std::nullopt, "Pass either from/to or range/date, not both."},
        {"empty range and date beside from", "", "", "2024-04-01", none,
         AccessPlacesSpan{"2024-04-01", "2024-04-05", "custom"}},
        {"to is checked before from", none, none, "x", "y", std::nullopt, "to must be a date as YYYY-MM-DD, got “y”."},
        {"a bad from", none, none, "2024-4-01", "2024-04-02", std::nullopt,
         "from must be a date as YYYY-MM-DD, got “2024-4-01”."},
        {"only from", none, none, "2024-04-01", none, AccessPlacesSpan{"2024-04-01", "2024-04-05", "custom"}},
        {"only from, after today", none, none, "2024-04-10", none, std::nullopt,
         "from (2024-04-10) is after to (2024-04-05)."},
        {"only to", none, none, none, "2024-04-01", AccessPlacesSpan{"2024-04-01", "2024-04-01", "day"}},
        // Present means checked, even empty.
        {"an empty to", none, none, none, "", std::nullopt, "to must be a date as YYYY-MM-DD, got “”."},
        {"an empty from", none, none, "", none, std::nullopt, "from must be a date as YYYY-MM-DD, got “”."},
        {"empty from and to beside a range", "week", "2024-04-03", "", "", std::nullopt,
         "Pass either from/to or range/date, not both."},
        {"a span past today", none, none, "2024-04-01", "2024-04-20", AccessPlacesSpan{"2024-04-01", "2024-04-20", "custom"}},
        {"across the clock change", none, none, "2024-03-30", "2024-04-01",
         AccessPlacesSpan{"2024-03-30", "2024-04-01", "custom"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            AccessPlacesSpan span = AccessQueries::placesSpan(c.range, c.date, c.from, c.to, "2024-04-05", fixture.calendar);
            ASSERT_TRUE(c.span) << span.from << " " << span.to;
            EXPECT_EQ(span, *c.span);
        } catch (const AccessError& error) {
            ASSERT_FALSE(c.span) << error.errorDescription();
            EXPECT_EQ(error.code(), "bad_argument");
            EXPECT_EQ(error.errorDescription(), c.message);
        }
    }
}

TEST_F(AccessQueriesPlacesTest, NoArgumentsGiveTodayWithItsMarks) {
    captureToday();
    const AccessPlacesResponse response = places(std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(response.range, "day");
    EXPECT_EQ(response.from, "2024-04-05");
    EXPECT_EQ(response.to, "2024-04-05");
    EXPECT_EQ(response.days, 1);
    EXPECT_EQ(kinds(response), (std::vector<std::string>{"changes", "attention", "websites", "agents"}));
    for (const AccessPlaceTree& tree : response.trees) {
        EXPECT_EQ(tree.source, "raw") << tree.tree;
        EXPECT_FALSE(tree.decisions) << tree.tree;
    }
    const AccessPlaceTree& changes = response.trees[0];
    EXPECT_EQ(changes.total, 40);
    ASSERT_FALSE(changes.rows.empty());
    EXPECT_TRUE(changes.rows[0].changesUnder);
    EXPECT_GT(rowsWithMarks(response, 96), 0u);
    ASSERT_EQ(response.notes.size(), 4u);
    EXPECT_EQ(response.notes[2].substr(0, 25), "For file drilldown use a ");
    EXPECT_EQ(response.notes[3], placesMarksNote);
    EXPECT_TRUE(response.omitted.empty());
}

TEST_F(AccessQueriesPlacesTest, NamedSpansOfSeveralDaysHaveNoMarks) {
    captureToday();
    const AccessPlacesResponse week = places("week", "2024-04-03", std::nullopt, std::nullopt);
    EXPECT_EQ(week.range, "week");
    EXPECT_EQ(week.from, "2024-04-01");
    EXPECT_EQ(week.to, "2024-04-07");
    EXPECT_EQ(week.days, 7);  // the days after today count too
    EXPECT_EQ(week.trees[0].total, 40);
    EXPECT_EQ(rowsWithMarks(week, 96), 0u);
    EXPECT_EQ(week.notes.size(), 3u);

    const AccessPlacesResponse month = places("month", "2024-04-03", std::nullopt, std::nullopt, "agents");
    EXPECT_EQ(month.range, "4weeks");
    EXPECT_EQ(month.days, 28);
    EXPECT_EQ(kinds(month), std::vector<std::string>{"agents"});
    EXPECT_EQ(places("quarter", "2024-04-03", std::nullopt, std::nullopt, "all").days, 91);

    // An exact single day takes its marks as well.
    const AccessPlacesResponse exact = places("", std::nullopt, std::nullopt, "2024-04-05", "changes");
    EXPECT_EQ(exact.range, "day");
    EXPECT_GT(rowsWithMarks(exact, 96), 0u);
    EXPECT_EQ(exact.notes.back(), placesMarksNote);
    const AccessPlacesResponse custom = places(std::nullopt, std::nullopt, "2024-04-04", "2024-04-05");
    EXPECT_EQ(custom.range, "custom");
    EXPECT_EQ(custom.days, 2);
    EXPECT_EQ(rowsWithMarks(custom, 96), 0u);
}

TEST_F(AccessQueriesPlacesTest, MarksOfAClockChangeDayHaveThatDaysLength) {
    rows.change("/home/me/code/alpha", "a.c", fixture.at(2024, 3, 31, 10), 5);
    rows.change("/home/me/code/alpha", "a.c", fixture.at(2023, 10, 29, 10), 5);
    EXPECT_GT(rowsWithMarks(places(std::nullopt, "2024-03-31", std::nullopt, std::nullopt, "changes"), 92), 0u);
    EXPECT_GT(rowsWithMarks(places(std::nullopt, std::nullopt, "2023-10-29", "2023-10-29", "changes"), 100), 0u);
}

TEST_F(AccessQueriesPlacesTest, StoredDaysAreMergedAndTheirGapsNamed) {
    rows.store(placesStoredDay("2024-02-01", fixture.calendar));
    rows.store(placesStoredDay("2024-02-03", fixture.calendar, "gamma"));
    const AccessPlacesResponse response = places(std::nullopt, std::nullopt, "2024-02-01", "2024-02-03", "changes");
    ASSERT_EQ(response.trees.size(), 1u);
    const AccessPlaceTree& tree = response.trees[0];
    EXPECT_EQ(tree.source, "stored");
    EXPECT_EQ(tree.missingDays, std::vector<std::string>{"2024-02-02"});
    EXPECT_EQ(tree.total, 116);
    // Each day's Background, and the away weight of its cluster that no agent explains.
    EXPECT_EQ(tree.backgroundTotal, 14);
    ASSERT_EQ(response.notes.size(), 4u);
    EXPECT_EQ(response.notes[2].substr(0, 30), "At least one tree was merged f");
}

TEST_F(AccessQueriesPlacesTest, WithheldNamesAreTheLastNote) {
    captureToday();
    const AccessPlacesResponse response = places(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                                 false, AccessFixture::without(AccessScope::places));
    EXPECT_EQ(response.omitted, std::vector<std::string>{"place_names"});
    ASSERT_EQ(response.notes.size(), 5u);
    EXPECT_EQ(response.notes[3], placesMarksNote);
    EXPECT_EQ(response.notes.back(), withheldNote);
    for (const AccessPlaceTree& tree : response.trees) {
        for (const AccessPlaceRow& row : tree.rows) {
            EXPECT_TRUE(row.path.empty());
            if (row.named) {
                EXPECT_EQ(row.label.substr(0, 6), "place ");
            }
        }
    }
    // The numbers do not change.
    const AccessPlacesResponse named = places(std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    ASSERT_EQ(named.trees[0].rows.size(), response.trees[0].rows.size());
    for (size_t i = 0; i < named.trees[0].rows.size(); ++i) {
        EXPECT_EQ(named.trees[0].rows[i].total, response.trees[0].rows[i].total);
        EXPECT_EQ(named.trees[0].rows[i].share, response.trees[0].rows[i].share);
        EXPECT_EQ(named.trees[0].rows[i].marks, response.trees[0].rows[i].marks);
        EXPECT_EQ(named.trees[0].rows[i].depth, response.trees[0].rows[i].depth);
    }
}

TEST_F(AccessQueriesPlacesTest, ExplainingAThousandsOfFoldersTreeListsTwoThousandDecisions) {
    rows.active(fixture.at(2024, 4, 5, 9), fixture.at(2024, 4, 5, 12));
    fixture.database->write([&](Connection& db) {
        for (int i = 0; i < 2500; ++i) {
            db.execute("INSERT INTO changes (bucket_ts, root, path, is_dir, here, away, agent) VALUES (?, ?, ?, 0, ?, 0, 0)",
                       {fixture.at(2024, 4, 5, 9) + i, "/home/me/big", "d" + std::to_string(i) + "/f.c", 1 + i % 7});
        }
    });
    const AccessPlacesResponse explained =
        places(std::nullopt, std::nullopt, std::nullopt, std::nullopt, "changes", true);
    ASSERT_TRUE(explained.trees[0].decisions);
    EXPECT_EQ(explained.trees[0].decisions->size(), 2000u);
    EXPECT_EQ(explained.notes.back(), "Only the first 2000 decisions of each tree are listed.");

    const AccessPlacesResponse plain = places(std::nullopt, std::nullopt, std::nullopt, std::nullopt, "changes");
    EXPECT_FALSE(plain.trees[0].decisions);
    EXPECT_EQ(plain.notes.size(), 4u);
    const AccessPlacesResponse small = places(std::nullopt, std::nullopt, std::nullopt, std::nullopt, "agents", true);
    ASSERT_TRUE(small.trees[0].decisions);
    EXPECT_TRUE(small.trees[0].decisions->empty());
    EXPECT_NE(small.notes.back(), explained.notes.back());
}

TEST_F(AccessQueriesPlacesTest, TheAnswerDecodesToItself) {
    captureToday();
    const AccessPlacesResponse response = places(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, true);
    EXPECT_EQ(AccessJSON::decoder().decode<AccessPlacesResponse>(AccessJSON::string(response)), response);
}

TEST_F(AccessQueriesPlacesTest, GoldenAnswerOfAStoredDay) {
    rows.store(placesStoredDay("2024-03-01", fixture.calendar));
    const AccessPlacesResponse response = places(std::nullopt, "2024-03-01", std::nullopt, std::nullopt);
    testing::expectSameAsGolden(AccessJSON::string(response), __FILE__, "AccessPlacesStoredDay.json");
}

}  // namespace
}  // namespace morrowlake
