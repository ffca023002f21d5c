#include "Platform/Linux/Net/InterfaceAddresses.hpp"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <charconv>
#include <cstring>
#include <fstream>

namespace morrowlake::platform::net {

std::vector<InterfaceAddress> interfaceAddresses() {
    std::vector<InterfaceAddress> result;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return result;
    for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_name == nullptr) continue;
        InterfaceAddress item;
        item.name = entry->ifa_name;
        item.flags = entry->ifa_flags;
        if (entry->ifa_addr != nullptr) {
            item.family = entry->ifa_addr->sa_family;
            if (*item.family == AF_INET) {
                const auto* in = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
                const auto* bytes = reinterpret_cast<const uint8_t*>(&in->sin_addr);
                item.address.assign(bytes, bytes + 4);
            } else if (*item.family == AF_INET6) {
                const auto* in6 = reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr);
                const auto* bytes = reinterpret_cast<const uint8_t*>(&in6->sin6_addr);
                item.address.assign(bytes, bytes + 16);
            }
        }
        result.push_back(std::move(item));
    }
    freeifaddrs(list);
    return result;
}

std::optional<int> deviceType(const std::string& name, const std::filesystem::path& root) {
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return std::nullopt;
    std::ifstream file(root / name / "type");
    std::string text;
    if (!std::getline(file, text)) return std::nullopt;
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.pop_back();
    int type = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), type);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return type;
}

}  // namespace morrowlake::platform::net
