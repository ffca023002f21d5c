#include "Platform/Linux/RFKill/RFKill.hpp"

#include <gtest/gtest.h>

#include "Support/TemporaryDirectory.hpp"

using namespace morrowlake::platform::rfkill;
using morrowlake::testing::TemporaryDirectory;
using morrowlake::testing::writeFile;

TEST(RFKillTest, AnyBlockedWlanSwitchMeansTheRadioIsOff) {
    struct Case {
        const char* name;
        std::vector<Switch> switches;
        std::optional<bool> blocked;
    };
    const std::vector<Case> cases{
        {"no switches", {}, std::nullopt},
        {"bluetooth only", {{"rfkill0", "bluetooth", true, false}}, std::nullopt},
        {"wlan on", {{"rfkill0", "bluetooth", true, false}, {"rfkill1", "wlan", false, false}}, false},
        {"wlan soft-blocked", {{"rfkill1", "wlan", true, false}}, true},
        {"platform switch hard-blocked", {{"rfkill1", "wlan", false, false}, {"rfkill2", "wlan", false, true}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory root;
        for (const Switch& item : c.switches) {
            std::filesystem::create_directories(root / item.name);
            writeFile(root / item.name / "type", item.type + "\n");
            writeFile(root / item.name / "soft", item.soft ? "1\n" : "0\n");
            writeFile(root / item.name / "hard", item.hard ? "1\n" : "0\n");
        }
        EXPECT_EQ(switches(root.path()), c.switches);
        EXPECT_EQ(wlanBlocked(root.path()), c.blocked);
    }
}
