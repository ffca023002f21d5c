#include "Platform/Linux/Net/Nl80211.hpp"

#include "Platform/Linux/Net/WirelessInterfaces.hpp"
#include "Platform/Linux/NetworkManager/NetworkManagerClient.hpp"

#include <gtest/gtest.h>

#include <linux/genetlink.h>
#include <linux/netlink.h>
#include <linux/nl80211.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <string>

using namespace morrowlake::platform::net;
using namespace std::string_literals;

namespace {

using Bytes = std::vector<uint8_t>;

// Hand-built netlink messages, in host byte order as the kernel sends them.
template <typename T>
void put(Bytes& out, T value) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof value);
}

Bytes attribute(uint16_t type, const std::string& payload) {
    Bytes out;
    put<uint16_t>(out, static_cast<uint16_t>(4 + payload.size()));
    put<uint16_t>(out, type);
    out.insert(out.end(), payload.begin(), payload.end());
    out.resize((out.size() + 3) & ~std::size_t{3}, 0);
    return out;
}

template <typename T>
Bytes number(uint16_t type, T value) {
    std::string payload(sizeof value, '\0');
    std::memcpy(payload.data(), &value, sizeof value);
    return attribute(type, payload);
}

Bytes message(uint16_t type, uint32_t sequence, uint8_t command, const std::vector<Bytes>& attributes) {
    Bytes body;
    for (const Bytes& a : attributes) body.insert(body.end(), a.begin(), a.end());
    Bytes out;
    put<uint32_t>(out, static_cast<uint32_t>(16 + 4 + body.size()));
    put<uint16_t>(out, type);
    put<uint16_t>(out, NLM_F_MULTI);
    put<uint32_t>(out, sequence);
    put<uint32_t>(out, 4242);
    out.push_back(command);
    out.push_back(1);
    put<uint16_t>(out, 0);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes control(uint16_t type, uint32_t sequence, int code) {
    Bytes out;
    put<uint32_t>(out, 16 + 4);
    put<uint16_t>(out, type);
    put<uint16_t>(out, NLM_F_MULTI);
    put<uint32_t>(out, sequence);
    put<uint32_t>(out, 4242);
    put<int32_t>(out, code);
    return out;
}

Bytes joined(const std::vector<Bytes>& parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes interfaceMessage(uint16_t family, uint32_t sequence, uint32_t index, const std::string& name, uint32_t type,
                       const std::optional<std::string>& ssid) {
    std::vector<Bytes> attributes{number<uint32_t>(NL80211_ATTR_WIPHY, 0)};
    if (index) attributes.push_back(number<uint32_t>(NL80211_ATTR_IFINDEX, index));
    attributes.push_back(attribute(NL80211_ATTR_IFNAME, name + '\0'));
    attributes.push_back(number<uint32_t>(NL80211_ATTR_IFTYPE, type));
    attributes.push_back(number<uint64_t>(NL80211_ATTR_WDEV, 1));
    if (ssid) attributes.push_back(attribute(NL80211_ATTR_SSID, *ssid));
    return message(family, sequence, NL80211_CMD_NEW_INTERFACE, attributes);
}

constexpr uint16_t family = 0x1c;

// A dump as the kernel sends it: a station on a network whose name is Latin-1 and zero padded, a
// P2P device without a netdev, an unassociated station, then the end of the dump.
Bytes dumpFixture() {
    return joined({
        interfaceMessage(family, 7, 3, "wlp2s0", NL80211_IFTYPE_STATION, "Caf\xe9\0\0"s),
        interfaceMessage(family, 7, 0, "p2p-dev-wlp2s0", NL80211_IFTYPE_P2P_DEVICE, std::nullopt),
        interfaceMessage(family, 7, 5, "wlan1", NL80211_IFTYPE_STATION, std::nullopt),
        control(NLMSG_DONE, 7, 0),
    });
}

}  // namespace

TEST(Nl80211Test, RequestsHaveTheWireLayoutTheKernelExpects) {
    if constexpr (std::endian::native != std::endian::little) GTEST_SKIP() << "little-endian fixture";
    const Bytes familyRequest{
        32, 0, 0, 0, 0x10, 0, 0x01, 0x00, 9, 0, 0, 0, 0, 0, 0, 0,  // length, GENL_ID_CTRL, REQUEST, seq 9
        CTRL_CMD_GETFAMILY, 1, 0, 0,                               // command, version
        12, 0, CTRL_ATTR_FAMILY_NAME, 0, 'n', 'l', '8', '0', '2', '1', '1', 0,
    };
    EXPECT_EQ(nl80211FamilyRequest(9), familyRequest);
    const Bytes dumpRequest{
        20, 0, 0, 0, 0x1c, 0, 0x01, 0x03, 10, 0, 0, 0, 0, 0, 0, 0,  // REQUEST | DUMP
        NL80211_CMD_GET_INTERFACE, 1, 0, 0,
    };
    EXPECT_EQ(nl80211InterfaceDumpRequest(family, 10), dumpRequest);
}

TEST(Nl80211Test, TheControllerReplyGivesTheFamilyId) {
    const Bytes groups = attribute(CTRL_ATTR_MCAST_GROUPS | NLA_F_NESTED,
                                   std::string(reinterpret_cast<const char*>(number<uint32_t>(1, 5).data()), 8));
    const Bytes reply = message(GENL_ID_CTRL, 1, CTRL_CMD_NEWFAMILY,
                                {attribute(CTRL_ATTR_FAMILY_NAME, "nl80211\0"s), number<uint16_t>(CTRL_ATTR_FAMILY_ID, family),
                                 number<uint32_t>(CTRL_ATTR_VERSION, 1), groups});
    EXPECT_EQ(parseNl80211Reply(reply, 1).family, family);
    EXPECT_FALSE(parseNl80211Reply(reply, 2).family) << "another request's answer";

    const Bytes otherFamily = message(GENL_ID_CTRL, 1, CTRL_CMD_NEWFAMILY,
                                      {attribute(CTRL_ATTR_FAMILY_NAME, "nlctrl\0"s), number<uint16_t>(CTRL_ATTR_FAMILY_ID, 0x10)});
    EXPECT_FALSE(parseNl80211Reply(otherFamily, 1).family);

    // No wireless driver loaded: the controller does not know the family.
    Nl80211Reply missing = parseNl80211Reply(control(NLMSG_ERROR, 1, -ENOENT), 1);
    EXPECT_EQ(missing.error, ENOENT);
    EXPECT_TRUE(missing.done);
    EXPECT_FALSE(missing.family);
}

TEST(Nl80211Test, TheInterfaceDumpGivesEachInterfaceAndItsNetwork) {
    const Bytes datagram = dumpFixture();
    Nl80211Reply reply = parseNl80211Reply(datagram, 7, family);
    EXPECT_FALSE(reply.malformed);
    EXPECT_TRUE(reply.done);
    EXPECT_EQ(reply.error, 0);
    ASSERT_EQ(reply.interfaces.size(), 3u);
    EXPECT_EQ(reply.interfaces[0], (Nl80211Interface{3, "wlp2s0", NL80211_IFTYPE_STATION, "Caf\xe9\0\0"s}));
    EXPECT_EQ(reply.interfaces[1], (Nl80211Interface{0, "p2p-dev-wlp2s0", NL80211_IFTYPE_P2P_DEVICE, std::nullopt}));
    EXPECT_EQ(reply.interfaces[2], (Nl80211Interface{5, "wlan1", NL80211_IFTYPE_STATION, std::nullopt}));
    // The bytes are kept as given; the text is made where they leave the platform layer.
    EXPECT_EQ(morrowlake::platform::networkmanager::ssidText(*reply.interfaces[0].ssid), "Caf\xef\xbf\xbd");

    EXPECT_TRUE(parseNl80211Reply(datagram, 7, 0).interfaces.empty()) << "family not resolved yet";
    EXPECT_TRUE(parseNl80211Reply(datagram, 7, family + 1).interfaces.empty()) << "another family's messages";

    // A dump that failed part way ends with a negative code in NLMSG_DONE.
    EXPECT_EQ(parseNl80211Reply(control(NLMSG_DONE, 7, -ENODEV), 7, family).error, ENODEV);
}

TEST(Nl80211Test, BrokenLengthsAreReportedAndNeverReadPastTheBuffer) {
    const Bytes good = dumpFixture();
    auto length16 = [](Bytes bytes, std::size_t at, uint16_t value) {
        std::memcpy(bytes.data() + at, &value, sizeof value);
        return bytes;
    };
    auto length32 = [](Bytes bytes, std::size_t at, uint32_t value) {
        std::memcpy(bytes.data() + at, &value, sizeof value);
        return bytes;
    };
    // The first message's attributes start at 20: WIPHY (8 bytes), then IFINDEX at 28.
    struct Case {
        const char* name;
        Bytes bytes;
        std::size_t interfaces;
    };
    const std::vector<Case> cases{
        {"message length zero", length32(good, 0, 0), 0},
        {"message length past the datagram", length32(good, 0, 100000), 0},
        {"message shorter than the generic header", length32(good, 0, 18), 0},
        {"attribute length under its header", length16(good, 20, 2), 2},
        {"attribute length past its message", length16(good, 20, 0xfff0), 2},
        {"cut inside the last interface", Bytes(good.begin(), good.end() - 30), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Nl80211Reply reply = parseNl80211Reply(c.bytes, 7, family);
        EXPECT_TRUE(reply.malformed);
        EXPECT_EQ(reply.interfaces.size(), c.interfaces);
    }

    // Every cut and every byte forced to 0x00 or 0xff: exactly sized copies, so a read past the
    // end is caught under the address sanitizer.
    for (std::size_t size = 0; size < good.size(); ++size) {
        Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_LE(parseNl80211Reply(cut, 7, family).interfaces.size(), 3u);
    }
    for (std::size_t at = 0; at < good.size(); ++at)
        for (uint8_t value : {uint8_t{0x00}, uint8_t{0xff}}) {
            Bytes damaged = good;
            damaged[at] = value;
            EXPECT_LE(parseNl80211Reply(damaged, 7, family).interfaces.size(), 3u);
        }
}

TEST(Nl80211Test, TheKernelAnswersOrSaysWhyNot) {
    // A real question. Without a wireless driver the family is unknown and the list is empty.
    Nl80211Interfaces result = nl80211Interfaces(2000);
    if (result.failure) {
        EXPECT_TRUE(result.interfaces.empty());
        EXPECT_EQ(result.failure->back(), '.');
    }
    if (wirelessInterfaces().empty()) {
        for (const auto& interface : result.interfaces) EXPECT_EQ(interface.index, 0u) << interface.name;
    }
}
