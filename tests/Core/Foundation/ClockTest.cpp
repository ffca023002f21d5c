#include "Core/Foundation/Clock.hpp"

#include <gtest/gtest.h>

#include "Core/Foundation/FilePermissions.hpp"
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
