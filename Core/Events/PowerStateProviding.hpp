#pragma once

#include "Core/Events/PowerState.hpp"

namespace morrowlake {

// Where heavy work asks for the current power source.
class PowerStateProviding {
public:
    virtual ~PowerStateProviding() = default;
    virtual PowerState current() const = 0;
};

}  // namespace morrowlake
