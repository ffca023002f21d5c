#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What /proc tells about one process. The root is injectable so tests read fixture trees.
// Plain Linux, nothing of ours.
namespace morrowlake::platform::proc {

class ProcReader {
public:
    static constexpr std::size_t maximumEnvironmentBytes = 256 * 1024;
    static constexpr std::size_t maximumSmallFileBytes = 64 * 1024;

    explicit ProcReader(std::filesystem::path root = "/proc");
    const std::filesystem::path& root() const { return root_; }

    // The target of <pid>/exe as valid UTF-8, without the " (deleted)" of a replaced binary.
    std::optional<std::string> executablePath(int32_t pid) const;
    // Field 4 of <pid>/stat.
    std::optional<int32_t> parentPID(int32_t pid) const;
    // When the process started, in seconds since 1970: field 22 of <pid>/stat (clock ticks
    // since boot) added to "btime" of <root>/stat.
    std::optional<double> startTime(int32_t pid) const;
    // Field 22 of <pid>/stat alone: clock ticks since boot.
    std::optional<uint64_t> startTicks(int32_t pid) const;
    // One variable of <pid>/environ (read at most maximumEnvironmentBytes); none when unset or
    // unreadable (another user's process).
    std::optional<std::string> environmentValue(int32_t pid, std::string_view name) const;
    // The cgroup path of each line of <pid>/cgroup, in file order.
    std::vector<std::string> cgroupPaths(int32_t pid) const;

private:
    std::filesystem::path entry(int32_t pid, const char* name) const;

    std::filesystem::path root_;
};

}  // namespace morrowlake::platform::proc
