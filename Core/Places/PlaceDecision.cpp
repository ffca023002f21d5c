#include "Core/Places/PlaceDecision.hpp"

#include <array>

namespace morrowlake {
namespace {

constexpr std::array<std::string_view, 8> kRawValues = {"shown",  "dominated", "split",   "clustered",
                                                         "folded", "kept",      "trimmed", "budget"};

}  // namespace

std::optional<PlaceDecision::Outcome> PlaceDecision::Outcome::fromRawValue(std::string_view raw) {
    for (size_t i = 0; i < kRawValues.size(); ++i) {
        if (kRawValues[i] == raw) return Outcome(static_cast<Value>(i));
    }
    return std::nullopt;
}

std::string_view PlaceDecision::Outcome::rawValue() const { return kRawValues[value]; }

}  // namespace morrowlake
