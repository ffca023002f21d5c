#include "Core/Events/PowerPayload.hpp"

#include <gtest/gtest.h>

#include "Core/Events/Trim.hpp"

using namespace morrowlake;

TEST(PowerPayloadTest, StatesRawValuesAndCurrentness) {
    using S = PowerPayload::State;
    struct Case {
        S state;
        const char* raw;
        bool current;
    };
    const Case cases[] = {{S::screenOn, "screen_on", true},
                          {S::keptAwake, "kept_awake", true},
                          {S::ac, "ac", false},
                          {S::battery, "battery", false},
                          {S::lowPower, "low_power", false}};
    size_t index = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(PowerPayload::allStates[index++], c.state);
        EXPECT_EQ(rawValue(c.state), c.raw);
        EXPECT_EQ(powerStateFromRawValue(c.raw), c.state);
        EXPECT_EQ(PowerPayload(c.state, std::nullopt).isCurrent(), c.current);
    }
    EXPECT_EQ(powerStateFromRawValue("Screen_on"), std::nullopt);
}

TEST(PowerPayloadTest, AppIsCutAndLeftOutWhenAbsent) {
    const PowerPayload cut(PowerPayload::State::screenOn, std::string(250, 'a'));
    EXPECT_EQ(cut.app, std::string(200, 'a'));
    EXPECT_EQ(Trim::payloadJSON(PowerPayload(PowerPayload::State::keptAwake, std::nullopt)), R"({"state":"kept_awake"})");
    EXPECT_EQ(Trim::payloadJSON(PowerPayload(PowerPayload::State::screenOn, "Keynote")),
              R"({"app":"Keynote","state":"screen_on"})");
    // Decoding does not cut.
    const std::string long300 = std::string(R"({"app":")") + std::string(300, 'b') + R"(","state":"ac"})";
    EXPECT_EQ(nlohmann::json::parse(long300).get<PowerPayload>().app->size(), 300u);
    for (const char* bad : {R"({"app":"a"})", R"({"state":"sleeping"})", R"({"state":"ac","app":1})", "null"}) {
        EXPECT_ANY_THROW(nlohmann::json::parse(bad).get<PowerPayload>()) << bad;
    }
}

TEST(PowerPayloadTest, KeyAddsTheBundleIdentifierOnlyForWrittenStates) {
    using S = PowerPayload::State;
    const std::string B = "com.apple.Keynote";
    EXPECT_EQ(PowerKey::make(S::keptAwake, B), "kept_awake\x1f" + B);
    EXPECT_EQ(PowerKey::make(S::screenOn, std::nullopt), "screen_on");
    EXPECT_EQ(PowerKey::make(S::battery, B), "battery");
    EXPECT_STREQ(PowerKey::source, "power");
}
