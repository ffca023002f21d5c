#include "CLI/Commands/PowerCommands.hpp"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <sstream>

#include "CLI/CLIDatabase.hpp"
#include "CLI/CLIEntry.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Events/EventStore.hpp"
#include "Core/Events/PowerPayload.hpp"
#include "Core/Events/VPNPayload.hpp"
#include "Support/CLIProcess.hpp"
#include "Support/ScopedTimeZone.hpp"

namespace morrowlake {
namespace {

using Effect = PowerAssertion::Effect;
using testing::CLIProcess;
using testing::cliEnvironment;

constexpr int64_t powerNow = 1'700'000'000;  // 2023-11-14 22:13:20 UTC

const DeviceApp player{"org.videolan.VLC", "VLC"};
const DeviceApp browser{"org.mozilla.firefox", "Firefox"};

constexpr const char* passive = "passive presence while idle";
constexpr const char* away = "kept awake while away, if taken since the last session began";

std::string counts(std::initializer_list<const char*> items) {
    std::string text = " · counts as: ";
    bool first = true;
    for (const char* item : items) {
        text += (first ? "" : "; ") + std::string(item);
        first = false;
    }
    return text;
}

TEST(PowerCommandsTest, TheLiveBlockSaysWhatEachLockCountsAs) {
    struct Case {
        const char* name;
        std::optional<DeviceApp> frontmost;
        std::vector<PowerAssertion> assertions;
        std::string expected;
    };
    const Case cases[] = {
        {"no locks", std::nullopt, {},
         "in front:  nothing\nassertions: none that keep the screen on or this computer awake"},
        {"the frontmost app keeps the screen on", player, {{Effect::screen, player, false, powerNow - 125, "vlc"}},
         "in front:  VLC [org.videolan.VLC]\n  screen  VLC [org.videolan.VLC] · held 2 m" + counts({passive, away})},
        {"delegated on behalf of the frontmost app", player, {{Effect::screen, player, true, powerNow, "xdg-desktop-portal"}},
         "in front:  VLC [org.videolan.VLC]\n  screen  VLC [org.videolan.VLC] (through xdg-desktop-portal) · just taken" +
             counts({away})},
        {"the frontmost app keeps the system awake", player, {{Effect::system, player, false, powerNow - 30, "vlc"}},
         "in front:  VLC [org.videolan.VLC]\n  system  VLC [org.videolan.VLC] · held 30 s" + counts({away})},
        {"a screen lock of an app in the background", browser, {{Effect::screen, player, false, std::nullopt, "vlc"}},
         "in front:  Firefox [org.mozilla.firefox]\n  screen  VLC [org.videolan.VLC] · start unknown" + counts({away})},
        {"without an app", std::nullopt, {{Effect::system, std::nullopt, false, powerNow + 5, "backupd"}},
         "in front:  nothing\n  system  no app · just taken · ignored"},
        {"sorted by effect, app, then process", player,
         {{Effect::system, player, false, powerNow - 60, "vlc"},
          {Effect::screen, std::nullopt, false, powerNow - 60, "zzz"},
          {Effect::screen, player, false, powerNow - 60, "b"},
          {Effect::screen, player, true, powerNow - 60, "a"},
          {Effect::screen, browser, false, powerNow - 60, "firefox"}},
         "in front:  VLC [org.videolan.VLC]\n"
         "  screen  no app · held 1 m · ignored\n"
         "  screen  Firefox [org.mozilla.firefox] · held 1 m" + counts({away}) + "\n"
         "  screen  VLC [org.videolan.VLC] (through a) · held 1 m" + counts({away}) + "\n"
         "  screen  VLC [org.videolan.VLC] · held 1 m" + counts({passive, away}) + "\n"
         "  system  VLC [org.videolan.VLC] · held 1 m" + counts({away})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PowerCommands::describe(c.frontmost, c.assertions, powerNow), c.expected);
    }
}

TEST(PowerCommandsTest, OnlyAChangeOfTheLocksPrintsABlockAgain) {
    const auto key = [](std::optional<DeviceApp> frontmost, std::vector<PowerAssertion> assertions, int64_t at) {
        return PowerCommands::comparisonKey(PowerCommands::describe(frontmost, assertions, at));
    };
    const std::vector<PowerAssertion> one{{Effect::screen, player, false, powerNow, "vlc"}};
    const std::string first = key(player, one, powerNow);  // "just taken"
    // The held time grows: the same key, whether from "just taken" or from another held time.
    EXPECT_EQ(key(player, one, powerNow + 5), first);
    EXPECT_EQ(key(player, one, powerNow + 4000), first);
    EXPECT_EQ(PowerCommands::comparisonKey("  screen  VLC · held 1 h 5 m · counts as: x"),
              PowerCommands::comparisonKey("  screen  VLC · held 2 s · counts as: x"));

    std::vector<PowerAssertion> two = one;
    two.push_back({Effect::system, browser, false, powerNow, "firefox"});
    EXPECT_NE(key(player, two, powerNow + 5), first);  // one comes up
    EXPECT_NE(key(player, {}, powerNow + 5), first);   // it ends
    EXPECT_NE(key(player, {{Effect::screen, browser, false, powerNow, "vlc"}}, powerNow + 5), first);  // another app
    EXPECT_NE(key(player, {{Effect::system, player, false, powerNow, "vlc"}}, powerNow + 5), first);   // another effect
    EXPECT_NE(key(browser, one, powerNow + 5), first);  // another app in front
}

TEST(PowerCommandsTest, TheTunnelsBlock) {
    EXPECT_EQ(PowerCommands::describe(std::vector<VPNPayload>{}), "no VPN tunnel up");
    EXPECT_EQ(PowerCommands::describe(std::vector<VPNPayload>{VPNPayload("Office", true), VPNPayload(std::nullopt, false),
                                                              VPNPayload("wg0", std::nullopt)}),
              "Office — all traffic\nUnnamed VPN — only some traffic\nwg0 — traffic scope unknown");
}

class PowerCommandsRecordedTest : public ::testing::Test {
protected:
    void row(EventKind kind, int64_t start, int64_t end, const std::string& source, const std::string& payload) {
        Event event;
        event.ts = start;
        event.lastTs = end;
        event.kind = kind;
        event.source = source;
        event.key = "k";
        event.payload = payload;
        EventStore(database, SystemClock::shared(), Calendar::current()).insert(event);
    }
    std::string run(void (PowerCommands::*view)(const std::shared_ptr<Database>&, const std::string&) const,
                    const std::string& dayKey) {
        out.str("");
        (PowerCommands(entry).*view)(database, dayKey);
        return out.str();
    }

