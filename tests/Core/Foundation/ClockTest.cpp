#include "Core/Foundation/Clock.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Core/Calendar/LocalDay.hpp"
#include "Core/Foundation/FilePermissions.hpp"
#include "Core/Foundation/ISO8601.hpp"
#include "Core/Foundation/Quarantine.hpp"
#include "Core/Foundation/SecureRandom.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

using namespace std::chrono;

TEST(ClockTest, UnixSecondsCutTowardZero) {
    EXPECT_EQ(unixSeconds(Instant(milliseconds(1999))), 1);
    EXPECT_EQ(unixSeconds(Instant(milliseconds(-1999))), -1);
    EXPECT_EQ(unixSeconds(Instant(seconds(1741064767))), 1741064767);
    EXPECT_DOUBLE_EQ(unixSecondsExact(Instant(milliseconds(1500))), 1.5);
    EXPECT_EQ(instantFromUnixSeconds(1.5), Instant(milliseconds(1500)));
    EXPECT_EQ(unixSeconds(instantFromUnixSeconds(1741064767.75)), 1741064767);
}

// An instant is 64-bit nanoseconds: from 1677-09-21T00:12:43.145224192Z to 2262-04-11T23:47:16.854775807Z.
TEST(ClockTest, TimesBeyondWhatAnInstantHoldsAreRefusedByEveryParser) {
    constexpr int64_t lastSecond = 9'223'372'036, firstSecond = -9'223'372'037;
    EXPECT_EQ(instantIfRepresentable(lastSecond, 854'775'807), Instant::max());
    EXPECT_EQ(instantIfRepresentable(firstSecond, 145'224'192), Instant::min());
    EXPECT_FALSE(instantIfRepresentable(lastSecond, 854'775'808));
    EXPECT_FALSE(instantIfRepresentable(firstSecond, 145'224'191));
    EXPECT_FALSE(instantIfRepresentable(INT64_MAX / 2));
    EXPECT_FALSE(instantIfRepresentable(INT64_MIN));
    EXPECT_EQ(instantIfRepresentable(1, -500'000'000), Instant(milliseconds(500)));

    struct TimeCase {
        const char* text;
        std::optional<int64_t> nanoseconds;  // since 1970; none: refused
    };
    constexpr int64_t second = 1'000'000'000;
    const TimeCase times[] = {
        {"2300-01-01T00:00:00Z", std::nullopt},
        {"0000-01-01T00:00:00Z", std::nullopt},
        {"1000-01-01T00:00:00Z", std::nullopt},
        {"9999-12-31T23:59:59.999Z", std::nullopt},
        {"2262-04-11T23:47:17Z", std::nullopt},
        {"2262-04-11T23:47:16.854775808Z", std::nullopt},
        {"2262-04-11T23:47:16.854775807Z", INT64_MAX},
        {"2262-04-12T01:47:16+02:00", lastSecond * second},
        {"2262-04-11T23:47:16-00:01", std::nullopt},
        {"1677-09-21T00:12:43Z", std::nullopt},
        {"1677-09-21T00:12:43.145224192Z", INT64_MIN},
        {"1677-09-21T00:12:43.145224191Z", std::nullopt},
        {"1677-09-20T23:12:44-01:00", (firstSecond + 1) * second},
    };
    for (const TimeCase& c : times) {
        std::optional<Instant> parsed = ISO8601::date(c.text);
        std::optional<int64_t> nanoseconds;
        if (parsed) nanoseconds = duration_cast<std::chrono::nanoseconds>(parsed->time_since_epoch()).count();
        EXPECT_EQ(nanoseconds, c.nanoseconds) << c.text;
    }

    struct DayCase {
        const char* zone;
        const char* key;
        bool hasDay;    // its midnight is an instant
        bool hasRange;  // so is the next midnight
    };
    const DayCase days[] = {
        {"UTC", "1000-01-01", false, false},
        {"UTC", "3000-01-01", false, false},
        {"UTC", "0-01-01", false, false},
        {"UTC", "2262-04-11", true, false},
        {"UTC", "2262-04-10", true, true},
        {"UTC", "2262-04-12", false, false},
        {"UTC", "1677-09-21", false, false},
        {"UTC", "1677-09-22", true, true},
        {"America/Los_Angeles", "2262-04-11", true, false},
        {"America/Los_Angeles", "3000-01-01", false, false},
        {"Etc/GMT-14", "2262-04-11", true, true},
        {"Etc/GMT-14", "2262-04-12", true, false},
        {"Etc/GMT-14", "2262-04-13", false, false},
        {"Etc/GMT-14", "1677-09-21", false, false},
        {"Etc/GMT-14", "1677-09-22", true, true},
        {"Etc/GMT+12", "2262-04-11", true, false},
        {"Etc/GMT+12", "1677-09-21", true, true},
        {"Etc/GMT+12", "1677-09-20", false, false},
        {"Etc/GMT+12", "1000-01-01", false, false},
    };
    for (const DayCase& c : days) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.key);
        const Calendar calendar = Calendar::inTimeZone(c.zone);
        std::optional<Instant> start = LocalDay::date(c.key, calendar);
        EXPECT_EQ(start.has_value(), c.hasDay);
        if (start) {
            EXPECT_EQ(LocalDay::dayKey(*start, calendar), c.key);
        }
        std::optional<LocalDay::Range> range = LocalDay::range(c.key, calendar);
        EXPECT_EQ(range.has_value(), c.hasRange);
        if (range) {
            EXPECT_GT(range->end, range->start);
        }
        if (!c.hasDay) {
            EXPECT_FALSE(LocalDay::dayKey(0, c.key, calendar));
            EXPECT_FALSE(LocalDay::dayCount(c.key, "2024-01-01", calendar));
            EXPECT_FALSE(LocalDay::weekKey(std::string_view(c.key), calendar));
        }
    }
    // Adding days past the end gives no key, not a day of 1677.
    EXPECT_EQ(LocalDay::dayKey(1, "2262-04-10", Calendar::inTimeZone("UTC")), "2262-04-11");
    EXPECT_FALSE(LocalDay::dayKey(2, "2262-04-10", Calendar::inTimeZone("UTC")));
    EXPECT_FALSE(LocalDay::dayKey(-1, "1677-09-22", Calendar::inTimeZone("UTC")));
    EXPECT_FALSE(LocalDay::dayKey(300'000, "2024-01-01", Calendar::inTimeZone("UTC")));
}

TEST(ClockTest, SystemClockReadsTheSystemTime) {
    auto before = system_clock::now();
    Instant now = SystemClock::shared()->now();
    auto after = system_clock::now();
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
    EXPECT_EQ(SystemClock::shared(), SystemClock::shared());
}

TEST(ClockTest, FixedClockIsSettable) {
    FixedClock clock(Instant(seconds(100)));
    const Clock& asClock = clock;
    EXPECT_EQ(asClock.now(), Instant(seconds(100)));
    clock.advance(seconds(5));
    EXPECT_EQ(clock.now(), Instant(seconds(105)));
    clock.advance(duration<double>(0.5));
    EXPECT_EQ(clock.now(), Instant(milliseconds(105500)));
    clock.set(Instant(seconds(7)));
    EXPECT_EQ(clock.now(), Instant(seconds(7)));
}

TEST(SecureRandomTest, FillsBytes) {
    auto a = SecureRandom::bytes(32);
    auto b = SecureRandom::bytes(32);
    EXPECT_EQ(a.size(), 32u);
    EXPECT_NE(a, b);
    EXPECT_TRUE(SecureRandom::bytes(0).empty());
    std::vector<uint8_t> big(100000, 0);
    SecureRandom::fill(big);
    EXPECT_GT(std::count(big.begin(), big.end(), 0), 0);
    EXPECT_LT(std::count(big.begin(), big.end(), 0), 1000);
}

TEST(FilePermissionsTest, RestrictSetsOwnerOnlyModes) {
    testing::TemporaryDirectory dir;
    testing::writeFile(dir / "f", "x");
    std::filesystem::permissions(dir / "f", std::filesystem::perms(0644));
    FilePermissions::restrict(dir / "f");
    EXPECT_EQ(testing::fileMode(dir / "f"), 0600u);
    FilePermissions::restrict(dir / "missing");  // nothing there: nothing happens

    std::filesystem::create_directory(dir / "d");
    std::filesystem::permissions(dir / "d", std::filesystem::perms(0755));
    FilePermissions::restrictDirectory(dir / "d");
    EXPECT_EQ(testing::fileMode(dir / "d"), 0700u);

    FilePermissions::createDirectories(dir / "a" / "b" / "c");
    EXPECT_EQ(testing::fileMode(dir / "a"), 0700u);
    EXPECT_EQ(testing::fileMode(dir / "a" / "b" / "c"), 0700u);
    FilePermissions::createDirectories(dir / "a" / "b" / "c");  // existing: no error
}

TEST(QuarantineTest, RemoveIsANoOpOnLinux) {
    testing::TemporaryDirectory dir;
    testing::writeFile(dir / "f", "x");
    Quarantine::remove(dir.path());
    Quarantine::remove(dir / "missing");
    EXPECT_EQ(testing::readFile(dir / "f"), "x");
}

}  // namespace
}  // namespace morrowlake
