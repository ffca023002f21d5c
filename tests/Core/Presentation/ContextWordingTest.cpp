#include "Core/Presentation/ContextWording.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "Core/Events/PowerPayload.hpp"
#include "Core/Events/VPNPayload.hpp"

namespace morrowlake {
namespace {

TEST(ContextWordingTest, ConstantTexts) {
    struct Case {
        const char* name;
        std::string_view actual;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"DeviceUsageWording.definition", DeviceUsageWording::definition,
         "Time an app had the microphone or the camera open, not what it recorded. It does not mean you were on a call. "
         "Linux does not say which app uses the camera, so a camera lane names the app using the microphone at the same "
         "time, or the app in front when the camera turned on."},
        {"DeviceUsageWording.cameraFootnote", DeviceUsageWording::cameraFootnote,
         "Linux does not say which app uses the camera, so Morrowlake credits the app using the microphone at the same "
         "time, or the app in front when it turned on."},
        {"DeviceUsageWording.settingsFootnote", DeviceUsageWording::settingsFootnote,
         "Records which app has the microphone or the camera open, and when, every 10 seconds. Never audio or video, and "
         "Linux asks for no permission. Shown as lanes in Activity; pausing capture pauses this too."},
        {"DeviceUsageWording.minimumFootnote", DeviceUsageWording::minimumFootnote,
         "Shorter uses, such as a dictation or a voice message, are never written. Applies to new uses."},
        {"PowerWording.screenOnLabel", PowerWording::screenOnLabel, "Screen kept on"},
        {"PowerWording.keptAwakeGroupTitle", PowerWording::keptAwakeGroupTitle, "Kept awake"},
        {"PowerWording.keptAwakeGroupCaption", PowerWording::keptAwakeGroupCaption, "While you were away"},
        {"PowerWording.screenOnDefinition", PowerWording::screenOnDefinition,
         "Time the app in front kept the screen on while there was no keyboard or mouse input, such as a video, a "
         "presentation or a call. It starts at the last input and stops at screen lock, at sleep, or three hours after "
         "the last input. It does not mean you were watching, and it is never focus time."},
        {"PowerWording.keptAwakeDefinition", PowerWording::keptAwakeDefinition,
         "Time an app kept the computer from sleeping while you were away, for a request it made since your last session "
         "began. It says which app asked, not what it was doing."},
        {"PowerWording.settingsTitle", PowerWording::settingsTitle, "Screen & sleep"},
        {"PowerWording.settingsToggle", PowerWording::settingsToggle, "Record which app keeps the screen on or the computer awake"},
        {"PowerWording.settingsFootnote", PowerWording::settingsFootnote,
         "Every 30 seconds while you are away, records which app keeps the screen on or the computer from sleeping. Never what "
         "an app is doing, and Linux asks for no permission. Pausing capture pauses this too."},
        {"PowerWording.presenceFootnote", PowerWording::presenceFootnote,
         "When nothing but a short break from the keyboard ended your session and the app in front keeps the screen on, "
         "Activity shows that time as Screen kept on, separate from focus time, for up to three hours after the last "
         "input."},
        {"VPNWording.groupCaption", VPNWording::groupCaption, "Tunnel up"},
        {"VPNWording.definition", VPNWording::definition,
         "Time a VPN tunnel was up, by the name NetworkManager lists it under. A tunnel that NetworkManager does not "
         "manage, such as one started by wg-quick or the openvpn command, shows as Unnamed VPN. A tunnel being up does "
         "not mean you were working."},
        {"VPNWording.laneNote", VPNWording::laneNote, "The tunnel was up; this does not mean it was used."},
        {"VPNWording.settingsFootnote", VPNWording::settingsFootnote,
         "Records which VPN is connected, by its name in NetworkManager, and whether it carries all traffic, every "
         "minute. Never addresses, servers or traffic, and Linux asks for no permission. A tunnel that NetworkManager "
         "does not manage is recorded as Unnamed VPN. Pausing capture pauses this too."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.actual, c.text);
        EXPECT_EQ(c.actual.find("Mac"), std::string_view::npos);
        EXPECT_EQ(c.actual.find("macOS"), std::string_view::npos);
        EXPECT_EQ(c.actual.find("System Settings"), std::string_view::npos);
        EXPECT_EQ(c.actual.find("Tunnelblick"), std::string_view::npos);
    }
}

TEST(ContextWordingTest, DeviceCaptions) {
    EXPECT_EQ(DeviceUsageWording::groupCaption(CaptureDevice::camera), "App inferred");
    EXPECT_EQ(DeviceUsageWording::groupCaption(CaptureDevice::microphone), "Time an app had it open");
}

TEST(ContextWordingTest, MinimumTitle) {
    struct Case {
        int64_t seconds;
        const char* title;
    };
    const std::vector<Case> cases = {
        {0, "Keep every use"},   {30, "30 seconds"},  {60, "1 minute"},      {120, "2 minutes"},
        {300, "5 minutes"},      {600, "10 minutes"}, {90, "1 minute"},      {150, "2 minutes"},
        {-5, "Keep every use"},  {1, "1 second"},     {2, "2 seconds"},      {59, "59 seconds"},
        {119, "1 minute"},       {179, "2 minutes"},  {3600, "60 minutes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(DeviceUsageWording::minimumTitle(c.seconds), c.title);
    }
}

TEST(ContextWordingTest, PowerLabels) {
    using State = PowerPayload::State;
    struct Case {
        State state;
        std::optional<std::string> app;
        const char* label;
    };
    const std::vector<Case> cases = {
        {State::screenOn, std::nullopt, "Screen kept on"},
        {State::screenOn, "Keynote", "Screen kept on · Keynote"},
        {State::keptAwake, std::nullopt, "Kept awake"},
        {State::keptAwake, "Music", "Kept awake · Music"},
        {State::ac, "Music", "On power adapter (legacy)"},
        {State::battery, std::nullopt, "On battery (legacy)"},
        {State::lowPower, "Music", "Power saver (legacy)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(PowerWording::label(PowerPayload(c.state, c.app)), c.label);
    }
}

TEST(ContextWordingTest, LaneNotes) {
    using Kind = TrackerEntry::Kind;
    EXPECT_EQ(PowerWording::laneNote(Kind::awake, ""), "The app kept the computer from sleeping while you were away.");
    EXPECT_EQ(PowerWording::laneNote(Kind::awake, "Music"), "The app kept the computer from sleeping while you were away.");
    EXPECT_EQ(PowerWording::laneNote(Kind::presence, "passive"),
              "The app in front kept the screen on while there was no keyboard or mouse input; this does not mean you "
              "were watching, and it is not focus time.");
    EXPECT_EQ(PowerWording::laneNote(Kind::presence, "active"), std::nullopt);
    EXPECT_EQ(PowerWording::laneNote(Kind::presence, "Passive"), std::nullopt);
    EXPECT_EQ(PowerWording::laneNote(Kind::presence, ""), std::nullopt);
    EXPECT_EQ(PowerWording::laneNote(Kind::power, "passive"), std::nullopt);
    EXPECT_EQ(PowerWording::laneNote(std::nullopt, "passive"), std::nullopt);
}

TEST(ContextWordingTest, VPNScope) {
    EXPECT_EQ(VPNWording::scope(VPNPayload("Office", true)), "all traffic");
    EXPECT_EQ(VPNWording::scope(VPNPayload("Office", false)), "only some traffic");
    EXPECT_EQ(VPNWording::scope(VPNPayload("Office", std::nullopt)), "traffic scope unknown");
    EXPECT_EQ(VPNWording::scope(VPNPayload()), "traffic scope unknown");
}

}  // namespace
}  // namespace morrowlake
