#include "Core/Calendar/IntensityRamp.hpp"

#include <algorithm>

namespace morrowlake {

std::optional<int> IntensityRamp::step(double value, double max) {
    if (!(value > 0) || !(max > 0)) return std::nullopt;
    double ratio = value / max;
    if (ratio < 0.25) return 0;
    if (ratio < 0.5) return 1;
    if (ratio < 0.8) return 2;
    return 3;
}

double IntensityRamp::opacity(int step) { return opacities[static_cast<size_t>(std::clamp(step, 0, 3))]; }

std::optional<double> IntensityRamp::opacity(std::optional<int> step) {
    if (!step) return std::nullopt;
    return opacity(*step);
}

std::string IntensityRamp::spokenLabel(std::optional<int> step) {
    if (!step) return "no activity";
    static const std::array<const char*, 4> words = {"trace", "light", "steady", "deep"};
    int clamped = std::clamp(*step, 0, 3);
    return std::string(words[static_cast<size_t>(clamped)]) + ", intensity " + std::to_string(clamped) + " of 3";
}

}  // namespace morrowlake
