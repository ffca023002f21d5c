#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The radio kill switches of /sys/class/rfkill. Plain Linux, nothing of ours.
namespace morrowlake::platform::rfkill {

inline constexpr const char* defaultRoot = "/sys/class/rfkill";

struct Switch {
    std::string name;     // "rfkill0"
    std::string type;     // "wlan", "bluetooth", "wwan", …
    bool soft = false;    // blocked by software (airplane mode, a toggle)
    bool hard = false;    // blocked by a hardware switch

    bool blocked() const { return soft || hard; }
    bool operator==(const Switch&) const = default;
};

// Every switch under `root`, sorted by name; empty when the folder is missing.
std::vector<Switch> switches(const std::filesystem::path& root = defaultRoot);

// Whether the Wi-Fi radio is off: true when a "wlan" switch is blocked, false when there are
// such switches and none is, none when there is none.
std::optional<bool> wlanBlocked(const std::filesystem::path& root = defaultRoot);

}  // namespace morrowlake::platform::rfkill
