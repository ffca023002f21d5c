#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <asio/awaitable.hpp>

#include "Collectors/Apps/DeviceApp.hpp"
#include "Collectors/Power/PowerAssertion.hpp"

namespace morrowlake {

class CLIEntry;
class Database;
class LiveProviders;
struct VPNPayload;

// `debug power` and `debug vpn`: the day's recorded stretches, or (`--follow`) what keeps the
// screen on or this computer awake, and the tunnels up, as the collectors' providers see it now.
class PowerCommands {
public:
    static constexpr std::chrono::seconds followInterval{2};
    static constexpr const char* watchingPowerLine =
        "Watching what keeps the screen on or this computer awake. Ctrl-C to stop.";
    static constexpr const char* watchingVPNLine = "Watching VPN tunnels. Ctrl-C to stop.";
    static constexpr const char* noAssertionsLine = "assertions: none that keep the screen on or this computer awake";
    static constexpr const char* noTunnelLine = "no VPN tunnel up";

    explicit PowerCommands(const CLIEntry& entry);

    // One line per recorded stretch of the day, oldest first; a read failure is thrown.
    void recordedPower(const std::shared_ptr<Database>& database, const std::string& dayKey) const;
    void recordedVPN(const std::shared_ptr<Database>& database, const std::string& dayKey) const;
    // Print a stamped block whenever the answer changes; return only when the loop fails.
    void followPower(std::chrono::seconds interval) const;
    void followVPN(std::chrono::seconds interval) const;

    // The block of the power live mode; `now` in whole Unix seconds.
    static std::string describe(const std::optional<DeviceApp>& frontmost, const std::vector<PowerAssertion>& assertions,
                                int64_t now);
    // The tunnels' block of the VPN live mode.
    static std::string describe(const std::vector<VPNPayload>& tunnels);
    // The block without its held times, so that a lock held longer prints nothing new.
    static std::string comparisonKey(const std::string& block);

    // The tables' rows: live with "--follow" (no database), else the recorded day of "--date".
    static int dispatchPower(CLIEntry& entry);
    static int dispatchVPN(CLIEntry& entry);

private:
    // The live loop of both views: a block whenever its comparison key changes.
    void follow(LiveProviders& live, std::chrono::seconds interval,
                std::function<asio::awaitable<std::string>()> read) const;

    // One line on standard output, its outside texts made harmless to a terminal.
    void show(std::string_view line) const;

    const CLIEntry& entry_;
};

}  // namespace morrowlake
