#include "Platform/Linux/Net/KernelRoutes.hpp"

#include "Platform/Linux/Files/BoundedRead.hpp"
#include "Platform/Linux/Net/NetlinkSocket.hpp"

#include "Platform/Linux/Text/UTF8Text.hpp"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>

namespace morrowlake::platform::net {
namespace {

std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> result;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        if (i > start) result.push_back(line.substr(start, i - start));
    }
    return result;
}

template <typename T>
std::optional<T> hex(std::string_view text) {
    T value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The kernel prints the in-memory word, so its bytes in memory are the address in network order.
std::vector<uint8_t> wordBytes(uint32_t word) {
    std::vector<uint8_t> bytes(4);
    std::memcpy(bytes.data(), &word, 4);
    return bytes;
}

int prefixLength(const std::vector<uint8_t>& mask) {
    int length = 0;
    bool ended = false;
    for (uint8_t byte : mask) {
        for (int bit = 7; bit >= 0; --bit) {
            bool set = (byte >> bit) & 1;
            if (set && ended) return -1;
            if (set) ++length;
            else ended = true;
        }
    }
    return length;
}

template <typename Visit>
void eachLine(std::string_view text, Visit visit) {
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        visit(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

}  // namespace

std::vector<KernelRoute> parseIPv4Routes(std::string_view text) {
    // Iface Destination Gateway Flags RefCnt Use Metric Mask MTU Window IRTT
    std::vector<KernelRoute> routes;
    eachLine(text, [&](std::string_view line) {
        auto parts = fields(line);
        if (parts.size() < 8) return;
        auto destination = hex<uint32_t>(parts[1]);
        auto flags = hex<unsigned>(parts[3]);
        uint32_t metric = 0;
        auto [end, error] = std::from_chars(parts[6].data(), parts[6].data() + parts[6].size(), metric);
        auto mask = hex<uint32_t>(parts[7]);
        if (!destination || !flags || !mask || error != std::errc() || end != parts[6].data() + parts[6].size()) return;
        KernelRoute route;
        route.interface = text::validUTF8(parts[0]);
        route.destination = wordBytes(*destination);
        route.prefixLength = prefixLength(wordBytes(*mask));
        route.flags = *flags;
        route.metric = metric;
        routes.push_back(std::move(route));
    });
    return routes;
}

std::vector<KernelRoute> parseIPv6Routes(std::string_view text) {
    // dest destlen src srclen nexthop metric refcnt use flags iface
    std::vector<KernelRoute> routes;
    eachLine(text, [&](std::string_view line) {
        auto parts = fields(line);
        if (parts.size() < 10 || parts[0].size() != 32) return;
        std::vector<uint8_t> destination;
        for (std::size_t i = 0; i < 32; i += 2) {
            auto byte = hex<unsigned>(parts[0].substr(i, 2));
            if (!byte) return;
            destination.push_back(static_cast<uint8_t>(*byte));
        }
        auto length = hex<unsigned>(parts[1]);
        auto metric = hex<uint32_t>(parts[5]);
        auto flags = hex<unsigned>(parts[8]);
        if (!length || *length > 128 || !metric || !flags) return;
        KernelRoute route;
        route.interface = text::validUTF8(parts[9]);
        route.destination = std::move(destination);
        route.prefixLength = static_cast<int>(*length);
        route.flags = *flags;
        route.metric = *metric;
        routes.push_back(std::move(route));
    });
    return routes;
}

std::optional<std::string> readRouteFile(const std::filesystem::path& path) {
    return files::readBounded(path, 1 << 20);
}

std::optional<std::string> routeInterface(const std::array<uint8_t, 4>& destination, int timeoutMilliseconds) {
    NetlinkSocket netlink(NETLINK_ROUTE, timeoutMilliseconds);
    const int fd = netlink.fd();
    if (fd < 0) return std::nullopt;

    struct {
        nlmsghdr header;
        rtmsg message;
        char attributes[RTA_SPACE(4)];
    } request{};
    request.header.nlmsg_len = NLMSG_LENGTH(sizeof(rtmsg)) + RTA_SPACE(4);
    request.header.nlmsg_type = RTM_GETROUTE;
    request.header.nlmsg_flags = NLM_F_REQUEST;
    request.header.nlmsg_seq = 1;
    request.message.rtm_family = AF_INET;
    request.message.rtm_dst_len = 32;
    auto* attribute = reinterpret_cast<rtattr*>(request.attributes);
    attribute->rta_type = RTA_DST;
    attribute->rta_len = RTA_LENGTH(4);
    std::memcpy(RTA_DATA(attribute), destination.data(), 4);

    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (sendto(fd, &request, request.header.nlmsg_len, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0)
        return std::nullopt;

    alignas(nlmsghdr) char buffer[8192];
    for (int reads = 0; reads < 4; ++reads) {
        ssize_t received = recv(fd, buffer, sizeof buffer, 0);
        if (received <= 0) return std::nullopt;
        int left = static_cast<int>(received);
        for (auto* reply = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(reply, left); reply = NLMSG_NEXT(reply, left)) {
            if (reply->nlmsg_seq != 1) continue;
            if (reply->nlmsg_type == NLMSG_ERROR || reply->nlmsg_type == NLMSG_DONE) return std::nullopt;
            if (reply->nlmsg_type != RTM_NEWROUTE) continue;
            auto* route = static_cast<rtmsg*>(NLMSG_DATA(reply));
            int length = static_cast<int>(RTM_PAYLOAD(reply));
            for (auto* item = RTM_RTA(route); RTA_OK(item, length); item = RTA_NEXT(item, length)) {
                if (item->rta_type != RTA_OIF || RTA_PAYLOAD(item) < sizeof(int)) continue;
                int index = 0;
                std::memcpy(&index, RTA_DATA(item), sizeof index);
                char name[IF_NAMESIZE + 1] = {};
                if (if_indextoname(static_cast<unsigned>(index), name) == nullptr) return std::nullopt;
                return text::validUTF8(name);
            }
            return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace morrowlake::platform::net
