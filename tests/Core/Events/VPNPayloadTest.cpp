#include "Core/Events/VPNPayload.hpp"

#include <gtest/gtest.h>

#include "Core/Events/Trim.hpp"

using namespace morrowlake;

TEST(VPNPayloadTest, NamesAreTrimmedAndCut) {
    struct Case {
        std::optional<std::string> given;
        std::optional<std::string> stored;
    };
    const Case cases[] = {
        {"  Work VPN \n", "Work VPN"},
        {"\t\xE2\x80\x83" "Corp\r\n", "Corp"},  // tab, em space, CR LF
        {"   ", std::nullopt},
        {"", std::nullopt},
        {std::nullopt, std::nullopt},
        {std::string(70, 'v'), std::string(64, 'v')},
        {"a b", "a b"},
    };
    for (const auto& c : cases) {
        const VPNPayload payload(c.given, true);
        EXPECT_EQ(payload.name, c.stored) << c.given.value_or("<none>");
        EXPECT_EQ(payload.label(), c.stored.value_or("Unnamed VPN"));
    }
}

TEST(VPNPayloadTest, KeyEndsWithTheScopeWord) {
    const std::string US = "\x1f";
    EXPECT_EQ(VPNKey::make(VPNPayload(std::string("Work"), true)), "Work" + US + "all");
    EXPECT_EQ(VPNKey::make(VPNPayload(std::string("Work"), false)), "Work" + US + "some");
    EXPECT_EQ(VPNKey::make(VPNPayload(std::string("Work"), std::nullopt)), "Work" + US + "unknown");
    EXPECT_EQ(VPNKey::make(VPNPayload(std::string(" "), std::nullopt)), US + "unknown");
    EXPECT_STREQ(VPNKey::source, "vpn");
}

TEST(VPNPayloadTest, JSONLeavesOutAbsentFieldsAndRejectsWrongTypes) {
    EXPECT_EQ(Trim::payloadJSON(VPNPayload(std::string("Work"), true)), R"({"all_traffic":true,"name":"Work"})");
    const VPNPayload empty(std::nullopt, std::nullopt);
    EXPECT_EQ(Trim::payloadJSON(empty), "{}");
    EXPECT_EQ(nlohmann::json::parse("{}").get<VPNPayload>(), empty);
    EXPECT_EQ(nlohmann::json::parse(R"({"all_traffic":false,"x":1})").get<VPNPayload>(), VPNPayload(std::nullopt, false));
    // Decoding neither trims nor cuts.
    EXPECT_EQ(nlohmann::json::parse(R"({"name":" a "})").get<VPNPayload>().name, " a ");
    for (const char* bad : {R"({"all_traffic":"yes"})", R"({"name":5})", "[]", "3"}) {
        EXPECT_ANY_THROW(nlohmann::json::parse(bad).get<VPNPayload>()) << bad;
    }

    const std::hash<VPNPayload> hash;
    EXPECT_EQ(hash(VPNPayload(std::string("a"), true)), hash(VPNPayload(std::string("a"), true)));
    EXPECT_NE(hash(VPNPayload(std::string("a"), true)), hash(VPNPayload(std::string("a"), false)));
    EXPECT_NE(hash(VPNPayload(std::nullopt, false)), hash(VPNPayload(std::nullopt, std::nullopt)));
}
