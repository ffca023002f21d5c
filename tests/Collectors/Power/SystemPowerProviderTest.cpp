#include "Collectors/Power/SystemPowerProvider.hpp"

#include "Support/AsyncTest.hpp"

#include <gtest/gtest.h>

namespace morrowlake {
namespace {

using Effect = PowerAssertion::Effect;
using platform::logind::Inhibitor;

const DeviceApp firefox{"org.mozilla.firefox", "Firefox"};
const DeviceApp builder{"org.gnome.Builder", "Builder"};

TEST(SystemPowerProviderTest, ParseKeepsBlockingIdleAndSleepLocksOfOtherProcesses) {
    std::map<int32_t, int> resolves;
    auto resolve = [&](int32_t pid) -> std::optional<DeviceApp> {
        ++resolves[pid];
        if (pid == 100) return firefox;
        return std::nullopt;
    };
    auto launching = [&](int32_t pid, int depth) -> std::optional<DeviceApp> {
        EXPECT_EQ(depth, 8);
        if (pid == 200) return builder;  // a compiler started from the IDE
        return std::nullopt;
    };
    std::vector<SystemPowerProvider::StampedInhibitor> locks{
        {{"idle", "Firefox", "video", "block", 1000, 100}, 50},
        {{"sleep:idle", "Firefox", "call", "block", 1000, 100}, 60},
        {{"sleep", "", "build", "block", 1000, 200}, 70},
        {{"sleep", "NetworkManager", "", "delay", 0, 300}, 80},       // delay locks keep nothing on
        {{"handle-lid-switch", "gnome-settings", "", "block", 1000, 301}, 80},
        {{"sleep", "Morrowlake", "", "block", 1000, 999}, 90},        // our own
        {{"shutdown:sleep", "unattended-upgrades", "", "block", 0, 400}, std::nullopt},
    };
    auto parsed = SystemPowerProvider::parse(locks, 999, resolve, launching);
    EXPECT_EQ(parsed, (std::vector<PowerAssertion>{
                          PowerAssertion(Effect::screen, firefox, false, 50, "Firefox"),
                          PowerAssertion(Effect::screen, firefox, false, 60, "Firefox"),
                          PowerAssertion(Effect::system, firefox, false, 60, "Firefox"),
                          PowerAssertion(Effect::system, builder, true, 70, "pid 200"),
                          PowerAssertion(Effect::system, std::nullopt, true, std::nullopt, "unattended-upgrades"),
                      }));
    EXPECT_EQ(resolves[100], 1);  // once per call
}

TEST(SystemPowerProviderTest, AssertionsAreStampedAcrossPassesAndAFailureSaysWhy) {
    testing::AsyncTest test;
    auto clock = std::make_shared<FixedClock>(Instant(std::chrono::seconds(1000)));
    platform::logind::InhibitorList answer{{{"sleep", "Backups", "", "block", 1000, 100}}, std::nullopt};
    SystemPowerProvider::Sources sources;
    sources.inhibitors = [&] { return answer; };
    sources.resolve = [](int32_t) -> std::optional<DeviceApp> { return builder; };
    sources.ownPID = 1;
    SystemPowerProvider provider(test.context(), sources, clock);

    EXPECT_EQ(test.run(provider.assertions()).at(0).started, 1000);
    clock->set(Instant(std::chrono::seconds(1030)));
    EXPECT_EQ(test.run(provider.assertions()).at(0).started, 1000);
    EXPECT_EQ(provider.unavailableReason(), std::nullopt);

    answer = {{}, "logind did not list its inhibitors."};
    EXPECT_TRUE(test.run(provider.assertions()).empty());
    EXPECT_EQ(provider.unavailableReason(), "Power use cannot be read: logind did not list its inhibitors.");

    // One failed listing does not restart the lock's time.
    answer = {{{"sleep", "Backups", "", "block", 1000, 100}}, std::nullopt};
    clock->set(Instant(std::chrono::seconds(1060)));
    EXPECT_EQ(test.run(provider.assertions()).at(0).started, 1000);
    EXPECT_EQ(test.run(provider.frontmostApp()), std::nullopt);
}

}  // namespace
}  // namespace morrowlake
