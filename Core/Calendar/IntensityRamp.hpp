#pragma once

#include <array>
#include <optional>
#include <string>

namespace morrowlake {

// Four intensity steps, 0 to 3: trace, light, steady, deep.
struct IntensityRamp {
    static constexpr std::array<double, 4> opacities = {0.18, 0.42, 0.7, 1.0};

    // None when the value or the maximum is not positive; else by value ÷ max
    // against 0.25, 0.5 and 0.8.
    static std::optional<int> step(double value, double max);
    // The step clamped to 0…3.
    static double opacity(int step);
    static std::optional<double> opacity(std::optional<int> step);
    // "no activity", or e.g. "steady, intensity 2 of 3".
    static std::string spokenLabel(std::optional<int> step);
};

}  // namespace morrowlake
