#include "Platform/Linux/Net/Nl80211.hpp"

#include "Platform/Linux/Net/NetlinkSocket.hpp"

#include "Platform/Linux/Text/UTF8Text.hpp"

#include <linux/genetlink.h>
#include <linux/netlink.h>
#include <linux/nl80211.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string_view>

namespace morrowlake::platform::net {
namespace {

constexpr std::string_view familyName = "nl80211";
constexpr std::size_t headerSize = NLMSG_HDRLEN;
constexpr std::size_t genericHeaderSize = GENL_HDRLEN;
constexpr std::size_t attributeHeaderSize = NLA_HDRLEN;

std::size_t aligned(std::size_t length) { return (length + 3) & ~std::size_t{3}; }

template <typename T>
T load(std::span<const uint8_t> bytes) {
    T value{};
    std::memcpy(&value, bytes.data(), sizeof value);
    return value;
}

template <typename T>
void append(std::vector<uint8_t>& out, const T& value) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof value);
}

std::vector<uint8_t> genericMessage(uint16_t type, uint16_t flags, uint32_t sequence, uint8_t command,
                                    std::span<const uint8_t> attributes) {
    std::vector<uint8_t> out;
    nlmsghdr header{};
    header.nlmsg_len = static_cast<uint32_t>(headerSize + genericHeaderSize + attributes.size());
    header.nlmsg_type = type;
    header.nlmsg_flags = flags;
    header.nlmsg_seq = sequence;
    append(out, header);
    genlmsghdr generic{};
    generic.cmd = command;
    generic.version = 1;
    append(out, generic);
    out.insert(out.end(), attributes.begin(), attributes.end());
    return out;
}

// Calls `visit(type, payload)` for each attribute; false when a length does not fit.
template <typename Visit>
bool eachAttribute(std::span<const uint8_t> bytes, Visit visit) {
    while (bytes.size() >= attributeHeaderSize) {
        auto attribute = load<nlattr>(bytes);
        if (attribute.nla_len < attributeHeaderSize || attribute.nla_len > bytes.size()) return false;
        visit(static_cast<uint16_t>(attribute.nla_type & NLA_TYPE_MASK),
              bytes.subspan(attributeHeaderSize, attribute.nla_len - attributeHeaderSize));
        bytes = bytes.subspan(std::min(aligned(attribute.nla_len), bytes.size()));
    }
    return true;
}

// A string attribute up to its first NUL.
std::string_view cString(std::span<const uint8_t> payload) {
    std::string_view text(reinterpret_cast<const char*>(payload.data()), payload.size());
    return text.substr(0, text.find('\0'));
}

void readFamily(std::span<const uint8_t> attributes, Nl80211Reply& reply) {
    std::optional<uint16_t> id;
    std::optional<std::string_view> name;
    bool fits = eachAttribute(attributes, [&](uint16_t type, std::span<const uint8_t> payload) {
        if (type == CTRL_ATTR_FAMILY_ID && payload.size() >= sizeof(uint16_t)) id = load<uint16_t>(payload);
        if (type == CTRL_ATTR_FAMILY_NAME) name = cString(payload);
    });
    if (!fits) {
        reply.malformed = true;
        return;
    }
    if (id && *id != 0 && (!name || *name == familyName)) reply.family = id;
}

void readInterface(std::span<const uint8_t> attributes, Nl80211Reply& reply) {
    Nl80211Interface interface;
    bool fits = eachAttribute(attributes, [&](uint16_t type, std::span<const uint8_t> payload) {
        switch (type) {
        case NL80211_ATTR_IFINDEX:
            if (payload.size() >= sizeof(uint32_t)) interface.index = load<uint32_t>(payload);
            break;
        case NL80211_ATTR_IFNAME: interface.name = text::validUTF8(cString(payload)); break;
        case NL80211_ATTR_IFTYPE:
            if (payload.size() >= sizeof(uint32_t)) interface.type = load<uint32_t>(payload);
            break;
        case NL80211_ATTR_SSID:
            interface.ssid = std::string(reinterpret_cast<const char*>(payload.data()), payload.size());
            break;
        default: break;
        }
    });
    if (!fits) {
        reply.malformed = true;
        return;
    }
    reply.interfaces.push_back(std::move(interface));
}

}  // namespace

std::vector<uint8_t> nl80211FamilyRequest(uint32_t sequence) {
    std::vector<uint8_t> attributes;
    nlattr name{};
    name.nla_type = CTRL_ATTR_FAMILY_NAME;
    name.nla_len = static_cast<uint16_t>(attributeHeaderSize + familyName.size() + 1);
    append(attributes, name);
    attributes.insert(attributes.end(), familyName.begin(), familyName.end());
    attributes.resize(aligned(attributes.size() + 1), 0);
    return genericMessage(GENL_ID_CTRL, NLM_F_REQUEST, sequence, CTRL_CMD_GETFAMILY, attributes);
}

std::vector<uint8_t> nl80211InterfaceDumpRequest(uint16_t family, uint32_t sequence) {
    return genericMessage(family, NLM_F_REQUEST | NLM_F_DUMP, sequence, NL80211_CMD_GET_INTERFACE, {});
}

