#include "Collectors/Power/PowerAssertion.hpp"

namespace morrowlake {

std::string_view rawValue(PowerAssertion::Effect effect) {
    return effect == PowerAssertion::Effect::screen ? "screen" : "system";
}

std::optional<PowerAssertion::Effect> powerAssertionEffectFromRawValue(std::string_view raw) {
    if (raw == "screen") return PowerAssertion::Effect::screen;
    if (raw == "system") return PowerAssertion::Effect::system;
    return std::nullopt;
}

}  // namespace morrowlake
