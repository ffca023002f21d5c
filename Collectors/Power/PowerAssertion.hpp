#pragma once

#include "Collectors/Apps/DeviceApp.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace morrowlake {

// One lock that keeps the screen on or the machine awake, as the power rules see it.
struct PowerAssertion {
    enum class Effect { screen, system };

    Effect effect = Effect::system;
    std::optional<DeviceApp> app;
    bool delegated = false;          // the app was not found from the locking process itself
    std::optional<int64_t> started;  // Unix seconds
    std::string process;             // the taker's name, or "pid <n>"

    PowerAssertion() = default;
    PowerAssertion(Effect effect, std::optional<DeviceApp> app, bool delegated, std::optional<int64_t> started,
                   std::string process)
        : effect(effect), app(std::move(app)), delegated(delegated), started(started), process(std::move(process)) {}

    bool operator==(const PowerAssertion&) const = default;
};

// "screen", "system".
std::string_view rawValue(PowerAssertion::Effect effect);
std::optional<PowerAssertion::Effect> powerAssertionEffectFromRawValue(std::string_view raw);

}  // namespace morrowlake
