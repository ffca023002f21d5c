#pragma once

#include <optional>
#include <string>

namespace morrowlake {

// What the routing table says about default routing: the default route's interface and the
// interfaces of the two half-default routes full-tunnel clients install over it.
struct RouteSummary {
    std::optional<std::string> defaultInterface;
    std::optional<std::string> lowerHalfInterface;  // 0.0.0.0/1
    std::optional<std::string> upperHalfInterface;  // 128.0.0.0/1

    RouteSummary() = default;
    RouteSummary(std::optional<std::string> defaultInterface, std::optional<std::string> lowerHalfInterface,
                 std::optional<std::string> upperHalfInterface);

    // Both halves known: true when both are on `interface`; otherwise the default route decides.
    bool carriesAllTraffic(const std::string& interface) const;
    bool isEmpty() const { return !defaultInterface && !lowerHalfInterface && !upperHalfInterface; }

    bool operator==(const RouteSummary&) const = default;
};

}  // namespace morrowlake
