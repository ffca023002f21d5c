#include "App/UI/Kit/PortalColorScheme.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "Support/PrivateBus.hpp"
#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

// A stand-in for the desktop portal's settings: answers "Read" as the portal does, the value
// wrapped in a variant inside the reply's variant; another key is an unknown setting.
class FakeSettingsPortal {
public:
    FakeSettingsPortal(const std::string& address, uint32_t scheme)
        : scheme_(scheme),
          peer_(address, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings",
                vtable(), this) {}
    bool ready() const { return peer_.ready(); }

private:
    static int read(sd_bus_message* call, void* self, sd_bus_error* error) {
        const char* space = nullptr;
        const char* key = nullptr;
        if (int rc = sd_bus_message_read(call, "ss", &space, &key); rc < 0) return rc;
        if (std::strcmp(space, "org.freedesktop.appearance") != 0 || std::strcmp(key, "color-scheme") != 0)
            return sd_bus_error_set(error, "org.freedesktop.portal.Error.NotFound", "Requested setting not found");
        sd_bus_message* reply = nullptr;
        if (int rc = sd_bus_message_new_method_return(call, &reply); rc < 0) return rc;
        sd_bus_message_open_container(reply, 'v', "v");
        sd_bus_message_open_container(reply, 'v', "u");
        sd_bus_message_append(reply, "u", static_cast<FakeSettingsPortal*>(self)->scheme_);
        sd_bus_message_close_container(reply);
        sd_bus_message_close_container(reply);
        int rc = sd_bus_send(nullptr, reply, nullptr);
        sd_bus_message_unref(reply);
        return rc;
    }
    static const sd_bus_vtable* vtable() {
        static const sd_bus_vtable table[] = {
            SD_BUS_VTABLE_START(0),
            SD_BUS_METHOD("Read", "ss", "v", &FakeSettingsPortal::read, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_VTABLE_END,
        };
        return table;
    }

    uint32_t scheme_;
    testing::BusPeer peer_;
};

class PortalColorSchemeTest : public testing::WidgetTest {};

TEST_F(PortalColorSchemeTest, ReadsTheDesktopsPreferenceFromTheSettingsPortal) {
    testing::PrivateBus bus;
    if (bus.address().empty()) GTEST_SKIP() << "no private bus";
    QDBusConnection connection = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), "portal-test");
    ASSERT_TRUE(connection.isConnected());

    EXPECT_EQ(PortalColorScheme(connection).preferred(), std::nullopt) << "no portal on the bus";
    struct Case {
        uint32_t value;
        std::optional<ColorScheme> expected;
    };
    for (const Case& c : {Case{1, ColorScheme::dark}, Case{2, ColorScheme::light}, Case{0, std::nullopt}, Case{7, std::nullopt}}) {
        SCOPED_TRACE(c.value);
        FakeSettingsPortal portal(bus.address(), c.value);
        ASSERT_TRUE(portal.ready());
        EXPECT_EQ(PortalColorScheme(connection).preferred(), c.expected);
    }
    QDBusConnection::disconnectFromBus("portal-test");
}

}  // namespace
}  // namespace morrowlake
