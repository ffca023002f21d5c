#include "Core/Events/DeviceUsagePayload.hpp"

#include <gtest/gtest.h>

#include "Core/Events/Trim.hpp"

using namespace morrowlake;

TEST(DeviceUsagePayloadTest, AppNamesAreCutTo200CharactersAndAttributionsInferred) {
    using A = DeviceUsagePayload::Attribution;
    std::string long250;
    for (int i = 0; i < 250; ++i) long250 += "\xC3\xA9";  // é, two bytes each
    const DeviceUsagePayload cut(CaptureDevice::camera, long250, A::frontmost);
    EXPECT_EQ(Trim::characterCount(cut.app), 200u);
    EXPECT_EQ(cut.app, long250.substr(0, 400));
    EXPECT_EQ(DeviceUsagePayload(CaptureDevice::camera, "Zoom", A::reported).app, "Zoom");

    struct Case {
        A attribution;
        const char* raw;
        bool inferred;
    };
    const Case cases[] = {{A::reported, "reported", false},
                          {A::microphone, "microphone", true},
                          {A::frontmost, "frontmost", true},
                          {A::unknown, "unknown", true}};
    for (const auto& c : cases) {
        EXPECT_EQ(rawValue(c.attribution), c.raw);
        EXPECT_EQ(attributionFromRawValue(c.raw), c.attribution);
        EXPECT_EQ(DeviceUsagePayload(CaptureDevice::microphone, "a", c.attribution).isInferred(), c.inferred);
    }
    EXPECT_EQ(displayName(CaptureDevice::microphone), "Microphone");
    EXPECT_EQ(displayName(CaptureDevice::camera), "Camera");
    EXPECT_EQ(DeviceUsagePayload::minimumDurationChoices, (std::array<int64_t, 6>{0, 30, 60, 120, 300, 600}));
}

TEST(DeviceUsagePayloadTest, JSONRequiresAllThreeKeys) {
    const DeviceUsagePayload payload(CaptureDevice::camera, "Photo Booth", DeviceUsagePayload::Attribution::microphone);
    const std::string text = Trim::payloadJSON(payload);
    EXPECT_EQ(text, R"({"app":"Photo Booth","attribution":"microphone","device":"camera"})");
    EXPECT_EQ(nlohmann::json::parse(text).get<DeviceUsagePayload>(), payload);
    EXPECT_EQ(nlohmann::json::parse(R"({"app":"a","attribution":"unknown","device":"camera","x":1})")
                  .get<DeviceUsagePayload>()
                  .app,
              "a");
    for (const char* bad : {R"({"app":"a","attribution":"guessed","device":"camera"})",
                            R"({"app":"a","attribution":"unknown"})", R"({"attribution":"unknown","device":"camera"})",
                            R"({"app":"a","attribution":"unknown","device":"speaker"})"}) {
        EXPECT_ANY_THROW(nlohmann::json::parse(bad).get<DeviceUsagePayload>()) << bad;
    }
}

TEST(DeviceUsagePayloadTest, KeyKeepsTheBundleIdentifierAsGiven) {
    EXPECT_EQ(DeviceUsageKey::make(CaptureDevice::camera, ""), std::string("camera\x1f"));
    EXPECT_EQ(DeviceUsageKey::make(CaptureDevice::microphone, "us.zoom.xos"), std::string("microphone\x1fus.zoom.xos"));
}
