#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The Wi-Fi interfaces the kernel knows: those of /sys/class/net with a "phy80211" link or a
// "wireless" folder. Plain Linux, nothing of ours.
namespace morrowlake::platform::net {

// Sorted names; empty when the folder is missing.
std::vector<std::string> wirelessInterfaces(const std::filesystem::path& root = "/sys/class/net");

}  // namespace morrowlake::platform::net
