#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the machine says about itself: names, system release, hardware model, processors,
// memory and free space. Plain Linux, nothing of ours; texts are made valid UTF-8.
namespace morrowlake::platform::host {

inline constexpr const char* defaultMachineInfo = "/etc/machine-info";
inline constexpr const char* defaultProductName = "/sys/class/dmi/id/product_name";
inline constexpr const char* defaultDeviceTreeModel = "/proc/device-tree/model";

// The os-release files in the order the standard has them read.
const std::vector<std::filesystem::path>& defaultOSReleaseFiles();

// The value of `key` in an environment-style file (os-release, machine-info): the last
// assignment wins; double quotes take backslash escapes, single quotes none; none when absent.
std::optional<std::string> assignmentValue(std::string_view text, std::string_view key);

// gethostname(2); none when it fails or is empty.
std::optional<std::string> hostName();
// PRETTY_HOSTNAME of /etc/machine-info; none when missing or empty.
std::optional<std::string> prettyHostName(const std::filesystem::path& machineInfo = defaultMachineInfo);
// PRETTY_NAME of the first os-release file that can be read; none without one.
std::optional<std::string> osPrettyName(const std::vector<std::filesystem::path>& files = defaultOSReleaseFiles());
// uname(2) release, such as "6.1.0-18-amd64".
std::optional<std::string> kernelRelease();
// The firmware's product name, else the device tree's model (up to its first zero byte);
// blanks trimmed, empty texts skipped.
std::optional<std::string> hardwareModel(const std::filesystem::path& productName = defaultProductName,
                                         const std::filesystem::path& deviceTreeModel = defaultDeviceTreeModel);
// sysconf: processors online, physical memory in bytes (0 when unknown).
int64_t onlineProcessors();
uint64_t physicalMemoryBytes();
// statvfs(3): bytes an unprivileged process may still write on the volume of `path`.
std::optional<int64_t> availableBytes(const std::filesystem::path& path);

}  // namespace morrowlake::platform::host
