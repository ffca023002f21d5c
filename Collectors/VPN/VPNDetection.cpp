#include "Collectors/VPN/VPNDetection.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>

namespace morrowlake {
namespace {

// Digits and every other character Unicode classes as a number.
bool allNumeric(std::string_view text) {
    if (text.empty()) return false;
    int32_t i = 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    auto length = static_cast<int32_t>(text.size());
    while (i < length) {
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (c < 0 || (U_GET_GC_MASK(c) & U_GC_N_MASK) == 0) return false;
    }
    return true;
}

}  // namespace

bool VPNDetection::hasTunnelName(std::string_view name) {
    for (std::string_view prefix : tunnelPrefixes)
        if (name.starts_with(prefix) && allNumeric(name.substr(prefix.size()))) return true;
    return false;
}

std::vector<std::string> VPNDetection::tunnelInterfaces(const std::vector<Interface>& interfaces) {
    std::vector<std::string> names;
    for (const auto& item : interfaces)
        if (item.isUp && (item.hasIPv4 || item.hasRoutableIPv6) && (hasTunnelName(item.name) || item.isTunnelDevice))
            names.push_back(item.name);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

std::vector<VPNPayload> VPNDetection::tunnels(std::vector<std::string> interfaces,
                                              const std::map<std::string, std::string>& names,
                                              const std::optional<RouteSummary>& routes) {
    std::sort(interfaces.begin(), interfaces.end());
    std::vector<VPNPayload> payloads;
    for (const auto& interface : interfaces) {
        auto found = names.find(interface);
        std::optional<std::string> name;
        if (found != names.end()) name = found->second;
        std::optional<bool> allTraffic;
        if (routes) allTraffic = routes->carriesAllTraffic(interface);
        VPNPayload payload(name, allTraffic);
        if (std::find(payloads.begin(), payloads.end(), payload) == payloads.end()) payloads.push_back(std::move(payload));
    }
    return payloads;
}

}  // namespace morrowlake
