#include "Platform/Linux/NetworkManager/NetworkManagerClient.hpp"

#include "Platform/Linux/Text/UTF8Text.hpp"

#include <systemd/sd-bus.h>

#include <algorithm>
#include <set>

namespace morrowlake::platform::networkmanager {
namespace {

constexpr const char* service = "org.freedesktop.NetworkManager";
constexpr const char* managerPath = "/org/freedesktop/NetworkManager";
constexpr const char* managerInterface = "org.freedesktop.NetworkManager";
constexpr const char* activeInterface = "org.freedesktop.NetworkManager.Connection.Active";
constexpr const char* deviceInterface = "org.freedesktop.NetworkManager.Device";
constexpr const char* wirelessInterface = "org.freedesktop.NetworkManager.Device.Wireless";
constexpr const char* accessPointInterface = "org.freedesktop.NetworkManager.AccessPoint";
constexpr uint64_t callTimeoutMicroseconds = 2'000'000;
constexpr uint32_t wifiDeviceType = 2;

// One system-bus connection; empty when there is no bus or NetworkManager is not on it.
class Bus {
public:
    Bus() {
        if (sd_bus_open_system(&bus_) < 0) {
            bus_ = nullptr;
            failure_ = "The system bus is not available.";
            return;
        }
        sd_bus_set_method_call_timeout(bus_, callTimeoutMicroseconds);
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* reply = nullptr;
        int owned = 0;
        // Asking the bus first keeps a stopped NetworkManager from being started by our calls.
        int rc = sd_bus_call_method(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                    "NameHasOwner", &error, &reply, "s", service);
        if (rc >= 0) rc = sd_bus_message_read(reply, "b", &owned);
        sd_bus_message_unref(reply);
        sd_bus_error_free(&error);
        if (rc < 0) failure_ = "The system bus did not answer.";
        else if (!owned) failure_ = "NetworkManager is not running.";
    }
    ~Bus() {
        if (bus_) sd_bus_flush_close_unref(bus_);
    }
    Bus(const Bus&) = delete;
    Bus& operator=(const Bus&) = delete;

    const std::optional<std::string>& failure() const { return failure_; }

    std::optional<std::string> string(const std::string& path, const char* interface, const char* name) {
        char* value = nullptr;
        sd_bus_error error = SD_BUS_ERROR_NULL;
        int rc = sd_bus_get_property_string(bus_, service, path.c_str(), interface, name, &error, &value);
        sd_bus_error_free(&error);
        if (rc < 0 || value == nullptr) {
            free(value);
            return std::nullopt;
        }
        std::string result = text::validUTF8(value);
        free(value);
        return result;
    }

    template <typename T>
    std::optional<T> trivial(const std::string& path, const char* interface, const char* name, char type) {
        T value{};
        sd_bus_error error = SD_BUS_ERROR_NULL;
        int rc = sd_bus_get_property_trivial(bus_, service, path.c_str(), interface, name, &error, type, &value);
        sd_bus_error_free(&error);
        if (rc < 0) return std::nullopt;
        return value;
    }

    std::optional<std::string> path(const std::string& object, const char* interface, const char* name) {
        return withProperty(object, interface, name, "o", [](sd_bus_message* reply) -> std::optional<std::string> {
            const char* item = nullptr;
            if (sd_bus_message_read(reply, "o", &item) < 0 || item == nullptr) return std::nullopt;
            return std::string(item);
        });
    }

    std::optional<std::vector<std::string>> paths(const std::string& path, const char* interface, const char* name) {
        return withProperty(path, interface, name, "ao", [](sd_bus_message* reply) -> std::optional<std::vector<std::string>> {
            if (sd_bus_message_enter_container(reply, 'a', "o") < 0) return std::nullopt;
            std::vector<std::string> result;
            const char* item = nullptr;
            while (sd_bus_message_read(reply, "o", &item) > 0) result.emplace_back(item);
            return result;
        });
    }

    std::optional<std::string> bytes(const std::string& path, const char* interface, const char* name) {
        return withProperty(path, interface, name, "ay", [](sd_bus_message* reply) -> std::optional<std::string> {
            const void* data = nullptr;
            size_t size = 0;
            if (sd_bus_message_read_array(reply, 'y', &data, &size) < 0) return std::nullopt;
            return std::string(static_cast<const char*>(data), size);
        });
    }

