#include "Core/Calendar/LocalDay.hpp"

#include <gtest/gtest.h>

#include <tuple>

#include "Core/Agents/AgentWorkStore.hpp"
#include "Core/Changes/ChangeStore.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Events/EventStore.hpp"
#include "Support/DayKeyRanges.hpp"
#include "Support/ScopedTimeZone.hpp"
#include "Support/TestTime.hpp"

namespace morrowlake {
namespace {


const char* const kDayZones[] = {"Europe/Berlin", "America/Santiago"};

struct DayCase {
    const char* zone;
    const char* key;
    int64_t start;
    int64_t end;
};

// Both clock changes in each zone; Santiago skips midnight on 2022-09-11, so
// that day starts at 01:00, and repeats 23:00 on 2022-04-02.
const DayCase kDays[] = {
    {"Europe/Berlin", "2024-03-30", 1711753200, 1711839600},
    {"Europe/Berlin", "2024-03-31", 1711839600, 1711922400},  // 23 h
    {"Europe/Berlin", "2024-04-01", 1711922400, 1712008800},
    {"Europe/Berlin", "2024-10-27", 1729980000, 1730070000},  // 25 h
    {"Europe/Berlin", "2024-10-28", 1730070000, 1730156400},
    {"America/Santiago", "2022-04-02", 1648868400, 1648958400},  // 25 h
    {"America/Santiago", "2022-04-03", 1648958400, 1649044800},
    {"America/Santiago", "2022-09-10", 1662782400, 1662868800},
    {"America/Santiago", "2022-09-11", 1662868800, 1662951600},  // 01:00 to midnight, 23 h
    {"America/Santiago", "2022-09-12", 1662951600, 1663038000},
};

TEST(LocalDayTest, DaysRunFromLocalMidnightToTheNextAcrossClockChanges) {
    for (const DayCase& day : kDays) {
        SCOPED_TRACE(std::string(day.zone) + " " + day.key);
        Calendar calendar = Calendar::inTimeZone(day.zone);
        auto range = LocalDay::range(day.key, calendar);
        ASSERT_TRUE(range);
        EXPECT_EQ(range->start, day.start);
        EXPECT_EQ(range->end, day.end);
        EXPECT_EQ(LocalDay::date(day.key, calendar), at(day.start));

        EXPECT_EQ(LocalDay::dayKey(at(day.start), calendar), day.key);
        EXPECT_EQ(LocalDay::dayKey(at(day.end - 1), calendar), day.key);
        EXPECT_NE(LocalDay::dayKey(at(day.start - 1), calendar), day.key);
        EXPECT_NE(LocalDay::dayKey(at(day.end), calendar), day.key);

        for (int64_t inside : {day.start, (day.start + day.end) / 2, day.end - 1})
            EXPECT_EQ(LocalDay::range(at(inside), calendar), (LocalDay::Range{day.start, day.end}));
    }
}

TEST(LocalDayTest, DayKeysReadLenientlyAndRejectAnythingButThreeIntegers) {
    struct Case {
        const char* text;
        const char* normalised;  // nullptr: no date
    } cases[] = {
        {"2024-02-29", "2024-02-29"},
        {"2024-02-30", "2024-03-01"},
        {"2023-02-29", "2023-03-01"},
        {"2024-13-01", "2025-01-01"},
        {"2024-02-00", "2024-01-31"},
        {"2024-2-3", "2024-02-03"},
        {"2024--02--03", "2024-02-03"},
        {"-2024-02-03-", "2024-02-03"},
        {"2024-+2-03", "2024-02-03"},
        {"", nullptr},
        {"2024-02", nullptr},
        {"2024-02-03-04", nullptr},
        {"2024-0x-01", nullptr},
        {"2024-02-03 ", nullptr},
        {"2024/02/03", nullptr},
        {"99999999999-01-01", nullptr},
    };
    for (const char* zone : kDayZones) {
        Calendar calendar = Calendar::inTimeZone(zone);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(zone) + " \"" + c.text + "\"");
            auto date = LocalDay::date(c.text, calendar);
            auto range = LocalDay::range(c.text, calendar);
            if (!c.normalised) {
                EXPECT_FALSE(date);
                EXPECT_FALSE(range);
                EXPECT_FALSE(LocalDay::dayKey(1, c.text, calendar));
                EXPECT_FALSE(LocalDay::dayCount(c.text, "2024-01-01", calendar));
                EXPECT_FALSE(LocalDay::weekKey(std::string_view(c.text), calendar));
                continue;
            }
            ASSERT_TRUE(date);
            EXPECT_EQ(LocalDay::dayKey(*date, calendar), c.normalised);
            EXPECT_EQ(range, LocalDay::range(c.normalised, calendar));
        }
    }
}

