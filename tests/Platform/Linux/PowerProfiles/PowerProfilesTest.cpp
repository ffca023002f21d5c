#include "Platform/Linux/PowerProfiles/PowerProfiles.hpp"

#include "Support/TemporaryDirectory.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <systemd/sd-bus.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <optional>
#include <string>

namespace morrowlake {
namespace {

using platform::powerprofiles::isLowPower;

TEST(PowerProfilesTest, DaemonProfileWinsOverFirmware) {
    struct Case {
        std::optional<std::string> daemon;
        std::optional<std::string> firmware;
        bool expected;
    } cases[] = {
        {"power-saver", std::nullopt, true},   {"balanced", "low-power", false},
        {"performance", std::nullopt, false},  {std::nullopt, "low-power", true},
        {std::nullopt, "balanced", false},     {std::nullopt, std::nullopt, false},
        {std::nullopt, "quiet", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isLowPower(c.daemon, c.firmware), c.expected)
            << c.daemon.value_or("(none)") << " / " << c.firmware.value_or("(none)");
}

TEST(PowerProfilesTest, ReadsThePlatformProfileFile) {
    testing::TemporaryDirectory folder;
    testing::writeFile(folder / "platform_profile", "low-power\n");
    EXPECT_EQ(platform::powerprofiles::platformProfile(folder / "platform_profile"), "low-power");
    EXPECT_EQ(platform::powerprofiles::platformProfile(folder / "absent"), std::nullopt);
}

}  // namespace
}  // namespace morrowlake

namespace morrowlake {
namespace {

// A stand-in for power-profiles-daemon: owns net.hadess.PowerProfiles on the given bus and
// serves ActiveProfile from a thread until destroyed.
class FakePowerProfilesDaemon {
public:
    FakePowerProfilesDaemon(const std::string& address, std::string profile) : profile_(std::move(profile)) {
        if (sd_bus_new(&bus_) < 0) return;
        sd_bus_set_address(bus_, address.c_str());
        sd_bus_set_bus_client(bus_, 1);
        if (sd_bus_start(bus_) < 0) return;
        static const sd_bus_vtable vtable[] = {
            SD_BUS_VTABLE_START(0),
            SD_BUS_PROPERTY("ActiveProfile", "s", &FakePowerProfilesDaemon::activeProfile, 0, 0),
            SD_BUS_VTABLE_END,
        };
        if (sd_bus_add_object_vtable(bus_, nullptr, "/net/hadess/PowerProfiles", "net.hadess.PowerProfiles", vtable,
                                     this) < 0)
            return;
        if (sd_bus_request_name(bus_, "net.hadess.PowerProfiles", 0) < 0) return;
        ready_ = true;
        thread_ = std::thread([this] {
            while (!stopping_) {
                int rc = sd_bus_process(bus_, nullptr);
                if (rc < 0) break;
                if (rc == 0) sd_bus_wait(bus_, 50'000);
            }
        });
    }
    ~FakePowerProfilesDaemon() {
        stopping_ = true;
        if (thread_.joinable()) thread_.join();
        if (bus_) sd_bus_flush_close_unref(bus_);
    }
    bool ready() const { return ready_; }

private:
    static int activeProfile(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* self,
                             sd_bus_error*) {
        return sd_bus_message_append(reply, "s", static_cast<FakePowerProfilesDaemon*>(self)->profile_.c_str());
    }

    std::string profile_;
    sd_bus* bus_ = nullptr;
    bool ready_ = false;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

std::string commandOutput(const char* command) {
    std::string text;
    if (FILE* pipe = ::popen(command, "r")) {
        char buffer[256];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
        ::pclose(pipe);
    }
    return text;
}

// A private bus set as the system bus, with the fake daemon on it.
TEST(PowerProfilesTest, AsksThePowerProfilesDaemonOnTheSystemBus) {
    std::string started = commandOutput("dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null");
    size_t newline = started.find('\n');
    if (newline == std::string::npos) GTEST_SKIP() << "no private bus: " << started;
    std::string address = started.substr(0, newline);
    pid_t busPid = static_cast<pid_t>(std::atol(started.c_str() + newline + 1));
    if (busPid <= 0) GTEST_SKIP() << "no private bus";
    testing::ScopedEnvironment bus("DBUS_SYSTEM_BUS_ADDRESS", address.c_str());
    {
        EXPECT_EQ(platform::powerprofiles::activeProfile(), std::nullopt) << "nobody serves the name yet";
        FakePowerProfilesDaemon daemon(address, "power-saver");
        ASSERT_TRUE(daemon.ready());
        EXPECT_EQ(platform::powerprofiles::activeProfile(), "power-saver");
        testing::TemporaryDirectory folder;
        testing::writeFile(folder / "platform_profile", "balanced\n");
        EXPECT_TRUE(platform::powerprofiles::lowPowerMode(folder / "platform_profile"));
    }
    ::kill(busPid, SIGTERM);
}

}  // namespace
}  // namespace morrowlake
