#include "Core/Presentation/ContextWording.hpp"

#include <gtest/gtest.h>

#include "Core/Events/DeviceUsagePayload.hpp"

namespace morrowlake {
namespace {

TEST(ContextWordingTest, MinimumTitles) {
    const std::pair<int64_t, const char*> cases[] = {
        {0, "Keep every use"}, {30, "30 seconds"}, {60, "1 minute"},   {120, "2 minutes"}, {300, "5 minutes"},
        {600, "10 minutes"},   {90, "1 minute"},   {150, "2 minutes"}, {-5, "Keep every use"}, {1, "1 second"},
        {2, "2 seconds"},      {59, "59 seconds"}, {119, "1 minute"},
    };
    for (const auto& [seconds, title] : cases) EXPECT_EQ(DeviceUsageWording::minimumTitle(seconds), title) << seconds;
    // Every standard choice of the setting has a title.
    for (int64_t seconds : DeviceUsagePayload::minimumDurationChoices) {
        EXPECT_FALSE(DeviceUsageWording::minimumTitle(seconds).empty());
    }
    EXPECT_EQ(DeviceUsageWording::groupCaption(CaptureDevice::camera), "App inferred");
    EXPECT_EQ(DeviceUsageWording::groupCaption(CaptureDevice::microphone), "Time an app had it open");
}

TEST(ContextWordingTest, PowerLabels) {
    const std::pair<PowerPayload, std::string> cases[] = {
        {PowerPayload(PowerPayload::State::screenOn, "VLC"), "Screen kept on · VLC"},
        {PowerPayload(PowerPayload::State::screenOn, std::nullopt), "Screen kept on"},
        {PowerPayload(PowerPayload::State::keptAwake, "Music"), "Kept awake · Music"},
        {PowerPayload(PowerPayload::State::keptAwake, std::nullopt), "Kept awake"},
        {PowerPayload(PowerPayload::State::ac, "ignored"), "On power adapter (legacy)"},
        {PowerPayload(PowerPayload::State::battery, "ignored"), "On battery (legacy)"},
        {PowerPayload(PowerPayload::State::lowPower, std::nullopt), "Low Power Mode (legacy)"},
    };
    for (const auto& [payload, expected] : cases) EXPECT_EQ(PowerWording::label(payload), expected);
}

TEST(ContextWordingTest, LaneNotes) {
    using Kind = TrackerEntry::Kind;
    EXPECT_EQ(PowerWording::laneNote(Kind::awake, "anything"),
              "The app kept this computer from sleeping while you were away.");
    EXPECT_EQ(PowerWording::laneNote(Kind::presence, "passive"),
              "The app in front kept the screen on while there was no keyboard or mouse input; this does not mean you "
              "were watching, and it is not focus time.");
    EXPECT_EQ(PowerWording::laneNote(Kind::presence, "active"), std::nullopt);
    EXPECT_EQ(PowerWording::laneNote(Kind::presence, "Passive"), std::nullopt);
    EXPECT_EQ(PowerWording::laneNote(Kind::power, "passive"), std::nullopt);
    EXPECT_EQ(PowerWording::laneNote(std::nullopt, "passive"), std::nullopt);
}

TEST(ContextWordingTest, VPNScopes) {
    EXPECT_EQ(VPNWording::scope(VPNPayload("Office", true)), "all traffic");
    EXPECT_EQ(VPNWording::scope(VPNPayload("Office", false)), "only some traffic");
    EXPECT_EQ(VPNWording::scope(VPNPayload("Office", std::nullopt)), "traffic scope unknown");
}

TEST(ContextWordingTest, ConstantTexts) {
    EXPECT_STREQ(PowerWording::settingsTitle, "Screen & sleep");
    EXPECT_STREQ(PowerWording::keptAwakeGroupCaption, "While you were away");
    EXPECT_STREQ(VPNWording::groupCaption, "Tunnel up");
    EXPECT_STREQ(VPNWording::laneNote, "The tunnel was up; this does not mean it was used.");
    EXPECT_STREQ(DeviceUsageWording::minimumFootnote,
                 "Shorter uses, such as a dictation or a voice message, are never written. Applies to new uses.");
}

}  // namespace
}  // namespace morrowlake
