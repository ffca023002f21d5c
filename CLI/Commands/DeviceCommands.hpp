#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "Core/Foundation/Clock.hpp"

namespace morrowlake {

class CLIEntry;
class Database;
struct DeviceUsageReading;

// `debug devices`: the day's recorded microphone and camera uses, or (`--follow`) what uses
// them now, as the device collector's provider sees it. Also the stamping of live blocks that
// `debug power` and `debug vpn` share.
class DeviceCommands {
public:
    static constexpr std::chrono::seconds followInterval{1};
    static constexpr const char* watchingLine = "Watching microphone and camera use. Ctrl-C to stop.";

    explicit DeviceCommands(const CLIEntry& entry);

    // One line per recorded use of the day, oldest first; a read failure is thrown.
    void recorded(const std::shared_ptr<Database>& database, const std::string& dayKey) const;
    // Prints a stamped block whenever the answer changes; returns only when the loop fails.
    void follow(std::chrono::seconds interval) const;

    // The "microphone:" and "camera:" lines of one live block.
    static std::string describe(const DeviceUsageReading& reading);

    // The local time of `instant` in the current locale's medium time style ("15:04:05").
    static std::string stamp(Instant instant);
    // The stamp, two spaces and the block, continuation lines indented under its first line.
    static std::string stamped(const std::string& block, const std::string& stamp);

    // The table's row: live with "--follow" (no database), else the recorded day of "--date".
    static int dispatch(CLIEntry& entry);

private:
    // One line on standard output, its outside texts made harmless to a terminal.
    void show(std::string_view line) const;

    const CLIEntry& entry_;
};

}  // namespace morrowlake
