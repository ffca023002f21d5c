#include "Collectors/VPN/RouteSummary.hpp"

namespace morrowlake {

RouteSummary::RouteSummary(std::optional<std::string> defaultInterface, std::optional<std::string> lowerHalfInterface,
                           std::optional<std::string> upperHalfInterface)
    : defaultInterface(std::move(defaultInterface)), lowerHalfInterface(std::move(lowerHalfInterface)),
      upperHalfInterface(std::move(upperHalfInterface)) {}

bool RouteSummary::carriesAllTraffic(const std::string& interface) const {
    if (lowerHalfInterface && upperHalfInterface)
        return *lowerHalfInterface == interface && *upperHalfInterface == interface;
    return defaultInterface && *defaultInterface == interface;
}

}  // namespace morrowlake
