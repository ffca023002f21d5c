#pragma once

#include <filesystem>
#include <optional>
#include <string>

// Whether the machine is held in a power-saving profile: power-profiles-daemon over the
// system bus, else the firmware's ACPI platform profile. Plain Linux, nothing of ours.
namespace morrowlake::platform::powerprofiles {

inline constexpr const char* defaultPlatformProfile = "/sys/firmware/acpi/platform_profile";

// power-profiles-daemon's ActiveProfile ("power-saver", "balanced", "performance"), asked of
// net.hadess.PowerProfiles and then of its newer name org.freedesktop.UPower.PowerProfiles;
// none when neither answers. Blocking (2 s timeout each).
std::optional<std::string> activeProfile();
// The first line of the platform-profile file ("low-power", "balanced", …); none when absent.
std::optional<std::string> platformProfile(const std::filesystem::path& file = defaultPlatformProfile);

// "power-saver" from the daemon; without the daemon, "low-power" from the firmware.
bool isLowPower(const std::optional<std::string>& daemonProfile, const std::optional<std::string>& firmwareProfile);
// Both read now.
bool lowPowerMode(const std::filesystem::path& file = defaultPlatformProfile);

}  // namespace morrowlake::platform::powerprofiles
