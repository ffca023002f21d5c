#include "Platform/Linux/Polkit/PolkitAuthority.hpp"

#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstring>

#include "Platform/Linux/Proc/ProcReader.hpp"

namespace morrowlake::platform::polkit {

namespace {

// The authority waits for the user; the dialog may stay open for a long while.
constexpr uint64_t callTimeoutMicroseconds = 10ull * 60 * 1'000'000;

int appendSubject(sd_bus_message* call, const ProcessSubject& subject) {
    int rc = sd_bus_message_open_container(call, 'r', "sa{sv}");
    if (rc >= 0) rc = sd_bus_message_append(call, "s", "unix-process");
    if (rc >= 0)
        rc = sd_bus_message_append(call, "a{sv}", 3, "pid", "u", subject.pid, "start-time", "t", subject.startTime,
                                   "uid", "i", static_cast<int32_t>(subject.uid));
    if (rc >= 0) rc = sd_bus_message_close_container(call);
    return rc;
}

struct Call {
    int rc = 0;
    std::string errorName;
    std::string errorMessage;
    bool isAuthorized = false;
    bool isChallenge = false;
};

Call call(sd_bus* bus, const std::string& actionID, const ProcessSubject& subject, const std::string* message) {
    Call outcome;
    sd_bus_message* request = nullptr;
    sd_bus_message* reply = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    int rc = sd_bus_message_new_method_call(bus, &request, authorityName, authorityPath, authorityInterface,
                                            "CheckAuthorization");
    if (rc >= 0) rc = appendSubject(request, subject);
    if (rc >= 0) rc = sd_bus_message_append(request, "s", actionID.c_str());
    if (rc >= 0) {
        if (message)
            rc = sd_bus_message_append(request, "a{ss}", 1, "polkit.message", message->c_str());
        else
            rc = sd_bus_message_append(request, "a{ss}", 0);
    }
    if (rc >= 0) rc = sd_bus_message_append(request, "us", allowUserInteraction, "");
    if (rc >= 0) rc = sd_bus_call(bus, request, callTimeoutMicroseconds, &error, &reply);
    if (rc < 0) {
        outcome.rc = rc;
        if (sd_bus_error_is_set(&error)) {
            outcome.errorName = error.name ? error.name : "";
            outcome.errorMessage = error.message ? error.message : "";
        } else {
            outcome.errorMessage = std::strerror(-rc);
        }
    } else {
        int authorized = 0;
        int challenge = 0;
        rc = sd_bus_message_enter_container(reply, 'r', "bba{ss}");
        if (rc >= 0) rc = sd_bus_message_read(reply, "bb", &authorized, &challenge);
        if (rc < 0) {
            outcome.rc = rc;
            outcome.errorMessage = "unreadable reply";
        } else {
            outcome.isAuthorized = authorized != 0;
            outcome.isChallenge = challenge != 0;
        }
    }
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    sd_bus_message_unref(request);
    return outcome;
}

sd_bus* openBus(const std::optional<std::string>& address) {
    sd_bus* bus = nullptr;
    if (!address) {
        if (sd_bus_open_system(&bus) < 0) return nullptr;
        return bus;
    }
    if (sd_bus_new(&bus) < 0) return nullptr;
    if (sd_bus_set_address(bus, address->c_str()) < 0 || sd_bus_set_bus_client(bus, 1) < 0 || sd_bus_start(bus) < 0) {
        sd_bus_flush_close_unref(bus);
        return nullptr;
    }
    return bus;
}

}  // namespace

ProcessSubject ProcessSubject::self() {
    ProcessSubject subject;
    subject.pid = static_cast<uint32_t>(::getpid());
    subject.uid = static_cast<uint32_t>(::getuid());
    subject.startTime = proc::ProcReader().startTicks(::getpid()).value_or(0);
    return subject;
}

Result checkAuthorization(const std::string& actionID, const ProcessSubject& subject, const std::string& message,
                          const std::optional<std::string>& busAddress) {
    sd_bus* bus = openBus(busAddress);
    if (!bus) return {Answer::unavailable, "no bus"};
    Call outcome = call(bus, actionID, subject, &message);
    // Unprivileged callers may not pass details to some authorities: ask without the message.
    if (outcome.rc < 0 && outcome.errorName == "org.freedesktop.PolicyKit1.Error.NotAuthorized")
        outcome = call(bus, actionID, subject, nullptr);
    sd_bus_flush_close_unref(bus);

    if (outcome.rc < 0) {
        std::string reason = outcome.errorName.empty() ? outcome.errorMessage
                                                       : outcome.errorName + ": " + outcome.errorMessage;
        if (outcome.errorName == "org.freedesktop.PolicyKit1.Error.Cancelled") return {Answer::notAuthorized, reason};
        return {Answer::unavailable, reason};
    }
    if (outcome.isAuthorized) return {Answer::authorized, {}};
    if (outcome.isChallenge) return {Answer::challenge, {}};
    return {Answer::notAuthorized, {}};
}

}  // namespace morrowlake::platform::polkit