Nl80211Reply parseNl80211Reply(std::span<const uint8_t> datagram, uint32_t sequence, uint16_t family) {
    Nl80211Reply reply;
    while (datagram.size() >= headerSize) {
        auto header = load<nlmsghdr>(datagram);
        if (header.nlmsg_len < headerSize || header.nlmsg_len > datagram.size()) {
            reply.malformed = true;
            break;
        }
        auto payload = datagram.subspan(headerSize, header.nlmsg_len - headerSize);
        datagram = datagram.subspan(std::min(aligned(header.nlmsg_len), datagram.size()));
        if (header.nlmsg_seq != sequence) continue;

        if (header.nlmsg_type == NLMSG_ERROR || header.nlmsg_type == NLMSG_DONE) {
            // NLMSG_ERROR carries the errno (0 for an acknowledgement); a dump's NLMSG_DONE may too.
            if (payload.size() >= sizeof(int)) {
                int code = load<int>(payload);
                if (code < 0) reply.error = -code;
            } else if (header.nlmsg_type == NLMSG_ERROR) {
                reply.malformed = true;
            }
            reply.done = true;
            continue;
        }
        const bool control = header.nlmsg_type == GENL_ID_CTRL;
        const bool wireless = family != 0 && header.nlmsg_type == family;
        if (!control && !wireless) continue;
        if (payload.size() < genericHeaderSize) {
            reply.malformed = true;
            continue;
        }
        auto generic = load<genlmsghdr>(payload);
        auto attributes = payload.subspan(genericHeaderSize);
        if (control && generic.cmd == CTRL_CMD_NEWFAMILY) readFamily(attributes, reply);
        else if (wireless && generic.cmd == NL80211_CMD_NEW_INTERFACE) readInterface(attributes, reply);
    }
    return reply;
}

namespace {

using Deadline = std::chrono::steady_clock::time_point;

// Sends `request` and gathers the kernel's answers until `finished` says so. Messages from any
// sender other than the kernel are dropped.
template <typename Finished>
std::optional<std::string> exchange(int fd, const std::vector<uint8_t>& request, uint32_t sequence, uint16_t family,
                                    Deadline deadline, Nl80211Reply& gathered, Finished finished) {
    const std::string unreachable = "The kernel's Wi-Fi configuration could not be reached.";
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (sendto(fd, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0)
        return unreachable;

    std::vector<uint8_t> buffer(64 * 1024);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return "The kernel did not describe its Wi-Fi interfaces in time.";
        pollfd waiting{fd, POLLIN, 0};
        int ready = poll(&waiting, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return unreachable;
        if (ready == 0) continue;

        sockaddr_nl sender{};
        iovec vector{buffer.data(), buffer.size()};
        msghdr message{};
        message.msg_name = &sender;
        message.msg_namelen = sizeof sender;
        message.msg_iov = &vector;
        message.msg_iovlen = 1;
        ssize_t received = recvmsg(fd, &message, 0);
        if (received < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (received < 0) return unreachable;
        if (sender.nl_pid != 0) continue;
        if (message.msg_flags & MSG_TRUNC) return "The kernel's description of its Wi-Fi interfaces was malformed.";

        auto reply = parseNl80211Reply(std::span(buffer.data(), static_cast<std::size_t>(received)), sequence, family);
        if (reply.malformed) return "The kernel's description of its Wi-Fi interfaces was malformed.";
        if (reply.family) gathered.family = reply.family;
        for (auto& interface : reply.interfaces) gathered.interfaces.push_back(std::move(interface));
        if (reply.error) gathered.error = reply.error;
        gathered.done = gathered.done || reply.done;
        if (gathered.error || finished(gathered)) return std::nullopt;
    }
}

}  // namespace

Nl80211Interfaces nl80211Interfaces(int timeoutMilliseconds) {
    Nl80211Interfaces result;
    NetlinkSocket netlink(NETLINK_GENERIC, timeoutMilliseconds);
    const int fd = netlink.fd();
    if (fd < 0) {
        result.failure = "The kernel's Wi-Fi configuration could not be reached.";
        return result;
    }

    auto deadline = [&] { return std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds); };

    Nl80211Reply family;
    if (auto failure = exchange(fd, nl80211FamilyRequest(1), 1, 0, deadline(), family,
                                [](const Nl80211Reply& r) { return r.family.has_value() || r.done; })) {
        result.failure = failure;
        return result;
    }
    // ENOENT: no wireless driver has registered the family, so there is no Wi-Fi interface.
    if (family.error == ENOENT) return result;
    if (family.error || !family.family) {
        result.failure = "The kernel did not name its Wi-Fi configuration family.";
        return result;
    }

    Nl80211Reply dump;
    if (auto failure = exchange(fd, nl80211InterfaceDumpRequest(*family.family, 2), 2, *family.family, deadline(), dump,
                                [](const Nl80211Reply& r) { return r.done; })) {
        result.failure = failure;
        return result;
    }
    if (dump.error) {
        const char* description = strerrordesc_np(dump.error);
        result.failure = std::string("The kernel did not list its Wi-Fi interfaces: ") +
                         (description ? description : "error " + std::to_string(dump.error)) + ".";
        return result;
    }
    result.interfaces = std::move(dump.interfaces);
    return result;
}

}  // namespace morrowlake::platform::net
