#include "Access/AccessDayKey.hpp"

#include <gtest/gtest.h>

#include "Access/AccessError.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Support/ScopedTimeZone.hpp"

namespace morrowlake {
namespace {

class AccessDayKeyTest : public ::testing::Test {
protected:
    Instant noon(int year, int month, int day) const { return *calendar.date(year, month, day, 12); }

    // The message of the badArgument the call throws; fails the test for anything else.
    template <class F>
    static std::string refusal(F&& call) {
        try {
            call();
        } catch (const AccessError& error) {
            EXPECT_EQ(error.kind(), AccessError::Kind::badArgument);
            return error.errorDescription();
        }
        ADD_FAILURE() << "no AccessError";
        return "";
    }

    testing::ScopedTimeZone zone{"Europe/Berlin"};
    Calendar calendar = Calendar::inTimeZone("Europe/Berlin");
};

TEST_F(AccessDayKeyTest, ValidateKeepsOnlyRealDatesInTheirOneSpelling) {
    EXPECT_EQ(AccessDayKey::validate("2024-02-29", "date", calendar), "2024-02-29");
    EXPECT_EQ(AccessDayKey::validate("2024-03-31", "date", calendar), "2024-03-31");  // 23 hours in Berlin
    EXPECT_EQ(AccessDayKey::validate("1900-01-01", "date", calendar), "1900-01-01");

    const std::pair<std::string, std::string> refused[] = {
        {"2023-02-29", "date must be a date as YYYY-MM-DD, got “2023-02-29”."},
        {"2024-02-30", "date must be a date as YYYY-MM-DD, got “2024-02-30”."},
        {"2024-13-01", "date must be a date as YYYY-MM-DD, got “2024-13-01”."},
        {"2024-00-10", "date must be a date as YYYY-MM-DD, got “2024-00-10”."},
        {"+024-01-05", "date must be a date as YYYY-MM-DD, got “+024-01-05”."},
        {"2024-1-05", "date must be a date as YYYY-MM-DD, got “2024-1-05”."},
        {"2024-2-5", "date must be a date as YYYY-MM-DD, got “2024-2-5”."},
        {" 2024-1-5", "date must be a date as YYYY-MM-DD, got “ 2024-1-5”."},
        {"2024-01-05 ", "date must be a date as YYYY-MM-DD, got “2024-01-05 ”."},
        {"2024--1-05", "date must be a date as YYYY-MM-DD, got “2024--1-05”."},
        {"2024/01/05", "date must be a date as YYYY-MM-DD, got “2024/01/05”."},
        {"", "date must be a date as YYYY-MM-DD, got “”."},
        {std::string("2024-01-0") + '\0', std::string("date must be a date as YYYY-MM-DD, got “2024-01-0") +
                                              '\0' + "”."},
    };
    for (const auto& [value, message] : refused) {
        EXPECT_EQ(refusal([&] { AccessDayKey::validate(value, "date", calendar); }), message) << value;
    }
    EXPECT_EQ(refusal([&] { AccessDayKey::validate("2024-02-30", "from", calendar); }),
              "from must be a date as YYYY-MM-DD, got “2024-02-30”.");
}

struct RangeCase {
    std::optional<std::string> from, to;
    int defaultDays;
    const char* today;
    const char* first;
    const char* last;
};

TEST_F(AccessDayKeyTest, RangeFillsDefaultsAndSwapsReversedBounds) {
    const RangeCase cases[] = {
        {std::nullopt, std::nullopt, 28, "2025-03-31", "2025-03-04", "2025-03-31"},
        {std::nullopt, "2025-01-10", 28, "2025-03-31", "2024-12-14", "2025-01-10"},
        {"2025-04-05", std::nullopt, 28, "2025-03-31", "2025-03-31", "2025-04-05"},
        {"2025-03-10", "2025-03-01", 28, "2025-03-31", "2025-03-01", "2025-03-10"},
        {"2025-03-10", "2025-03-10", 28, "2025-03-31", "2025-03-10", "2025-03-10"},
        // Across the 23-hour day in Berlin the default still counts calendar days.
        {std::nullopt, std::nullopt, 14, "2024-04-05", "2024-03-23", "2024-04-05"},
        {std::nullopt, std::nullopt, 1, "2024-04-05", "2024-04-05", "2024-04-05"},
        {std::nullopt, std::nullopt, 365, "2024-04-05", "2023-04-07", "2024-04-05"},
        {"2020-01-01", "2024-02-08", 14, "2024-04-05", "2020-01-01", "2024-02-08"},  // 1500 days
    };
    for (const RangeCase& c : cases) {
        const Instant now = *LocalDay::date(c.today, calendar) + std::chrono::hours(12);
        auto [first, last] = AccessDayKey::range(c.from, c.to, c.defaultDays, now, calendar);
        EXPECT_EQ(first, c.first) << c.from.value_or("-") << " " << c.to.value_or("-");
        EXPECT_EQ(last, c.last) << c.from.value_or("-") << " " << c.to.value_or("-");
    }
}

TEST_F(AccessDayKeyTest, RangeRefusesMoreThan1500DaysAndNamesToFirst) {
    const Instant now = noon(2024, 4, 5);
    EXPECT_EQ(refusal([&] { AccessDayKey::range("2020-01-01", "2024-02-09", 14, now, calendar); }),
              "That range covers 1501 days; ask for at most 1500.");
    EXPECT_EQ(refusal([&] { AccessDayKey::range("2024-02-09", "2020-01-01", 14, now, calendar); }),
              "That range covers 1501 days; ask for at most 1500.");
    EXPECT_EQ(refusal([&] { AccessDayKey::range("1900-01-01", std::nullopt, 14, now, calendar); }),
              "That range covers 45386 days; ask for at most 1500.");
    EXPECT_EQ(refusal([&] { AccessDayKey::range("bad", "worse", 14, now, calendar); }),
              "to must be a date as YYYY-MM-DD, got “worse”.");
    EXPECT_EQ(refusal([&] { AccessDayKey::range("bad", "2024-01-01", 14, now, calendar); }),
              "from must be a date as YYYY-MM-DD, got “bad”.");
    EXPECT_EQ(refusal([&] { AccessDayKey::range("", std::nullopt, 14, now, calendar); }),
              "from must be a date as YYYY-MM-DD, got “”.");
}

}  // namespace
}  // namespace morrowlake
