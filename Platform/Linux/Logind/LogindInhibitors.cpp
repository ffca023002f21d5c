#include "Platform/Linux/Logind/LogindInhibitors.hpp"

#include "Platform/Linux/Text/UTF8Text.hpp"

#include <systemd/sd-bus.h>

#include <string_view>

namespace morrowlake::platform::logind {
namespace {

// A stalled logind must not stall a poll for sd-bus's default 25 seconds.
constexpr uint64_t inhibitorCallTimeoutMicroseconds = 2'000'000;

}  // namespace

InhibitorList listInhibitors() {
    InhibitorList result;
    sd_bus* bus = nullptr;
    if (sd_bus_open_system(&bus) < 0) {
        result.failure = "The system bus is not available.";
        return result;
    }
    sd_bus_set_method_call_timeout(bus, inhibitorCallTimeoutMicroseconds);
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    int rc = sd_bus_call_method(bus, "org.freedesktop.login1", "/org/freedesktop/login1",
                                "org.freedesktop.login1.Manager", "ListInhibitors", &error, &reply, "");
    if (rc >= 0) rc = sd_bus_message_enter_container(reply, 'a', "(ssssuu)");
    if (rc >= 0) {
        const char *what = nullptr, *who = nullptr, *why = nullptr, *mode = nullptr;
        uint32_t uid = 0, pid = 0;
        while ((rc = sd_bus_message_read(reply, "(ssssuu)", &what, &who, &why, &mode, &uid, &pid)) > 0)
            result.inhibitors.push_back(
                Inhibitor{text::validUTF8(what), text::validUTF8(who), text::validUTF8(why), text::validUTF8(mode), uid, pid});
    }
    if (rc < 0) {
        result.inhibitors.clear();
        result.failure = "logind did not list its inhibitors.";
    }
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    sd_bus_flush_close_unref(bus);
    return result;
}

bool inhibits(const std::string& what, const std::string& lock) {
    std::string_view rest(what);
    while (true) {
        std::size_t colon = rest.find(':');
        if (rest.substr(0, colon) == lock) return true;
        if (colon == std::string_view::npos) return false;
        rest.remove_prefix(colon + 1);
    }
}

}  // namespace morrowlake::platform::logind
