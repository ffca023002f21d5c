#include "Core/Events/WiFiPayload.hpp"

#include <gtest/gtest.h>

#include "Core/Events/Trim.hpp"

using namespace morrowlake;

TEST(WiFiPayloadTest, InitKeepsANameOnlyWhenConnectedAndCutsIt) {
    using S = WiFiPayload::State;
    const std::string forty(40, 'n');
    const std::string emoji = "caf\xC3\xA9 \xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB";  // 6 characters
    struct Case {
        S state;
        std::optional<std::string> ssid;
        std::optional<std::string> stored;
        const char* label;
    };
    const Case cases[] = {
        {S::connected, "Home", "Home", "Home"},
        {S::connected, forty, std::string(32, 'n'), nullptr},
        {S::connected, emoji, emoji, nullptr},
        {S::connected, std::nullopt, std::nullopt, "Wi-Fi name unavailable"},
        {S::poweredOff, "Home", std::nullopt, "Wi-Fi off"},
        {S::unavailable, "Home", std::nullopt, "No Wi-Fi name available"},
    };
    for (const auto& c : cases) {
        const WiFiPayload payload(c.state, c.ssid);
        EXPECT_EQ(payload.ssid, c.stored);
        EXPECT_EQ(payload.hasName(), c.state == S::connected && c.stored.has_value());
        if (c.label) {
            EXPECT_EQ(payload.label(), c.label);
        }
    }
}

TEST(WiFiPayloadTest, JSONHasTheStateAndAnOptionalName) {
    EXPECT_EQ(Trim::payloadJSON(WiFiPayload(WiFiPayload::State::connected, "Caf\xC3\xA9/1")),
              "{\"ssid\":\"Caf\xC3\xA9/1\",\"state\":\"connected\"}");
    EXPECT_EQ(Trim::payloadJSON(WiFiPayload(WiFiPayload::State::poweredOff, std::nullopt)), R"({"state":"poweredOff"})");

    // Decoding keeps what is stored, even a name the initializer would drop.
    const auto decoded = nlohmann::json::parse(R"({"state":"unavailable","ssid":"x","extra":1})").get<WiFiPayload>();
    EXPECT_EQ(decoded.state, WiFiPayload::State::unavailable);
    EXPECT_EQ(decoded.ssid, "x");
    for (const char* bad : {R"({"ssid":"x"})", R"({"state":"off"})", R"({"state":"connected","ssid":3})", "[]"}) {
        EXPECT_ANY_THROW(nlohmann::json::parse(bad).get<WiFiPayload>()) << bad;
    }
}
