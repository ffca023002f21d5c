#pragma once

#include "Collectors/Apps/DeviceApp.hpp"
#include "Collectors/Power/PowerAssertion.hpp"
#include "Collectors/Session/SessionPresence.hpp"

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace morrowlake {

// Which app keeps the screen on in front of an idle user, and which keep the machine awake while
// the user is away. Pure functions; times are whole Unix seconds.
struct PowerRules {
    struct ScreenOn {
        DeviceApp app;
        int64_t since = 0;
        bool operator==(const ScreenOn&) const = default;
    };
    struct ScreenOnEnded {
        DeviceApp app;
        int64_t at = 0;
        bool operator==(const ScreenOnEnded&) const = default;
    };
    struct Held {
        DeviceApp app;
        int64_t lastInput = 0;
        int64_t taken = 0;
    };

    static std::optional<ScreenOn> screenOn(const std::vector<PowerAssertion>& assertions,
                                            const SessionPresence& presence, const std::optional<DeviceApp>& frontmost,
                                            int64_t now);
    static std::optional<ScreenOnEnded> screenOnEnded(const std::vector<PowerAssertion>& assertions,
                                                      const SessionPresence& presence,
                                                      const std::optional<DeviceApp>& frontmost, int64_t now);
    static std::unordered_map<DeviceApp, int64_t> keptAwake(const std::vector<PowerAssertion>& assertions,
                                                            const SessionPresence& presence, int64_t floor, int64_t now,
                                                            const std::optional<DeviceApp>& excluding,
                                                            const std::optional<ScreenOnEnded>& notBefore);

private:
    static std::optional<Held> heldByFront(const std::vector<PowerAssertion>& assertions,
                                           const SessionPresence& presence, const std::optional<DeviceApp>& frontmost,
                                           int64_t now);
};

}  // namespace morrowlake
