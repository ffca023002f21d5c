#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Core/Activity/TrackerEntry.hpp"
#include "Core/Events/CaptureDevice.hpp"

namespace morrowlake {

struct PowerPayload;
struct VPNPayload;

// The one wording of the context sources that are not focus time: every view, the export and
// the settings take their texts from here, in this desktop's words.

namespace DeviceUsageWording {

inline constexpr std::string_view definition =
    "Time an app had the microphone or the camera open, not what it recorded. It does not mean you were on a "
    "call. Linux does not say which app uses the camera, so a camera lane names the app using the microphone at "
    "the same time, or the app in front when the camera turned on.";
inline constexpr std::string_view cameraFootnote =
    "Linux does not say which app uses the camera, so Morrowlake credits the app using the microphone at the same "
    "time, or the app in front when it turned on.";
inline constexpr std::string_view settingsFootnote =
    "Records which app has the microphone or the camera open, and when, every 10 seconds. Never audio or video, "
    "and Linux asks for no permission. Shown as lanes in Activity; pausing capture pauses this too.";
inline constexpr std::string_view minimumFootnote =
    "Shorter uses, such as a dictation or a voice message, are never written. Applies to new uses.";

// "App inferred" for the camera, "Time an app had it open" for the microphone.
std::string_view groupCaption(CaptureDevice device);
// The title of a minimum-length choice: "Keep every use" below 1, "1 second", "N seconds"
// to 59, "1 minute" to 119, then whole minutes.
std::string minimumTitle(int64_t seconds);

}  // namespace DeviceUsageWording

namespace PowerWording {

inline constexpr std::string_view screenOnLabel = "Screen kept on";
inline constexpr std::string_view keptAwakeGroupTitle = "Kept awake";
inline constexpr std::string_view keptAwakeGroupCaption = "While you were away";
inline constexpr std::string_view screenOnDefinition =
    "Time the app in front kept the screen on while there was no keyboard or mouse input, such as a video, a "
    "presentation or a call. It starts at the last input and stops at screen lock, at sleep, or three hours after "
    "the last input. It does not mean you were watching, and it is never focus time.";
inline constexpr std::string_view keptAwakeDefinition =
    "Time an app kept the computer from sleeping while you were away, for a request it made since your last session "
    "began. It says which app asked, not what it was doing.";
inline constexpr std::string_view settingsTitle = "Screen & sleep";
inline constexpr std::string_view settingsToggle = "Record which app keeps the screen on or the computer awake";
inline constexpr std::string_view settingsFootnote =
    "Every 30 seconds while you are away, records which app keeps the screen on or the computer from sleeping. Never "
    "what an app is doing, and Linux asks for no permission. Pausing capture pauses this too.";
inline constexpr std::string_view presenceFootnote =
    "When nothing but a short break from the keyboard ended your session and the app in front keeps the screen "
    "on, Activity shows that time as Screen kept on, separate from focus time, for up to three hours after the "
    "last input.";

// "Screen kept on · Music", "Kept awake", or a legacy power-source state (never with its app).
std::string label(const PowerPayload& payload);
// The note of an awake lane or a passive presence lane; none for any other.
std::optional<std::string_view> laneNote(std::optional<TrackerEntry::Kind> kind, std::string_view value);

}  // namespace PowerWording

namespace VPNWording {

inline constexpr std::string_view groupCaption = "Tunnel up";
inline constexpr std::string_view definition =
    "Time a VPN tunnel was up, by the name NetworkManager lists it under. A tunnel that NetworkManager does not "
    "manage, such as one started by wg-quick or the openvpn command, shows as Unnamed VPN. A tunnel being up does "
    "not mean you were working.";
inline constexpr std::string_view laneNote = "The tunnel was up; this does not mean it was used.";
inline constexpr std::string_view settingsFootnote =
    "Records which VPN is connected, by its name in NetworkManager, and whether it carries all traffic, every "
    "minute. Never addresses, servers or traffic, and Linux asks for no permission. A tunnel that NetworkManager "
    "does not manage is recorded as Unnamed VPN. Pausing capture pauses this too.";

// "all traffic", "only some traffic", or "traffic scope unknown" when never reported.
std::string_view scope(const VPNPayload& payload);

}  // namespace VPNWording

}  // namespace morrowlake
