#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace morrowlake {

// A snapshot of the power source, consulted before heavy background work.
struct PowerState {
    bool onBattery = false;
    std::optional<int64_t> batteryPercent;

    static const PowerState mains;

    // False exactly when on battery with a known charge below `minimumPercent`.
    bool isSafeToSummarize(int64_t minimumPercent) const;
    bool isSafeToSummarize() const { return isSafeToSummarize(30); }

    // "on mains power", "on battery", "on battery, 45%", "charging, 80%".
    std::string description() const;

    friend bool operator==(const PowerState&, const PowerState&) = default;
};

inline const PowerState PowerState::mains{false, std::nullopt};

// Where heavy work asks for the current power source.
class PowerStateProviding {
public:
    virtual ~PowerStateProviding() = default;
    virtual PowerState current() const = 0;
};

// Always answers the snapshot it was made with.
class FixedPowerState final : public PowerStateProviding {
public:
    explicit FixedPowerState(PowerState state) : state(state) {}
    PowerState current() const override { return state; }

    PowerState state;
};

}  // namespace morrowlake