TEST(LocalDayTest, StrictRangesTakeOnlyKeysThatReproduceThemselves) {
    const char* const refused[] = {"2024-02-30", "2023-02-29", "2024-13-01", "2024-02-00", "2024-2-3",
                                   "2024--02--03", "-2024-02-03-", "2024-+2-03", "+2024-02-03", " 2024-02-03",
                                   "2024-02-03 ", "20240203", "", "0000-00-00"};
    for (const char* zone : kDayZones) {
        Calendar calendar = Calendar::inTimeZone(zone);
        for (const char* key : refused) {
            SCOPED_TRACE(std::string(zone) + " \"" + key + "\"");
            EXPECT_FALSE(LocalDay::strictRange(key, calendar));
            EXPECT_FALSE(LocalDay::strictRange(key, "2024-02-03", calendar));
            EXPECT_FALSE(LocalDay::strictRange("2024-02-03", key, calendar));
        }
    }
    // Every real day keeps the lenient range, also the one that starts after a skipped midnight.
    for (const DayCase& day : kDays) {
        SCOPED_TRACE(std::string(day.zone) + " " + day.key);
        Calendar calendar = Calendar::inTimeZone(day.zone);
        EXPECT_EQ(LocalDay::strictRange(day.key, calendar), (LocalDay::Range{day.start, day.end}));
        EXPECT_EQ(LocalDay::strictRange(day.key, day.key, calendar), (LocalDay::Range{day.start, day.end}));
    }
    Calendar berlin = Calendar::inTimeZone("Europe/Berlin");
    EXPECT_EQ(LocalDay::strictRange("2024-03-30", "2024-04-01", berlin), (LocalDay::Range{1711753200, 1712008800}));
    EXPECT_FALSE(LocalDay::strictRange("2024-04-01", "2024-03-30", berlin));
    EXPECT_TRUE(LocalDay::strictRange("2024-02-29", berlin));
}

