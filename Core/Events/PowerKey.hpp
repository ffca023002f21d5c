#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Core/Events/PowerPayload.hpp"

namespace morrowlake {

// Key of a power row: the state's raw value, followed by U+001F and the bundle
// identifier for the two written states when one is given.
struct PowerKey {
    static constexpr const char* source = "power";

    static std::string make(PowerPayload::State state, const std::optional<std::string>& bundleID);
};

}  // namespace morrowlake
