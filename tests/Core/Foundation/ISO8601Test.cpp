#include "Core/Foundation/ISO8601.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace morrowlake {
namespace {

using namespace std::chrono;

std::optional<int64_t> nanosOf(std::string_view text) {
    auto instant = ISO8601::date(text);
    if (!instant) return std::nullopt;
    return duration_cast<nanoseconds>(instant->time_since_epoch()).count();
}

constexpr int64_t s = 1'000'000'000;

TEST(ISO8601Test, ParsesTheTable) {
    struct Case {
        const char* text;
        std::optional<int64_t> nanos;
    };
    const Case cases[] = {
        {"2025-03-04T05:06:07Z", 1741064767 * s},
        {"1970-01-01T00:00:00Z", 0},
        {"1969-12-31T23:59:59Z", -1 * s},
        {"2024-02-29T23:59:59Z", 1709251199 * s},
        // fractional seconds, any number of digits (beyond nanoseconds cut)
        {"2025-03-04T05:06:07.5Z", 1741064767 * s + 500'000'000},
        {"2025-03-04T05:06:07.123Z", 1741064767 * s + 123'000'000},
        {"2025-03-04T05:06:07.000001Z", 1741064767 * s + 1'000},
        {"2025-03-04T05:06:07.123456789Z", 1741064767 * s + 123'456'789},
        {"2025-03-04T05:06:07.1234567899Z", 1741064767 * s + 123'456'789},
        // offsets
        {"2000-01-01T00:00:00+02:00", 946677600 * s},
        {"2000-01-01T00:00:00+0200", 946677600 * s},
        {"2025-03-04T05:06:07-05:30", 1741084567 * s},
        {"2025-03-04T05:06:07.250-05:30", 1741084567 * s + 250'000'000},
        {"2025-03-04T05:06:07+00:00", 1741064767 * s},
        // not ISO 8601 internet date-times
        {"", std::nullopt},
        {"2025-03-04", std::nullopt},
        {"2025-03-04T05:06Z", std::nullopt},
        {"2025-03-04T05:06:07", std::nullopt},
        {"2025-03-04 05:06:07Z", std::nullopt},
        {"2025-03-04t05:06:07Z", std::nullopt},
        {"2025-03-04T05:06:07.Z", std::nullopt},
        {"2025-03-04T05:06:07Zjunk", std::nullopt},
        {" 2025-03-04T05:06:07Z", std::nullopt},
        {"2025-13-01T00:00:00Z", std::nullopt},
        {"2025-00-01T00:00:00Z", std::nullopt},
        {"2025-02-29T00:00:00Z", std::nullopt},
        {"2025-04-31T00:00:00Z", std::nullopt},
        {"2025-03-04T24:00:00Z", std::nullopt},
        {"2025-03-04T23:60:00Z", std::nullopt},
        {"2025-03-04T23:59:60Z", std::nullopt},
        {"2025-03-04T05:06:07+2:00", std::nullopt},
        {"2025-03-04T05:06:07+02:", std::nullopt},
        {"2025-03-04T05:06:07+24:00", std::nullopt},
        {"25-03-04T05:06:07Z", std::nullopt},
        {"2025-3-04T05:06:07Z", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nanosOf(c.text), c.nanos) << c.text;
    }
}

TEST(ISO8601Test, WritesUTCWithAndWithoutMilliseconds) {
    Instant instant = Instant(seconds(1741064767)) + milliseconds(123);
    EXPECT_EQ(ISO8601::string(instant), "2025-03-04T05:06:07Z");
    EXPECT_EQ(ISO8601::string(instant, true), "2025-03-04T05:06:07.123Z");
    EXPECT_EQ(ISO8601::string(Instant(seconds(-1))), "1969-12-31T23:59:59Z");
    EXPECT_EQ(ISO8601::string(Instant(milliseconds(-1)), true), "1969-12-31T23:59:59.999Z");
    EXPECT_EQ(ISO8601::string(Instant(seconds(0))), "1970-01-01T00:00:00Z");
}

TEST(ISO8601Test, RoundTrips) {
    for (int64_t t : {int64_t(0), int64_t(951782400), int64_t(1709251199), int64_t(4102444800), int64_t(-86400 * 365)}) {
        Instant instant{seconds(t)};
        EXPECT_EQ(ISO8601::date(ISO8601::string(instant)), instant) << t;
        EXPECT_EQ(ISO8601::date(ISO8601::string(instant, true)), instant) << t;
    }
}

TEST(ISO8601Test, CivilDaysMatchTheCalendar) {
    EXPECT_EQ(daysFromCivil(1970, 1, 1), 0);
    EXPECT_EQ(daysFromCivil(2000, 3, 1), 11017);
    int64_t year;
    unsigned month, day;
    civilFromDays(11017, year, month, day);
    EXPECT_EQ(year, 2000);
    EXPECT_EQ(month, 3u);
    EXPECT_EQ(day, 1u);
    for (int64_t d = -800000; d < 800000; d += 997) {
        civilFromDays(d, year, month, day);
        ASSERT_EQ(daysFromCivil(year, month, day), d);
    }
}

}  // namespace
}  // namespace morrowlake
