#include "Core/Maintenance/SystemMaintenanceConditions.hpp"

#include "Core/Encryption/SessionLockState.hpp"
#include "Platform/Linux/Logind/LogindIdleHint.hpp"
#include "Platform/Linux/PowerProfiles/PowerProfiles.hpp"
#include "Platform/Linux/Thermal/ThermalZones.hpp"
#include "Platform/Linux/X11/ScreenSaverIdle.hpp"

#include <chrono>

namespace morrowlake {

SystemMaintenanceConditions::SystemMaintenanceConditions() : SystemMaintenanceConditions(Roots{}) {}

SystemMaintenanceConditions::SystemMaintenanceConditions(Roots roots)
    : roots_(std::move(roots)),
      power_(roots_.powerSupply),
      screenSaver_(std::make_unique<platform::x11::ScreenSaverIdle>()) {}

SystemMaintenanceConditions::~SystemMaintenanceConditions() = default;

std::optional<double> SystemMaintenanceConditions::idleSeconds() const {
    if (auto seconds = screenSaver_->idleSeconds()) return seconds;
    auto hint = platform::logind::idleHint();
    if (!hint) return std::nullopt;
    if (!hint->idle) return 0.0;
    auto now = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
                   .count();
    double seconds = (double(now) - double(hint->sinceMicroseconds)) / 1e6;
    return seconds > 0 ? seconds : 0.0;
}

bool SystemMaintenanceConditions::screenLocked() const { return SessionLockState::isScreenLocked(); }

PowerState SystemMaintenanceConditions::power() const { return power_.current(); }

ThermalState SystemMaintenanceConditions::thermalState() const {
    switch (platform::thermal::currentLevel(roots_.thermal)) {
        case platform::thermal::ThermalLevel::nominal: return ThermalState::nominal;
        case platform::thermal::ThermalLevel::fair: return ThermalState::fair;
        case platform::thermal::ThermalLevel::serious: return ThermalState::serious;
        case platform::thermal::ThermalLevel::critical: return ThermalState::critical;
    }
    return ThermalState::nominal;
}

bool SystemMaintenanceConditions::lowPowerMode() const {
    return platform::powerprofiles::lowPowerMode(roots_.platformProfile);
}

}  // namespace morrowlake
