#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morrowlake {

// Restart mode: the application starts the tool with "--relaunch-after", its process
// identifier and the path of its executable, then quits. The tool waits for that process to
// end and starts the program again with "--open-main", in a session of its own, with the tool's
// environment (so MORROWLAKE_HOME, MORROWLAKE_E2E and MORROWLAKE_ALLOW_TEMP_ROOTS arrive as
// set, empty ones too) and the tool's streams.
class RestartMode {
public:
    static constexpr std::chrono::milliseconds defaultLimit{15000};
    static constexpr const char* applicationName = "morrowlake";
    static constexpr const char* openMainArgument = "--open-main";

    explicit RestartMode(std::ostream& err, std::chrono::milliseconds limit = defaultLimit);

    // `words`: the command line after "--relaunch-after". Status 2 for anything but an
    // identifier of at least 2 and an absolute path to an executable file named "morrowlake";
    // 3 when the process is still running at the limit; 0 once the program started, else 1
    // with the reason on standard error.
    int run(const std::vector<std::string>& words) const;

    // True when the process ended (or never existed) within the limit. The process descriptor
    // is opened before the existence test, so an exit between the two is still seen; a
    // process this user may not signal is waited for all the same.
    bool waitForExit(pid_t pid) const;

    // An optional sign and decimal digits, within 32 bits.
    static std::optional<int32_t> processIdentifier(std::string_view word);
    static bool isApplication(const std::filesystem::path& path);

private:
    std::ostream& err_;
    std::chrono::milliseconds limit_;
};

}  // namespace morrowlake
