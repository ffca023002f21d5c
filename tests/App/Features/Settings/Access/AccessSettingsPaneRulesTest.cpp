#include "App/Features/Settings/Access/AccessSettingsPaneRules.hpp"

#include <gtest/gtest.h>

#include "Core/Settings/ExternalAccess.hpp"

namespace morrowlake {
namespace {

TEST(AccessSettingsPaneRulesTest, TheStatusFollowsTheSwitchThenTheServer) {
    struct Case {
        const char* name;
        bool enabled;
        std::optional<int> boundPort;
        bool running;
        bool starting;
        const char* status;
    };
    const Case cases[] = {
        {"off whatever the box holds", false, 47615, true, true, "off"},
        {"listening", true, 47615, true, false, "listening on 127.0.0.1:47615"},
        {"listening on another port", true, 50123, true, false, "listening on 127.0.0.1:50123"},
        {"starting", true, std::nullopt, false, true, "starting…"},
        {"a bound port but not running", true, 47615, false, true, "starting…"},
        {"failed", true, std::nullopt, false, false, "could not start"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AccessSettingsPaneRules::httpStatus(c.enabled, c.boundPort, c.running, c.starting), c.status)
            << c.name;
    }
}

TEST(AccessSettingsPaneRulesTest, TheCommittedPortIsClampedAndOnlyIntegersCommit) {
    struct Case {
        const char* text;
        std::optional<int> stored;
    };
    const Case cases[] = {
        {"80", 1024},          {"70000", 65535},     {"abc", std::nullopt}, {"", std::nullopt},
        {"50123", 50123},      {" 1024 ", 1024},     {"65535", 65535},      {"-5", 1024},
        {"12.5", std::nullopt}, {"47 615", std::nullopt}, {"99999999999999999999", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(AccessSettingsPaneRules::committedPort(c.text), c.stored) << c.text;
}

TEST(AccessSettingsPaneRulesTest, TheCurlExampleNamesTheConfiguredPort) {
    EXPECT_EQ(AccessSettingsPaneRules::curlExample(47615),
              "# Copy the token above, then: export MORROWLAKE_TOKEN='<paste>'\n"
              "curl -s -H \"Authorization: Bearer $MORROWLAKE_TOKEN\" \\\n"
              "  http://127.0.0.1:47615/v1/stats");
    EXPECT_NE(AccessSettingsPaneRules::curlExample(1024).find("http://127.0.0.1:1024/v1/stats"), std::string::npos);
}

TEST(AccessSettingsPaneRulesTest, TheTokenRowMasksAFullTokenAndSaysNoneYetWithout) {
    const std::string token = "Abcd" + std::string(35, 'x') + "wxyz";
    ASSERT_EQ(token.size(), 43u);
    EXPECT_EQ(AccessSettingsPaneRules::tokenText(ExternalAccess::maskToken(token)),
              "Abcd••••••••wxyz");
    EXPECT_EQ(AccessSettingsPaneRules::tokenText(std::nullopt), "none yet");
    EXPECT_EQ(AccessSettingsPaneRules::keptReadsFootnote(),
              "The newest 500 reads are kept, and go with “Erase everything”.");
}

}  // namespace
}  // namespace morrowlake
