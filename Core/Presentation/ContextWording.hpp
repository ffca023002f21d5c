#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Core/Events/CaptureDevice.hpp"
#include "Core/Events/PowerPayload.hpp"
#include "Core/Events/VPNPayload.hpp"
#include "Core/Trackers/TrackerEntry.hpp"

namespace morrowlake {

// The one wording of the context sources that are not focus time: microphone and camera use,
// apps that keep the screen on or this computer awake, and VPN tunnels. Fixed English; no state.
struct DeviceUsageWording {
    static constexpr const char* definition =
        "Time an app had the microphone or the camera open, not what it recorded. It does not mean you were on a "
        "call. macOS does not say which app uses the camera, so a camera lane names the app using the microphone at "
        "the same time, or the app in front when the camera turned on.";
    static constexpr const char* cameraFootnote =
        "macOS does not say which app uses the camera, so Morrowlake credits the app using the microphone at the "
        "same time, or the app in front when it turned on.";
    static constexpr const char* settingsFootnote =
        "Records which app has the microphone or the camera open, and when, every 10 seconds. Never audio or video, "
        "and macOS asks for no permission. Shown as lanes in Activity; pausing capture pauses this too.";
    static constexpr const char* minimumFootnote =
        "Shorter uses, such as a dictation or a voice message, are never written. Applies to new uses.";

    // "App inferred" for the camera, "Time an app had it open" for the microphone.
    static std::string groupCaption(CaptureDevice device);
    // "Keep every use", "1 second", "30 seconds", "1 minute", "5 minutes" (whole minutes).
    static std::string minimumTitle(int64_t seconds);
};

struct PowerWording {
    static constexpr const char* screenOnLabel = "Screen kept on";
    static constexpr const char* keptAwakeGroupTitle = "Kept awake";
    static constexpr const char* keptAwakeGroupCaption = "While you were away";
    static constexpr const char* screenOnDefinition =
        "Time the app in front kept the screen on while there was no keyboard or mouse input, such as a video, a "
        "presentation or a call. It starts at the last input and stops at screen lock, at sleep, or three hours "
        "after the last input. It does not mean you were watching, and it is never focus time.";
    static constexpr const char* keptAwakeDefinition =
        "Time an app kept this computer from sleeping while you were away, for a request it made since your last "
        "session began. It says which app asked, not what it was doing.";
    static constexpr const char* settingsTitle = "Screen & sleep";
    static constexpr const char* settingsToggle = "Record which app keeps the screen on or this computer awake";
    static constexpr const char* settingsFootnote =
        "Every 30 seconds while you are away, records which app keeps the screen on or this computer from sleeping. "
        "Never what an app is doing, and macOS asks for no permission. Pausing capture pauses this too.";
    static constexpr const char* presenceFootnote =
        "When nothing but a short break from the keyboard ended your session and the app in front keeps the screen "
        "on, Activity shows that time as Screen kept on, separate from focus time, for up to three hours after the "
        "last input.";
    static constexpr const char* awakeLaneNote = "The app kept this computer from sleeping while you were away.";
    static constexpr const char* passiveLaneNote =
        "The app in front kept the screen on while there was no keyboard or mouse input; this does not mean you were "
        "watching, and it is not focus time.";

    // "Screen kept on · VLC", "Kept awake", "On battery (legacy)"; legacy states never name the app.
    static std::string label(const PowerPayload& payload);
    // The note of an awake lane, or of a presence lane whose value is "passive"; otherwise none.
    static std::optional<std::string> laneNote(std::optional<TrackerEntry::Kind> kind, std::string_view value);
};

struct VPNWording {
    static constexpr const char* groupCaption = "Tunnel up";
    static constexpr const char* definition =
        "Time a VPN tunnel was up, by the name System Settings lists it under. A VPN app that does not register with "
        "macOS, such as Tunnelblick or the openvpn command, shows as Unnamed VPN. A tunnel being up does not mean "
        "you were working.";
    static constexpr const char* laneNote = "The tunnel was up; this does not mean it was used.";
    static constexpr const char* settingsFootnote =
        "Records which VPN is connected, by its name in System Settings, and whether it carries all traffic, every "
        "minute. Never addresses, servers or traffic, and macOS asks for no permission. A VPN app that does not "
        "register with macOS is recorded as Unnamed VPN. Pausing capture pauses this too.";

    // "all traffic", "only some traffic" or "traffic scope unknown".
    static std::string scope(const VPNPayload& payload);
};

}  // namespace morrowlake
