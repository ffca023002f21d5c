#pragma once

#include "Core/Events/SystemPowerState.hpp"
#include "Core/Maintenance/MaintenanceScheduler.hpp"

#include <filesystem>
#include <memory>

namespace morrowlake::platform::x11 {
class ScreenSaverIdle;
}

namespace morrowlake {

// The machine's own readings: idle from the X11 screensaver extension, else logind's IdleHint;
// the lock from logind; power from /sys/class/power_supply; heat from /sys/class/thermal; Low
// Power Mode from power-profiles-daemon, else the platform profile. Roots are injectable so
// tests read fixture folders.
class SystemMaintenanceConditions final : public MaintenanceConditions {
public:
    struct Roots {
        std::filesystem::path powerSupply = "/sys/class/power_supply";
        std::filesystem::path thermal = "/sys/class/thermal";
        std::filesystem::path platformProfile = "/sys/firmware/acpi/platform_profile";
    };

    SystemMaintenanceConditions();
    explicit SystemMaintenanceConditions(Roots roots);
    ~SystemMaintenanceConditions() override;

    std::optional<double> idleSeconds() const override;
    bool screenLocked() const override;
    PowerState power() const override;
    ThermalState thermalState() const override;
    bool lowPowerMode() const override;

private:
    Roots roots_;
    SystemPowerState power_;
    std::unique_ptr<platform::x11::ScreenSaverIdle> screenSaver_;
};

}  // namespace morrowlake
