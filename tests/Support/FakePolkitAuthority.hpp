#pragma once

// A private D-Bus daemon and a stand-in polkit authority on it, for the owner-confirmation
// tests: the authority answers CheckAuthorization as the test says and records what it was asked.

#include <systemd/sd-bus.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "Support/PrivateBus.hpp"

namespace morrowlake::testing {

class FakePolkitAuthority {
public:
    enum class Reply { authorized, notAuthorized, dismissed, challenge, notRegistered, cancelled };

    struct Request {
        std::string subjectKind;
        uint32_t pid = 0;
        uint64_t startTime = 0;
        int32_t uid = -1;
        std::string action;
        std::map<std::string, std::string> details;
        uint32_t flags = 0;
    };

    // `refusesDetails`: an unprivileged caller that passes details is refused, as some
    // authorities do.
    FakePolkitAuthority(const std::string& address, Reply reply, bool refusesDetails = false)
        : reply_(reply),
          refusesDetails_(refusesDetails),
          peer_(address, "org.freedesktop.PolicyKit1", "/org/freedesktop/PolicyKit1/Authority",
                "org.freedesktop.PolicyKit1.Authority", vtable(), this) {}
    FakePolkitAuthority(const FakePolkitAuthority&) = delete;
    FakePolkitAuthority& operator=(const FakePolkitAuthority&) = delete;

    bool ready() const { return peer_.ready(); }
    int calls() const { return calls_; }
    std::optional<Request> lastRequest() const {
        std::lock_guard guard(lock_);
        return last_;
    }

private:
    static int check(sd_bus_message* message, void* self, sd_bus_error* error) {
        return static_cast<FakePolkitAuthority*>(self)->answer(message, error);
    }
    static const sd_bus_vtable* vtable() {
        static const sd_bus_vtable table[] = {
            SD_BUS_VTABLE_START(0),
            SD_BUS_METHOD("CheckAuthorization", "(sa{sv})sa{ss}us", "(bba{ss})", &FakePolkitAuthority::check, 0),
            SD_BUS_VTABLE_END,
        };
        return table;
    }

    int answer(sd_bus_message* message, sd_bus_error* error) {
        ++calls_;
        Request request;
        const char* text = nullptr;
        int rc = sd_bus_message_enter_container(message, 'r', "sa{sv}");
        if (rc >= 0) rc = sd_bus_message_read(message, "s", &text);
        if (rc < 0) return rc;
        request.subjectKind = text;
        if ((rc = sd_bus_message_enter_container(message, 'a', "{sv}")) < 0) return rc;
        while ((rc = sd_bus_message_enter_container(message, 'e', "sv")) > 0) {
            const char* key = nullptr;
            if ((rc = sd_bus_message_read(message, "s", &key)) < 0) return rc;
            std::string name = key;
            if (name == "pid") rc = sd_bus_message_read(message, "v", "u", &request.pid);
            else if (name == "start-time") rc = sd_bus_message_read(message, "v", "t", &request.startTime);
            else if (name == "uid") rc = sd_bus_message_read(message, "v", "i", &request.uid);
            else rc = sd_bus_message_skip(message, "v");
            if (rc < 0) return rc;
            if ((rc = sd_bus_message_exit_container(message)) < 0) return rc;
        }
        if (rc < 0) return rc;
        if ((rc = sd_bus_message_exit_container(message)) < 0) return rc;
        if ((rc = sd_bus_message_exit_container(message)) < 0) return rc;
        if ((rc = sd_bus_message_read(message, "s", &text)) < 0) return rc;
        request.action = text;
        if ((rc = sd_bus_message_enter_container(message, 'a', "{ss}")) < 0) return rc;
        const char* key = nullptr;
        const char* value = nullptr;
        while ((rc = sd_bus_message_read(message, "{ss}", &key, &value)) > 0) request.details[key] = value;
        if (rc < 0) return rc;
        if ((rc = sd_bus_message_exit_container(message)) < 0) return rc;
        const char* cancellation = nullptr;
        if ((rc = sd_bus_message_read(message, "us", &request.flags, &cancellation)) < 0) return rc;
        {
            std::lock_guard guard(lock_);
            last_ = request;
        }

        if (refusesDetails_ && !request.details.empty())
            return sd_bus_error_set(error, "org.freedesktop.PolicyKit1.Error.NotAuthorized",
                                    "Only trusted callers (e.g. uid 0 or an action owner) can use "
                                    "CheckAuthorization() and pass details");
        switch (reply_) {
            case Reply::notRegistered:
                return sd_bus_error_set(error, "org.freedesktop.PolicyKit1.Error.Failed",
                                        ("Action " + request.action + " is not registered").c_str());
            case Reply::cancelled:
                return sd_bus_error_set(error, "org.freedesktop.PolicyKit1.Error.Cancelled",
                                        "The authorization check was cancelled");
            case Reply::authorized:
                return sd_bus_reply_method_return(message, "(bba{ss})", 1, 0, 0);
            case Reply::notAuthorized:
                return sd_bus_reply_method_return(message, "(bba{ss})", 0, 0, 0);
            case Reply::dismissed:
                return sd_bus_reply_method_return(message, "(bba{ss})", 0, 0, 1, "polkit.dismissed", "true");
            case Reply::challenge:
                return sd_bus_reply_method_return(message, "(bba{ss})", 0, 1, 0);
        }
        return -EINVAL;
    }

    Reply reply_;
    bool refusesDetails_;
    std::atomic<int> calls_{0};
    mutable std::mutex lock_;
    std::optional<Request> last_;
    // Last: it answers from its thread as soon as it exists, and stops first.
    BusPeer peer_;
};

}  // namespace morrowlake::testing
