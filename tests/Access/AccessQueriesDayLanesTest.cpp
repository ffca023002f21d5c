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

const std::string marksNote =
    "Marks are 96 characters, one per 15-minute slot from local midnight, each 0…3 and scaled against the busiest "
    "slot of that tree on that day.";
const std::string liveNote = "This record was built from the current raw rows, so it can still change.";

std::string notFound(const std::string& day) {
    return "No lanes for " + day + ": no stored shape or raw rows are available. Missing data is not proof of zero activity.";
}

DayPlaces storedDay(const std::string& date, const Calendar& calendar) {
    const LocalDay::Range range = *LocalDay::range(date, calendar);
    std::string marks(96, '0');
    marks[40] = '2';
    DayPlaces::Tree changes(
        {DayPlaces::Place("alpha", {"code", "alpha"}, PlaceRowKind::place, 40, 2, 10, 0, marks, {}, ChangeFlags::flood, 1),
         DayPlaces::Place("many", {"code", "many"}, PlaceRowKind::cluster, 5, 1, 0, 0, marks,
                          {{"one", 3, 0, 0}, {"two", 2, 1, 0}}, ChangeFlags(), 1),
         DayPlaces::Place("Other · 3 places", {}, PlaceRowKind::other, 4, 0, 0, 3, "", {}, ChangeFlags(), 0),
         DayPlaces::Place("Background", {}, PlaceRowKind::background, 0, 6, 0, 0, "", {}, ChangeFlags(), 0)},
        49, 9, 10);
    DayPlaces::Tree agents(
        {DayPlaces::Place("alpha", {"code", "alpha"}, PlaceRowKind::place, 1800, 600, 2400, 0, marks, {}, ChangeFlags(), 1)},
        1800, 600, 2400);
    std::vector<DayPlaces::Span> presence{
        {range.start + 9 * 3600, range.start + 12 * 3600, PresenceState::active, std::nullopt},
        {range.start + 12 * 3600, range.start + 13 * 3600, PresenceState::locked, "lock"},
        {range.start + 14 * 3600, range.start + 13 * 3600, PresenceState::asleep, std::nullopt}};
    return DayPlaces(DayPlaces::currentSchema, date, changes, {}, {}, agents, presence,
                     DayPlaces::Totals(10800, 58, 2400, 2000, 3600, 120, 4), DayFingerprint{1, range.end, 1, 0});
}

class AccessQueriesDayLanesTest : public ::testing::Test {
protected:
    AccessFixture fixture;
    AccessPlaceRows rows{fixture};

    AccessDayLanes lanes(const std::string& day, ExternalAccessSettings consent = AccessFixture::on()) {
        return fixture.queries(consent).dayLanes(day);
    }
    void expectRefused(const std::string& day, const std::string& code, const std::string& message,
                       ExternalAccessSettings consent = AccessFixture::on()) {
        SCOPED_TRACE(day);
        try {
            lanes(day, consent);
            ADD_FAILURE() << "answered";
        } catch (const AccessError& error) {
            EXPECT_EQ(error.code(), code);
            EXPECT_EQ(error.errorDescription(), message);
        }
    }
};

TEST_F(AccessQueriesDayLanesTest, ADayWithRawRowsIsDerived) {
    rows.active(fixture.at(2024, 4, 4, 9), fixture.at(2024, 4, 4, 11));
    rows.change("/home/me/code/alpha", "a.c", fixture.at(2024, 4, 4, 9, 30), 12, 3);
    rows.window("Editor", fixture.at(2024, 4, 4, 9), fixture.at(2024, 4, 4, 10));
    // A stored record of the same day does not win over its raw rows.
    rows.store(storedDay("2024-04-04", fixture.calendar));
    rows.change("/home/me/code/alpha", "b.c", fixture.at(2024, 4, 5, 9), 1);
    for (const std::string day : {"2024-04-04", "2024-04-05"}) {
        SCOPED_TRACE(day);
        const AccessDayLanes answer = lanes(day);
        EXPECT_EQ(answer.date, day);
        EXPECT_EQ(answer.source, "derived");
        EXPECT_EQ(answer.recordSchema, DayPlaces::currentSchema);
        ASSERT_EQ(answer.trees.size(), 4u);
        std::vector<std::string> kinds;
        for (const AccessPlaceTree& tree : answer.trees) {
            kinds.push_back(tree.tree);
            EXPECT_EQ(tree.source, "derived");
            EXPECT_TRUE(tree.missingDays.empty());
            EXPECT_FALSE(tree.decisions);
        }
        EXPECT_EQ(kinds, (std::vector<std::string>{"changes", "attention", "websites", "agents"}));
        EXPECT_EQ(answer.notes, (std::vector<std::string>{marksNote, liveNote}));
        EXPECT_TRUE(answer.omitted.empty());
    }
    const AccessDayLanes yesterday = lanes("2024-04-04");
    EXPECT_EQ(yesterday.trees[0].total, 15);
    EXPECT_EQ(yesterday.totals.changes, 15);
    EXPECT_EQ(yesterday.totals.activeSeconds, 7200);
}