    testing::ScopedTimeZone zone{"UTC"};
    std::shared_ptr<Database> database = Database::openInMemory();
    std::ostringstream out, err;
    CLIEntry entry{Environment{{"HOME", "/home/someone"}}, out, err, std::make_shared<CLIDatabase>()};
};

TEST_F(PowerCommandsRecordedTest, PowerStretchesOldestFirst) {
    EXPECT_EQ(run(&PowerCommands::recordedPower, "2023-11-14"), "No power state recorded on 2023-11-14.\n");
    row(EventKind::power, powerNow - 3600, powerNow - 1800, "org.videolan.VLC", R"({"app":"VLC","state":"screen_on"})");
    row(EventKind::power, powerNow - 7200, powerNow - 7100, "power", R"({"state":"battery"})");
    row(EventKind::power, powerNow - 600, powerNow - 900, "unknown", R"({"state":"kept_awake"})");
    row(EventKind::power, powerNow - 500, powerNow - 400, "x", R"({"state":"sleeping"})");  // undecodable
    EXPECT_EQ(run(&PowerCommands::recordedPower, "2023-11-14"),
              "2023-11-14  3 stretch(es), oldest first\n"
              "  20:13 – 20:15   On battery (legacy)   1 m       \n"
              "  21:13 – 21:43   Screen kept on · VLC  30 m      org.videolan.VLC\n"
              "  22:03           Kept awake            —         \n");
}

TEST_F(PowerCommandsRecordedTest, VPNStretchesOldestFirst) {
    EXPECT_EQ(run(&PowerCommands::recordedVPN, "2023-11-14"), "No VPN recorded on 2023-11-14.\n");
    const std::string name30(30, 'a');
    const std::string name31 = std::string(29, 'b') + "cd";
    row(EventKind::vpn, powerNow - 7200, powerNow - 3600, "vpn", R"({"all_traffic":true,"name":")" + name30 + R"("})");
    row(EventKind::vpn, powerNow - 3000, powerNow - 2990, "vpn", R"({"all_traffic":false,"name":")" + name31 + R"("})");
    row(EventKind::vpn, powerNow - 600, powerNow - 540, "vpn", R"({})");
    EXPECT_EQ(run(&PowerCommands::recordedVPN, "2023-11-14"),
              "2023-11-14  3 stretch(es), oldest first\n"
              "  20:13 – 21:13   " + name30 + "  1 h       all traffic\n"
              "  21:23           " + std::string(29, 'b') + "…  10 s      only some traffic\n"
              "  22:03 – 22:04   Unnamed VPN                     1 m       traffic scope unknown\n");
}

// Where no logind or NetworkManager answers, the live views show nothing held and no failure.
TEST(PowerCommandsLiveTest, TheLiveViewsStartWithABannerAndABlock) {
    const std::pair<const char*, std::string> views[] = {
        {"power", std::string(PowerCommands::watchingPowerLine) + "\n"},
        {"vpn", std::string(PowerCommands::watchingVPNLine) + "\n"},
    };
    for (const auto& [view, banner] : views) {
        SCOPED_TRACE(view);
        CLIProcess process({"debug", view, "--follow"}, cliEnvironment({{"HOME", "/nonexistent"}}));
        // The banner, then one stamped block ending in a line break.
        const std::string text = process.readOutputUntil(
            [&](const std::string& read) { return read.size() > banner.size() && read.back() == '\n'; },
            std::chrono::seconds(20));
        ASSERT_EQ(text.substr(0, banner.size()), banner);
        const std::string block = text.substr(banner.size());
        EXPECT_NE(block.find("  "), std::string::npos) << block;
        if (std::string(view) == "power") {
            EXPECT_NE(block.find("  in front:  "), std::string::npos) << block;
        }
        ::kill(process.pid(), SIGINT);
        const testing::CLIOutcome outcome = process.finish();
        EXPECT_EQ(outcome.err, "");
        EXPECT_EQ(outcome.status, -1);
    }
}

}  // namespace
}  // namespace morrowlake
