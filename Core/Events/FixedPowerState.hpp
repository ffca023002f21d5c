#pragma once

#include "Core/Events/PowerStateProviding.hpp"

namespace morrowlake {

// Always answers the snapshot it was made with.
class FixedPowerState final : public PowerStateProviding {
public:
    explicit FixedPowerState(PowerState state) : state(state) {}
    PowerState current() const override { return state; }

    PowerState state;
};

}  // namespace morrowlake