TEST(LocalDayTest, EveryStoreRefusesTheSameBadKeysInItsReadersAndDeletes) {
    // Rows on the day each key would leniently mean ("2024-02-30" is 1 March): a store that
    // read the key leniently would return or delete them.
    morrowlake::testing::ScopedTimeZone zone("Europe/Berlin");
    const Calendar calendar = Calendar::inTimeZone("Europe/Berlin");
    auto database = Database::openInMemory();
    EventStore events(database, std::make_shared<FixedClock>(at(1'800'000'000)), calendar);
    ChangeStore changes(database, calendar);
    AgentWorkStore agents(database, calendar);
    int64_t rows = 0;
    for (const char* key : morrowlake::testing::badDayKeys()) {
        std::optional<LocalDay::Range> lenient = LocalDay::range(key, calendar);
        if (!lenient) continue;
        const int64_t t = lenient->start + 3600;
        events.recordSession(SessionMarker::activeStart, "launch", at(t));
        events.recordWindowSample("Mail", "com.apple.mail", "Inbox", std::nullopt, std::nullopt, std::nullopt, true,
                                  at(t + 60));
        events.recordSession(SessionMarker::activeEnd, "quit", at(t + 120));
        changes.record("/r", "a", t - t % 900, false, 1, 0, 0, ChangeFlags());
        agents.record(AgentWork(std::nullopt, "claude", "/w", std::string("s"), t, t + 600, std::nullopt, 1));
        ++rows;
    }
    ASSERT_GE(rows, 5);
    auto counts = [&] { return std::make_tuple(events.count(), changes.count(), agents.count()); };
    const auto before = counts();
    for (const char* key : morrowlake::testing::badDayKeys()) {
        SCOPED_TRACE(std::string("\"") + key + "\"");
        EXPECT_TRUE(events.events(key).empty());
        EXPECT_TRUE(events.events(key, EventKind::window).empty());
        EXPECT_TRUE(events.events(key, key).empty());
        EXPECT_TRUE(events.events("2024-01-01", key).empty());
        EXPECT_EQ(events.maxTs(key), std::nullopt);
        EXPECT_EQ(events.activeMinutes(key), 0);
        EXPECT_TRUE(events.activeSecondsByHour(key).empty());
        EXPECT_TRUE(events.fingerprintsByDay(EventKindFilter::activity, key, key).empty());
        EXPECT_TRUE(events.maxTsByDay(key, key).empty());
        EXPECT_TRUE(events.dayKeysWithEvents(key, key).empty());
        EXPECT_TRUE(events.dayKeysWithAnyEvents(key, key).empty());
        EXPECT_TRUE(changes.changes(std::string_view(key)).empty());
        EXPECT_TRUE(changes.changes(key, key).empty());
        EXPECT_TRUE(changes.changes("2024-01-01", key).empty());
        EXPECT_TRUE(changes.fingerprintsByDay(key, key).empty());
        EXPECT_TRUE(changes.dayKeysWithChanges(key, key).empty());
        EXPECT_TRUE(agents.work(key).empty());
        EXPECT_TRUE(agents.work(key, key).empty());
        EXPECT_TRUE(agents.work("2024-01-01", key).empty());
        EXPECT_TRUE(agents.fingerprintsByDay(key, key).empty());
        EXPECT_TRUE(agents.dayKeysWithWork(key, key).empty());

        EXPECT_EQ(events.deleteEvents(std::string_view(key)), 0);
        EXPECT_EQ(changes.deleteChanges(std::string_view(key)), 0);
        EXPECT_EQ(agents.deleteWorkOnDay(key), 0);
        EXPECT_EQ(counts(), before);
    }
    // The same days by their own keys are there to read.
    EXPECT_EQ(events.events("2024-03-01").size(), 3u);
    EXPECT_EQ(changes.changes(std::string_view("2024-03-01")).size(), 1u);
    EXPECT_EQ(agents.work("2024-03-01").size(), 1u);
}

TEST(LocalDayTest, AddingAndCountingUseCalendarDays) {
    struct Case {
        const char* key;
        int days;
        const char* expected;
    } adds[] = {
        {"2022-09-10", 1, "2022-09-11"}, {"2022-09-11", 1, "2022-09-12"}, {"2022-09-12", -2, "2022-09-10"},
        {"2024-03-30", 1, "2024-03-31"}, {"2024-03-31", 1, "2024-04-01"}, {"2024-10-27", 1, "2024-10-28"},
        {"2024-12-31", 1, "2025-01-01"}, {"2024-03-01", -1, "2024-02-29"}, {"2024-02-30", 0, "2024-03-01"},
        {"2024-01-01", 366, "2025-01-01"}, {"2024-01-15", -400, "2022-12-11"},
    };
    struct Count {
        const char* from;
        const char* to;
        int expected;
    } counts[] = {
        {"2022-09-10", "2022-09-12", 2}, {"2022-09-11", "2022-09-12", 1}, {"2022-09-11", "2022-09-10", -1},
        {"2022-04-02", "2022-04-03", 1}, {"2024-03-31", "2024-04-01", 1}, {"2024-10-27", "2024-10-26", -1},
        {"2024-05-05", "2024-05-05", 0}, {"2024-01-01", "2025-01-01", 366}, {"2024-02-30", "2024-03-01", 0},
    };
    for (const char* zone : kDayZones) {
        Calendar calendar = Calendar::inTimeZone(zone);
        for (const Case& c : adds) {
            SCOPED_TRACE(std::string(zone) + " " + c.key + " + " + std::to_string(c.days));
            EXPECT_EQ(LocalDay::dayKey(c.days, c.key, calendar), std::optional<std::string>(c.expected));
        }
        for (const Count& c : counts) {
            SCOPED_TRACE(std::string(zone) + " " + c.from + " to " + c.to);
            EXPECT_EQ(LocalDay::dayCount(c.from, c.to, calendar), c.expected);
        }
    }
}

TEST(LocalDayTest, WeekKeysFollowTheIsoWeekNumberingYear) {
    struct Case {
        const char* day;
        const char* week;
    } cases[] = {
        {"2024-12-29", "2024-W52"}, {"2024-12-30", "2025-W01"}, {"2025-01-05", "2025-W01"},
        {"2021-01-03", "2020-W53"}, {"2021-01-04", "2021-W01"}, {"2020-12-31", "2020-W53"},
        {"2026-12-31", "2026-W53"}, {"2027-01-03", "2026-W53"}, {"2027-01-04", "2027-W01"},
        {"2024-03-31", "2024-W13"}, {"2022-09-11", "2022-W36"},
    };
    for (const char* zone : kDayZones) {
        Calendar calendar = Calendar::inTimeZone(zone);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(zone) + " " + c.day);
            EXPECT_EQ(LocalDay::weekKey(std::string_view(c.day), calendar), std::optional<std::string>(c.week));
        }
    }
}

TEST(LocalDayTest, WeekKeyOfAnInstantUsesTheProcessTimeZone) {
    // 2024-12-29 23:30 UTC: already Monday 30 December in Berlin, still Sunday in Santiago.
    const Instant instant = at(1735515000);
    {
        testing::ScopedTimeZone zone("Europe/Berlin");
        EXPECT_EQ(LocalDay::weekKey(instant), "2025-W01");
        EXPECT_EQ(LocalDay::weekKey(std::string_view("2021-01-03")), "2020-W53");
    }
    {
        testing::ScopedTimeZone zone("America/Santiago");
        EXPECT_EQ(LocalDay::weekKey(instant), "2024-W52");
    }
}

}  // namespace
}  // namespace morrowlake