    // The "address" members of an IP config's AddressData (aa{sv}).
    std::vector<std::string> addresses(const std::string& configPath, const char* interface) {
        if (configPath.empty() || configPath == "/") return {};
        auto found = withProperty(configPath, interface, "AddressData", "aa{sv}",
                                  [](sd_bus_message* reply) -> std::optional<std::vector<std::string>> {
            std::vector<std::string> result;
            if (sd_bus_message_enter_container(reply, 'a', "a{sv}") < 0) return std::nullopt;
            while (sd_bus_message_enter_container(reply, 'a', "{sv}") > 0) {
                while (sd_bus_message_enter_container(reply, 'e', "sv") > 0) {
                    const char* key = nullptr;
                    if (sd_bus_message_read(reply, "s", &key) < 0) return std::nullopt;
                    const char* contents = nullptr;
                    if (std::string_view(key) == "address" && sd_bus_message_peek_type(reply, nullptr, &contents) > 0 &&
                        contents != nullptr && std::string_view(contents) == "s") {
                        const char* address = nullptr;
                        if (sd_bus_message_read(reply, "v", "s", &address) < 0) return std::nullopt;
                        result.emplace_back(address);
                    } else if (sd_bus_message_skip(reply, "v") < 0) {
                        return std::nullopt;
                    }
                    sd_bus_message_exit_container(reply);
                }
                sd_bus_message_exit_container(reply);
            }
            return result;
        });
        return found ? *found : std::vector<std::string>{};
    }

private:
    template <typename Read>
    auto withProperty(const std::string& path, const char* interface, const char* name, const char* type, Read read)
        -> decltype(read(nullptr)) {
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* reply = nullptr;
        int rc = sd_bus_get_property(bus_, service, path.c_str(), interface, name, &error, &reply, type);
        sd_bus_error_free(&error);
        if (rc < 0) {
            sd_bus_message_unref(reply);
            return std::nullopt;
        }
        auto result = read(reply);
        sd_bus_message_unref(reply);
        return result;
    }

    sd_bus* bus_ = nullptr;
    std::optional<std::string> failure_;
};

bool isTunnelType(std::string_view type) {
    static const std::set<std::string_view> types{"vpn", "wireguard", "tun", "ip-tunnel", "wireguard-vpn"};
    return types.count(type) != 0;
}

}  // namespace

TunnelConnections activeTunnelConnections() {
    TunnelConnections result;
    Bus bus;
    if (bus.failure()) {
        result.failure = bus.failure();
        return result;
    }
    auto active = bus.paths(managerPath, managerInterface, "ActiveConnections");
    if (!active) {
        result.failure = "NetworkManager did not list its active connections.";
        return result;
    }
    for (const std::string& path : *active) {
        auto type = bus.string(path, activeInterface, "Type");
        auto isVPN = bus.trivial<int>(path, activeInterface, "Vpn", 'b');
        if (!type || !(isTunnelType(*type) || (isVPN && *isVPN))) continue;
        ActiveConnection connection;
        connection.type = *type;
        connection.id = bus.string(path, activeInterface, "Id").value_or("");
        for (const std::string& device : bus.paths(path, activeInterface, "Devices").value_or(std::vector<std::string>{})) {
            auto name = bus.string(device, deviceInterface, "IpInterface");
            if (!name || name->empty()) name = bus.string(device, deviceInterface, "Interface");
            if (name && !name->empty()) connection.interfaces.push_back(*name);
        }
        if (auto config = bus.path(path, activeInterface, "Ip4Config"))
            for (auto& address : bus.addresses(*config, "org.freedesktop.NetworkManager.IP4Config"))
                connection.addresses.push_back(std::move(address));
        if (auto config = bus.path(path, activeInterface, "Ip6Config"))
            for (auto& address : bus.addresses(*config, "org.freedesktop.NetworkManager.IP6Config"))
                connection.addresses.push_back(std::move(address));
        result.connections.push_back(std::move(connection));
    }
    return result;
}

WiFiState wifiState() {
    WiFiState result;
    Bus bus;
    if (bus.failure()) {
        result.failure = bus.failure();
        return result;
    }
    auto enabled = bus.trivial<int>(managerPath, managerInterface, "WirelessEnabled", 'b');
    auto devices = bus.paths(managerPath, managerInterface, "Devices");
    if (!enabled || !devices) {
        result.failure = "NetworkManager did not answer.";
        return result;
    }
    result.wirelessEnabled = *enabled != 0;
    for (const std::string& device : *devices) {
        if (bus.trivial<uint32_t>(device, deviceInterface, "DeviceType", 'u') != wifiDeviceType) continue;
        result.hasWiFiDevice = true;
        auto accessPoint = bus.path(device, wirelessInterface, "ActiveAccessPoint");
        if (!accessPoint || *accessPoint == "/") continue;
        if (auto bytes = bus.bytes(*accessPoint, accessPointInterface, "Ssid")) {
            if (auto name = ssidText(*bytes)) {
                result.ssid = std::move(name);
                break;
            }
        }
    }
    return result;
}

std::optional<std::string> ssidText(std::string_view bytes) {
    while (!bytes.empty() && bytes.back() == '\0') bytes.remove_suffix(1);
    if (bytes.empty()) return std::nullopt;
    return text::validUTF8(bytes);
}

}  // namespace morrowlake::platform::networkmanager
