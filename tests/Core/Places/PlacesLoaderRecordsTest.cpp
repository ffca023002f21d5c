// The places loader over finished days whose stored records are current: the records stand
// for their days, the other days come from their rows.
#include <gtest/gtest.h>

#include <functional>

#include "Core/Activity/DerivedDays.hpp"
#include "Core/Places/PlacesLoader.hpp"
#include "Core/Places/TodayChanges.hpp"
#include "Support/RecordedHistoryOnDisk.hpp"

namespace morrowlake::testing {
namespace {

class PlacesLoaderRecordsTest : public ::testing::Test {
protected:
    RecordedHistoryOnDisk disk;
    RecordedHistory& history = disk.history;
    AccessFixture& fixture = history.fixture;

    PlacesLoader loader() const {
        return PlacesLoader(std::make_shared<EventStore>(fixture.database, fixture.clock, fixture.calendar),
                            std::make_shared<ChangeStore>(fixture.database, fixture.calendar),
                            std::make_shared<AgentWorkStore>(fixture.database, fixture.calendar),
                            std::make_shared<DayPlacesStore>(fixture.database, fixture.clock), fixture.clock,
                            fixture.calendar, PlaceRollup::Configuration::standard, RootAvailability::all(), {},
                            PlacesLoader::Mixing::currentRecords);
    }
    static bool shows(const PlacesRange& range, const std::string& leaf) {
        for (const RolledPlaces::Row& row : range.places.rows) {
            if (!row.path.empty() && row.path.back() == leaf) return true;
            for (const RolledPlaces::Row::Member& member : row.members) {
                if (member.label.find(leaf) != std::string::npos) return true;
            }
        }
        return false;
    }
};

TEST_F(PlacesLoaderRecordsTest, ACurrentRecordStandsForItsDayAndAChangedDayIsReadFromItsRows) {
    disk.tamperRecord(-1);
    const PlacesRange mixed = loader().range(PlaceTreeKind::changes, history.day(-6), history.day(0));
    EXPECT_FALSE(mixed.fromRawRows);
    EXPECT_TRUE(shows(mixed, "tampered.cpp"));
    // Today has raw rows and a stale record: its afternoon row counts.
    EXPECT_GE(mixed.places.total.here, 5 + 4 + 3);
    // Days of the range with neither a record nor rows (two to come, one with Wi-Fi only).
    EXPECT_EQ(mixed.missingDays, (std::vector<std::string>{history.day(-6), history.day(-4), history.day(-3)}));

    // Rows added after the record was stored: the day is read from its rows again.
    history.rows.change(history.code + "/app", "src/view/list.cpp", history.at(-1, 16), 2);
    const PlacesRange changed = loader().range(PlaceTreeKind::changes, history.day(-6), history.day(0));
    EXPECT_FALSE(shows(changed, "tampered.cpp"));
    EXPECT_EQ(changed.places.total.here, mixed.places.total.here + 2);
}

TEST_F(PlacesLoaderRecordsTest, WithoutACurrentRecordTheRangeIsRolledAsBefore) {
    disk.tamperRecord(-1);
    // A root that no longer counts by the live rule: no record can speak for its day.
    std::filesystem::remove_all(disk.roots.folder.path() / "lib");
    const PlacesRange range = loader().range(PlaceTreeKind::changes, history.day(-6), history.day(0));
    EXPECT_TRUE(range.fromRawRows);
    EXPECT_FALSE(shows(range, "tampered.cpp"));
    EXPECT_TRUE(range.missingDays.empty());
}

TEST_F(PlacesLoaderRecordsTest, ALoaderThatDoesNotMixRollsTheRawRowsOfTheRangeAsBefore) {
    disk.tamperRecord(-1);
    PlacesLoader raw(std::make_shared<EventStore>(fixture.database, fixture.clock, fixture.calendar),
                     std::make_shared<ChangeStore>(fixture.database, fixture.calendar),
                     std::make_shared<AgentWorkStore>(fixture.database, fixture.calendar),
                     std::make_shared<DayPlacesStore>(fixture.database, fixture.clock), fixture.clock, fixture.calendar,
                     PlaceRollup::Configuration::standard, RootAvailability::all());
    const PlacesRange range = raw.range(PlaceTreeKind::changes, history.day(-6), history.day(0));
    EXPECT_TRUE(range.fromRawRows);
    EXPECT_FALSE(shows(range, "tampered.cpp"));
}

TEST_F(PlacesLoaderRecordsTest, APurgedDayGivesItsRecordBesideTheCurrentOnes) {
    // From the purged day to yesterday: the purged day's record, current records, raw rows
    // of the days whose records are stale or gone.
    const PlacesRange range = loader().range(PlaceTreeKind::attention, history.day(-40), history.day(-1));
    EXPECT_FALSE(range.fromRawRows);
    const PlacesRange purged = loader().range(PlaceTreeKind::attention, history.day(-40), history.day(-40));
    const PlacesRange rest = loader().range(PlaceTreeKind::attention, history.day(-39), history.day(-1));
    EXPECT_NEAR(range.places.total.here, purged.places.total.here + rest.places.total.here, 1.0);
    EXPECT_GT(purged.places.total.here, 0);
}

// An agent interval's end cut back under a later one of its quarter hour moves no count and
// no greatest moment: a stored record of the day, and what a session derived of a day
// without one, still give way to the day's rows.
TEST_F(PlacesLoaderRecordsTest, AnAgentEndCutBackUnderAnotherOfItsQuarterHourIsReadFromTheRows) {
    auto loaderOver = [&](std::shared_ptr<DerivedDays> derived) {
        return PlacesLoader(std::make_shared<EventStore>(fixture.database, fixture.clock, fixture.calendar),
                            std::make_shared<ChangeStore>(fixture.database, fixture.calendar),
                            std::make_shared<AgentWorkStore>(fixture.database, fixture.calendar),
                            std::make_shared<DayPlacesStore>(fixture.database, fixture.clock), fixture.clock,
                            fixture.calendar, PlaceRollup::Configuration::standard, RootAvailability::all(), {},
                            PlacesLoader::Mixing::currentRecords, std::move(derived));
    };
    // Beside each morning's interval (09:10 to 09:40), one from 09:05 that ends later.
    for (int offset : {-5, -1}) history.rows.work(history.code + "/lib", history.at(offset, 9, 5), history.at(offset, 9, 55));
    history.nightlyRecords(history.at(0, 12));
    history.forgetRecords(-5);
    const std::vector<PlaceTreeKind> kinds(PlaceTreeKind::allCases().begin(), PlaceTreeKind::allCases().end());
    auto derived = std::make_shared<DerivedDays>();
    PlacesLoader session = loaderOver(derived);
    const std::vector<PlacesRange> before = session.ranges(kinds, history.day(-6), history.day(-1));
    EXPECT_FALSE(before.front().fromRawRows);

    fixture.database->write([&](Connection& db) {
        for (int offset : {-5, -1})
            db.execute("UPDATE agent_work SET end_ts = ?1, last_ts = ?1 WHERE start_ts = ?2",
                       {history.at(offset, 9, 20), history.at(offset, 9, 10)});
    });
    const std::vector<PlacesRange> got = session.ranges(kinds, history.day(-6), history.day(-1));
    EXPECT_NE(got, before);
    // What a session derives with no record of the day to go by.
    history.forgetRecords(-1);
    EXPECT_EQ(got, loaderOver(std::make_shared<DerivedDays>()).ranges(kinds, history.day(-6), history.day(-1)));
}

// A table of histories, each asked through one session (a service that keeps what it derives
// and today's kept tree), changed, and asked again: every range and day answers as a session
// that never saw the database derives them, and today as its rows build it in full.
TEST(PlacesLoaderServiceTest, EveryRangeThroughTheServiceAnswersAsAFreshDerivation) {
    struct History {
        const char* name;
        std::function<void(RecordedHistory&, RecordedHistoryOnDisk&)> change;
        int lastDay = 0;  // the range's last day after the change
    };
    const History histories[] = {
        {"a purged day", [](RecordedHistory& history, RecordedHistoryOnDisk&) { history.purgeRows(-5); }},
        {"a day changed after it was stored",
         [](RecordedHistory& history, RecordedHistoryOnDisk&) {
             history.rows.change(history.code + "/app", "src/view/list.cpp", history.at(-1, 16), 2);
         }},
        {"a stale record from another build",
         [](RecordedHistory& history, RecordedHistoryOnDisk&) {
             history.fixture.database->write([&](Connection& db) {
                 db.execute("UPDATE day_places SET schema = schema - 1 WHERE date = ?", {history.day(-1)});
             });
         }},
        {"today growing across a bucket boundary",
         [](RecordedHistory& history, RecordedHistoryOnDisk&) {
             history.rows.change(history.code + "/app", "src/late.cpp", history.at(0, 15, 5), 3);
             history.rows.change(history.code + "/lib", "include/lib.hpp", history.at(0, 15, 16), 1);
             history.fixture.clock->set(Instant(std::chrono::seconds(history.at(0, 15, 20))));
         }},
        {"today growing across midnight",
         [](RecordedHistory& history, RecordedHistoryOnDisk&) {
             history.rows.change(history.code + "/app", "src/night.cpp", history.at(0, 23, 50), 2);
             history.rows.change(history.code + "/app", "src/night.cpp", history.at(1, 0, 2), 1);
             history.fixture.clock->set(Instant(std::chrono::seconds(history.at(1, 0, 6))));
         },
         1},
    };
    for (const History& entry : histories) {
        SCOPED_TRACE(entry.name);
        RecordedHistoryOnDisk disk;
        RecordedHistory& history = disk.history;
        AccessFixture& fixture = history.fixture;
        auto loaderOver = [&](std::shared_ptr<DerivedDays> derived, std::shared_ptr<TodayChangesKeeper> today) {
            DayPlacesBuilder::Services services;
            services.today = std::move(today);
            return PlacesLoader(std::make_shared<EventStore>(fixture.database, fixture.clock, fixture.calendar),
                                std::make_shared<ChangeStore>(fixture.database, fixture.calendar),
                                std::make_shared<AgentWorkStore>(fixture.database, fixture.calendar),
                                std::make_shared<DayPlacesStore>(fixture.database, fixture.clock), fixture.clock,
                                fixture.calendar, PlaceRollup::Configuration::standard, RootAvailability::all(), services,
                                PlacesLoader::Mixing::currentRecords, std::move(derived));
        };
        const std::vector<PlaceTreeKind> kinds(PlaceTreeKind::allCases().begin(), PlaceTreeKind::allCases().end());
        auto derived = std::make_shared<DerivedDays>();
        auto today = std::make_shared<TodayChangesKeeper>();
        PlacesLoader session = loaderOver(derived, today);
        const std::vector<PlacesRange> before = session.ranges(kinds, history.day(-12), history.day(0));
        session.day(history.day(-5));
        EXPECT_FALSE(before.front().fromRawRows);

        entry.change(history, disk);
        const std::string first = history.day(-12), last = history.day(entry.lastDay);
        const std::vector<PlacesRange> want = loaderOver(std::make_shared<DerivedDays>(), nullptr).ranges(kinds, first, last);
        EXPECT_EQ(session.ranges(kinds, first, last), want);
        // Again, the finished days from what the session kept, today folded on.
        EXPECT_EQ(loaderOver(derived, today).ranges(kinds, first, last), want);
        for (int offset : {-5, -1, entry.lastDay}) {
            SCOPED_TRACE(offset);
            EXPECT_EQ(session.day(history.day(offset)), loaderOver(std::make_shared<DerivedDays>(), nullptr).day(history.day(offset)));
        }
    }
}

}  // namespace
}  // namespace morrowlake::testing