TEST_F(AccessQueriesDayLanesTest, APurgedDayIsItsStoredRecord) {
    const DayPlaces stored = storedDay("2024-03-01", fixture.calendar);
    rows.store(stored);
    const AccessDayLanes answer = lanes("2024-03-01");
    EXPECT_EQ(answer.source, "stored");
    EXPECT_EQ(answer.notes, std::vector<std::string>{marksNote});
    for (size_t i = 0; i < answer.trees.size(); ++i) {
        const PlaceTreeKind kind = PlaceTreeKind::allCases()[i];
        AccessPlaceTree expected = AccessQueries::tree(stored.tree(kind), kind, true);
        EXPECT_EQ(answer.trees[i], expected) << kind.rawValue();
    }
    // A tree without places is still listed.
    EXPECT_TRUE(answer.trees[1].rows.empty());
    EXPECT_EQ(answer.trees[1].total, 0);
    EXPECT_EQ(answer.trees[1].namedCount, 0);
    ASSERT_EQ(answer.presence.size(), 3u);
    EXPECT_EQ(answer.presence[0].seconds, 10800);
    EXPECT_EQ(answer.presence[0].state, "active");
    EXPECT_FALSE(answer.presence[0].json().contains("reason"));
    EXPECT_EQ(answer.presence[1].reason, "lock");
    EXPECT_EQ(answer.presence[2].seconds, 0);
    EXPECT_EQ(answer.presence[2].state, "asleep");
    EXPECT_EQ(answer.totals, AccessDayTotals(10800, 58, 2400, 3600, 120, 4));
    EXPECT_FALSE(answer.totals.json().contains("agent_coverage_seconds"));
    EXPECT_EQ(AccessJSON::decoder().decode<AccessDayLanes>(AccessJSON::string(answer)), answer);
}

TEST_F(AccessQueriesDayLanesTest, NoRecordIsNotFound) {
    rows.store(storedDay("2024-03-01", fixture.calendar));
    expectRefused("2024-03-02", "not_found", notFound("2024-03-02"));
    // Raw rows after today are not built into a record.
    rows.change("/home/me/code/alpha", "a.c", fixture.at(2024, 4, 7, 9), 3);
    expectRefused("2024-04-07", "not_found", notFound("2024-04-07"));
    expectRefused("2024-04-06", "not_found", notFound("2024-04-06"));
    expectRefused("2024-3-01", "bad_argument", "date must be a date as YYYY-MM-DD, got “2024-3-01”.");
    expectRefused("", "bad_argument", "date must be a date as YYYY-MM-DD, got “”.");
    expectRefused("bad", "access_disabled",
                  "External access is turned off. Open Morrowlake › Settings › Access and turn on “Let other tools "
                  "read Morrowlake’s data”. Nothing is readable until then.",
                  AccessFixture::off());
}

TEST_F(AccessQueriesDayLanesTest, ASchemaTwoRecordStillGivesFourTrees) {
    DayPlaces old = storedDay("2024-03-01", fixture.calendar);
    old.schema = 2;
    // Schema 2 kept websites inside the attention tree, under the browser.
    old.attention = DayPlaces::Tree(
        {DayPlaces::Place("Editor", {"Editor"}, PlaceRowKind::place, 3000, 0, 0, 0, "", {}, ChangeFlags(), 0),
         DayPlaces::Place("github.com", {"Browser", "github.com"}, PlaceRowKind::place, 600, 0, 0, 0, "", {}, ChangeFlags(), 1)},
        3600, 0, 0);
    rows.store(old);
    const AccessDayLanes answer = lanes("2024-03-01");
    EXPECT_EQ(answer.recordSchema, 2);
    ASSERT_EQ(answer.trees.size(), 4u);
    ASSERT_EQ(answer.trees[2].rows.size(), 1u);
    EXPECT_EQ(answer.trees[2].tree, "websites");
    EXPECT_EQ(answer.trees[2].rows[0].label, "github.com");
    EXPECT_EQ(answer.trees[2].total, 600);
}

TEST_F(AccessQueriesDayLanesTest, WithheldNamesAnonymiseTheRowsOnly) {
    rows.store(storedDay("2024-03-01", fixture.calendar));
    const AccessDayLanes named = lanes("2024-03-01");
    const AccessDayLanes answer = lanes("2024-03-01", AccessFixture::without(AccessScope::places));
    EXPECT_EQ(answer.omitted, std::vector<std::string>{"place_names"});
    EXPECT_EQ(answer.notes, (std::vector<std::string>{marksNote, "Place names are withheld: the place_names scope is off."}));
    const AccessPlaceTree& changes = answer.trees[0];
    EXPECT_EQ(changes.rows[0].label, "place 1");
    EXPECT_EQ(changes.rows[1].label, "place 2 · folders");
    EXPECT_EQ((*changes.rows[1].members)[1].label, "child 2");
    EXPECT_EQ(changes.rows[2].label, "Other · 3 places");
    for (size_t i = 0; i < changes.rows.size(); ++i) {
        EXPECT_TRUE(changes.rows[i].path.empty());
        EXPECT_FALSE(changes.rows[i].changesUnder);
        EXPECT_EQ(changes.rows[i].marks, named.trees[0].rows[i].marks);
        EXPECT_EQ(changes.rows[i].share, named.trees[0].rows[i].share);
        EXPECT_EQ(changes.rows[i].depth, named.trees[0].rows[i].depth);
    }
    EXPECT_EQ(answer.presence, named.presence);
    EXPECT_EQ(answer.totals, named.totals);
}

TEST_F(AccessQueriesDayLanesTest, GoldenAnswerOfAStoredDay) {
    rows.store(storedDay("2024-03-01", fixture.calendar));
    testing::expectSameAsGolden(AccessJSON::string(lanes("2024-03-01")), __FILE__, "AccessDayLanesStoredDay.json");
}

}  // namespace
}  // namespace morrowlake
