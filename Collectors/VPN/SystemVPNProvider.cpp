#include "Collectors/VPN/SystemVPNProvider.hpp"

#include "Collectors/VPN/RouteTable.hpp"

#include <arpa/inet.h>
#include <net/if.h>
#include <sys/socket.h>

#include <algorithm>

namespace morrowlake {
namespace {

namespace net = platform::net;
namespace nm = platform::networkmanager;

constexpr int deviceTypeNone = 65534;  // ARPHRD_NONE
constexpr int deviceTypePPP = 512;     // ARPHRD_PPP

std::optional<std::string> addressText(const net::InterfaceAddress& entry) {
    char text[INET6_ADDRSTRLEN] = {};
    if (entry.family == AF_INET && entry.address.size() == 4 && inet_ntop(AF_INET, entry.address.data(), text, sizeof text))
        return std::string(text);
    if (entry.family == AF_INET6 && entry.address.size() == 16 &&
        inet_ntop(AF_INET6, entry.address.data(), text, sizeof text))
        return std::string(text);
    return std::nullopt;
}

}  // namespace

SystemVPNProvider::Sources SystemVPNProvider::Sources::system() {
    Sources sources;
    sources.addresses = [] { return net::interfaceAddresses(); };
    sources.deviceType = [](const std::string& name) { return net::deviceType(name); };
    sources.connections = [] { return nm::activeTunnelConnections(); };
    sources.routes = [] { return RouteTable::summary(); };
    return sources;
}

SystemVPNProvider::SystemVPNProvider(ActorContext context, Sources sources)
    : Actor(std::move(context)), sources_(std::move(sources)) {}

asio::awaitable<std::vector<VPNPayload>> SystemVPNProvider::tunnels() {
    auto read = [this] { return readTunnels(); };
    co_return co_await blocking(std::move(read));
}

std::vector<VPNPayload> SystemVPNProvider::readTunnels() const {
    auto entries = sources_.addresses ? sources_.addresses() : std::vector<net::InterfaceAddress>{};
    auto tunnelNames = VPNDetection::tunnelInterfaces(interfaces(entries, sources_.deviceType));
    // Without a tunnel neither NetworkManager nor the routing tables are read.
    if (tunnelNames.empty()) return {};
    std::set<std::string> wanted(tunnelNames.begin(), tunnelNames.end());
    std::map<std::string, std::string> names;
    if (sources_.connections) names = serviceNames(sources_.connections().connections, wanted, entries);
    std::optional<RouteSummary> routes = sources_.routes ? sources_.routes() : std::nullopt;
    return VPNDetection::tunnels(tunnelNames, names, routes);
}

std::vector<VPNDetection::Interface> SystemVPNProvider::interfaces() const {
    return interfaces(sources_.addresses ? sources_.addresses() : std::vector<net::InterfaceAddress>{},
                      sources_.deviceType);
}

std::map<std::string, std::string> SystemVPNProvider::serviceNames(const std::set<std::string>& tunnels) const {
    if (!sources_.connections) return {};
    auto entries = sources_.addresses ? sources_.addresses() : std::vector<net::InterfaceAddress>{};
    return serviceNames(sources_.connections().connections, tunnels, entries);
}

std::vector<VPNDetection::Interface> SystemVPNProvider::interfaces(
    const std::vector<net::InterfaceAddress>& entries,
    const std::function<std::optional<int>(const std::string&)>& deviceType) {
    std::vector<VPNDetection::Interface> records;
    for (const auto& entry : entries) {
        auto found = std::find_if(records.begin(), records.end(),
                                  [&](const VPNDetection::Interface& record) { return record.name == entry.name; });
        if (found == records.end()) {
            VPNDetection::Interface record;
            record.name = entry.name;
            record.isUp = (entry.flags & IFF_UP) && (entry.flags & IFF_RUNNING);
            if (deviceType) {
                auto type = deviceType(entry.name);
                record.isTunnelDevice = (type == deviceTypeNone && !entry.name.starts_with("ww")) || type == deviceTypePPP;
            }
            records.push_back(std::move(record));
            found = records.end() - 1;
        }
        if (entry.family == AF_INET && entry.address.size() == 4) found->hasIPv4 = true;
        if (entry.family == AF_INET6 && entry.address.size() == 16) {
            bool linkLocal = entry.address[0] == 0xFE && (entry.address[1] & 0xC0) == 0x80;
            if (!linkLocal) found->hasRoutableIPv6 = true;
        }
    }
    return records;
}

std::map<std::string, std::string> SystemVPNProvider::serviceNames(
    const std::vector<nm::ActiveConnection>& connections, const std::set<std::string>& tunnels,
    const std::vector<net::InterfaceAddress>& entries) {
    std::map<std::string, std::string> names;
    auto name = [&](const std::string& interface, const nm::ActiveConnection& connection) {
        if (!tunnels.count(interface) || names.count(interface)) return;
        if (!connection.id.empty()) names.emplace(interface, connection.id);
    };
    for (const auto& connection : connections) {
        for (const auto& interface : connection.interfaces) name(interface, connection);
        for (const auto& entry : entries) {
            auto text = addressText(entry);
            if (text && std::find(connection.addresses.begin(), connection.addresses.end(), *text) !=
                            connection.addresses.end())
                name(entry.name, connection);
        }
    }
    return names;
}

}  // namespace morrowlake
