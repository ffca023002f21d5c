#include "Core/Days/DateRangeParser.hpp"

#include <gtest/gtest.h>

#include <climits>

#include "Support/ScopedTimeZone.hpp"

namespace morrowlake {
namespace {

using Strings = std::vector<std::string>;

class DateRangeParserTest : public ::testing::Test {
protected:
    // The process zone differs from the parser's, so a step that used the current calendar
    // would name other days: at 00:30 in Berlin it is still the 5th in Los Angeles.
    testing::ScopedTimeZone zone{"America/Los_Angeles"};
    Calendar berlin = Calendar::inTimeZone("Europe/Berlin");
    DateRangeParser parser{berlin, 7};
    Instant now = *berlin.date(2024, 3, 6, 0, 30);

    DayRange parse(const std::string& phrase) const { return parser.parse(phrase, now); }
};

const DayRange defaultRange{"2024-02-29", "2024-03-06", "last 7 days", true};

TEST_F(DateRangeParserTest, PhrasesOnWednesdaySixthOfMarch) {
    struct Case {
        const char* phrase;
        DayRange expected;
    };
    const std::vector<Case> cases = {
        {"", defaultRange},
        {"blah", defaultRange},
        {"2024-03-05", {"2024-03-05", "2024-03-05", "2024-03-05", false}},
        {"from 2024-03-10 to 2024-03-01", {"2024-03-01", "2024-03-10", "2024-03-01 → 2024-03-10", false}},
        {"2024-13-01", defaultRange},
        {"1969-12-31", defaultRange},
        {"12024-03-05", defaultRange},
        {"2024-03-051", defaultRange},
        {"week of 2024-03-06", {"2024-03-04", "2024-03-10", "week of 2024-03-04", false}},
        {"week of march 6 2024", {"2024-03-04", "2024-03-10", "week of 2024-03-04", false}},
        {"yesterday", {"2024-03-05", "2024-03-05", "yesterday", false}},
        {"today or yesterday", {"2024-03-05", "2024-03-05", "yesterday", false}},
        {"last 7 days until today", {"2024-03-06", "2024-03-06", "today", false}},
        {"last 10 days", {"2024-02-26", "2024-03-06", "last 10 days", false}},
        {"Last-10-DAYS", {"2024-02-26", "2024-03-06", "last 10 days", false}},
        {"past three days", {"2024-03-04", "2024-03-06", "last 3 days", false}},
        {"previous 3 day", {"2024-03-04", "2024-03-06", "last 3 days", false}},
        {"last 1 day", {"2024-03-06", "2024-03-06", "last 1 days", false}},
        {"last 0 days", {"2024-03-06", "2024-03-06", "last 1 days", false}},
        {"past 500 days", {"2023-03-08", "2024-03-06", "last 365 days", false}},
        {"last week", {"2024-02-26", "2024-03-03", "last week", false}},
        {"this week", {"2024-03-04", "2024-03-06", "this week", false}},
        {"last two weeks", {"2024-02-26", "2024-03-06", "last 2 weeks", false}},
        {"last 1 week", defaultRange},
        {"last 100 weeks", {"2023-03-13", "2024-03-06", "last 52 weeks", false}},
        {"this month", {"2024-03-01", "2024-03-06", "this month", false}},
        {"last month", {"2024-02-01", "2024-02-29", "last month", false}},
        {"last 3 months", {"2023-12-01", "2024-03-06", "last 3 months", false}},
        {"last 30 months", {"2022-03-01", "2024-03-06", "last 24 months", false}},
        {"march", {"2024-03-01", "2024-03-06", "March 2024", false}},
        {"december", {"2023-12-01", "2023-12-31", "December 2023", false}},
        {"sept 2022", {"2022-09-01", "2022-09-30", "September 2022", false}},
        {"march 2031", {"2031-03-01", "2031-03-01", "March 2031", false}},
        {"march 1969", {"2024-03-01", "2024-03-06", "March 2024", false}},
        {"what may happen", {"2023-05-01", "2023-05-31", "May 2023", false}},
        // Only real dates: these name none, and no other step matches.
        {"2024-02-30", defaultRange},
        {"2023-02-29", defaultRange},
        {"2024-02-29", {"2024-02-29", "2024-02-29", "2024-02-29", false}},
        // An over-long count clamps; a year past 9999 forms no month.
        {"last 99999999999999999999 days", {"2023-03-08", "2024-03-06", "last 365 days", false}},
        {"last 99999999999999999999 weeks", {"2023-03-13", "2024-03-06", "last 52 weeks", false}},
        {"march 99999", defaultRange},
        {"march 99999999999999999999", defaultRange},
        // No week, so the month name decides.
        {"week of march 6 99999", {"2024-03-01", "2024-03-06", "March 2024", false}},
        {"week of 2024-12-30", {"2024-12-30", "2025-01-05", "week of 2024-12-30", false}},
        {"week of feb 3rd", {"2024-01-29", "2024-02-04", "week of 2024-01-29", false}},
        {"last 3", defaultRange},
        {"last thirteen days", defaultRange},
        // Letters and numbers of any script stay inside their token.
        {"\xC3\xB1may", defaultRange},
        {"\xD9\xA3" "2024-03-05", defaultRange},
    };
    for (const Case& c : cases) EXPECT_EQ(parse(c.phrase), c.expected) << "\"" << c.phrase << "\"";
}

TEST_F(DateRangeParserTest, DefaultRangeTakesTheGivenLengthUnclamped) {
    EXPECT_EQ(DateRangeParser(berlin, 1).parse("?", now), (DayRange{"2024-03-06", "2024-03-06", "last 1 days", true}));
    EXPECT_EQ(DateRangeParser(berlin, 1000).parse("?", now),
              (DayRange{"2021-06-11", "2024-03-06", "last 1000 days", true}));
    EXPECT_EQ(DateRangeParser(berlin, 0).parse("?", now), (DayRange{"2024-03-07", "2024-03-06", "last 0 days", true}));
    // A move that cannot be made falls back to today.
    EXPECT_EQ(DateRangeParser(berlin, INT_MIN).parse("?", now).from, "2024-03-06");
}

TEST_F(DateRangeParserTest, WeeksRunMondayToSundayInTheParsersZone) {
    EXPECT_EQ(parser.isoWeek(*berlin.date(2024, 3, 10, 23, 59)),
              (DateRangeParser::Week{"2024-03-04", "2024-03-10"}));
    EXPECT_EQ(parser.isoWeek(*berlin.date(2024, 3, 11)), (DateRangeParser::Week{"2024-03-11", "2024-03-17"}));
    // Across the clock change at the end of March.
    EXPECT_EQ(parser.isoWeek(*berlin.date(2024, 3, 31, 12)), (DateRangeParser::Week{"2024-03-25", "2024-03-31"}));
    EXPECT_EQ(parser.parse("this week", *berlin.date(2024, 3, 10, 12)),
              (DayRange{"2024-03-04", "2024-03-10", "this week", false}));
    EXPECT_EQ(parser.parse("last 2 weeks", *berlin.date(2024, 1, 3, 12)),
              (DayRange{"2023-12-25", "2024-01-03", "last 2 weeks", false}));
}

TEST_F(DateRangeParserTest, PiecesOfThePhrase) {
    EXPECT_EQ(DateRangeParser::tokens("Last-7-days"), (Strings{"last", "7", "days"}));
    EXPECT_EQ(DateRangeParser::tokens("  a,,b  "), (Strings{"a", "b"}));
    EXPECT_EQ(DateRangeParser::tokens("Über 3rd"), (Strings{"über", "3rd"}));
    EXPECT_TRUE(DateRangeParser::tokens("").empty());

    const Strings intro = {"last", "past", "previous"}, days = {"day", "days"};
    auto count = [&](const char* phrase) { return DateRangeParser::number(intro, days, DateRangeParser::tokens(phrase)); };
    EXPECT_EQ(count("last 3 days"), 3);
    EXPECT_EQ(count("past three days"), 3);
    EXPECT_EQ(count("previous 3 day"), 3);
    EXPECT_EQ(count("last week and past 4 days"), 4);
    EXPECT_EQ(count("last 3"), std::nullopt);
    EXPECT_EQ(count("last 3 of the days"), std::nullopt);
    EXPECT_EQ(count("last 3rd days"), std::nullopt);
    EXPECT_EQ(count("last 99999999999999999999 days"), INT64_MAX);

    EXPECT_EQ(DateRangeParser::monthNumber("sept"), 9);
    EXPECT_EQ(DateRangeParser::monthNumber("may"), 5);
    EXPECT_EQ(DateRangeParser::monthNumber("septembre"), std::nullopt);

    EXPECT_EQ(DateRangeParser::isoDates("a 2024-03-05b2024-03-07 2024-03-0812 2024-02-31"),
              (Strings{"2024-03-05", "2024-03-07"}));
    EXPECT_EQ(DateRangeParser::isoDates("2024-03-052024-03-06"), Strings{});
    EXPECT_EQ(DateRangeParser::isoDates("2024-03-05"), Strings{"2024-03-05"});
    EXPECT_FALSE(DateRangeParser::isISODate("2024-3-05 "));
    EXPECT_FALSE(DateRangeParser::isISODate("2024-+3-05"));

    EXPECT_EQ(parser.parseMonthDay("december 2023 1 15", now), berlin.date(2023, 12, 1));
    EXPECT_EQ(parser.parseMonthDay("5 of may", now), berlin.date(2024, 5, 5));
    // Only the first five tokens count.
    EXPECT_EQ(parser.parseMonthDay("a b c d e march", now), std::nullopt);
    EXPECT_EQ(parser.parseMonthDay("", now), std::nullopt);
}

TEST_F(DateRangeParserTest, ListingAndCountingDays) {
    const DayRange ten{"2024-03-01", "2024-03-10", "", false};
    EXPECT_EQ(ten.dayKeys(3, berlin), (Strings{"2024-03-01", "2024-03-02", "2024-03-03"}));
    EXPECT_EQ(ten.dayKeys(100, berlin).size(), 10u);
    EXPECT_TRUE(ten.dayKeys(0, berlin).empty());
    EXPECT_EQ(ten.dayCount(berlin), 10);

    // Over the clock change every day is listed once.
    const DayRange change{"2024-03-30", "2024-04-01", "", false};
    EXPECT_EQ(change.dayKeys(10, berlin), (Strings{"2024-03-30", "2024-03-31", "2024-04-01"}));
    EXPECT_EQ(change.dayCount(berlin), 3);

    const DayRange backwards{"2024-03-10", "2024-03-01", "", false};
    EXPECT_TRUE(backwards.dayKeys(10, berlin).empty());
    EXPECT_LE(backwards.dayCount(berlin), 0);

    const DayRange unreadable{"2024-02-30", "2024-03-02", "", false};
    EXPECT_TRUE(unreadable.dayKeys(10, berlin).empty());
    EXPECT_EQ(unreadable.dayCount(berlin), 1);

    EXPECT_EQ(parse("last 10 days").dayCount(berlin), 10);
    EXPECT_EQ(parse("last month").dayKeys(100, berlin).size(), 29u);
}

}  // namespace
}  // namespace morrowlake
