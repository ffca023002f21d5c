#include "Core/Maintenance/SystemMaintenanceConditions.hpp"

#include "Support/TemporaryDirectory.hpp"

#include <gtest/gtest.h>

namespace morrowlake {
namespace {

// Fixture folders in place of /sys; no display and no reachable bus, as on a build machine.
TEST(SystemMaintenanceConditionsTest, ReadsHeatPowerAndProfileFromTheirFolders) {
    testing::TemporaryDirectory folder;
    testing::ScopedEnvironment display("DISPLAY", nullptr);
    testing::ScopedEnvironment bus("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    std::filesystem::create_directories(folder / "thermal" / "thermal_zone0");
    testing::writeFile(folder / "thermal" / "thermal_zone0" / "temp", "99000\n");
    testing::writeFile(folder / "thermal" / "thermal_zone0" / "trip_point_0_type", "hot\n");
    testing::writeFile(folder / "thermal" / "thermal_zone0" / "trip_point_0_temp", "95000\n");
    std::filesystem::create_directories(folder / "power" / "BAT0");
    testing::writeFile(folder / "power" / "BAT0" / "type", "Battery\n");
    testing::writeFile(folder / "power" / "BAT0" / "status", "Discharging\n");
    testing::writeFile(folder / "power" / "BAT0" / "capacity", "20\n");
    testing::writeFile(folder / "platform_profile", "low-power\n");

    auto conditions = std::make_shared<SystemMaintenanceConditions>(SystemMaintenanceConditions::Roots{
        folder / "power", folder / "thermal", folder / "platform_profile"});
    EXPECT_EQ(conditions->thermalState(), ThermalState::serious);
    EXPECT_TRUE(conditions->lowPowerMode());
    EXPECT_TRUE(conditions->power().onBattery);
    EXPECT_EQ(conditions->power().batteryPercent, 20);
    EXPECT_FALSE(MaintenanceScheduler::canRun(conditions)());

    testing::writeFile(folder / "thermal" / "thermal_zone0" / "temp", "50000\n");
    testing::writeFile(folder / "platform_profile", "balanced\n");
    testing::writeFile(folder / "power" / "BAT0" / "capacity", "80\n");
    EXPECT_EQ(conditions->thermalState(), ThermalState::nominal);
    EXPECT_FALSE(conditions->lowPowerMode());
    // Idle time cannot be read here, which counts as idle.
    if (!conditions->idleSeconds()) {
        EXPECT_TRUE(MaintenanceScheduler::canRun(conditions)());
    }
}

}  // namespace
}  // namespace morrowlake
