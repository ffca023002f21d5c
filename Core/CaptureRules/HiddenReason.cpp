#include "Core/CaptureRules/HiddenReason.hpp"

#include <array>
#include <utility>

namespace morrowlake {

namespace {

constexpr std::array<std::pair<HiddenReason, std::string_view>, 5> rawValues{{
    {HiddenReason::privateBrowsing, "private"},
    {HiddenReason::app, "app"},
    {HiddenReason::site, "site"},
    {HiddenReason::keyword, "keyword"},
    {HiddenReason::folder, "folder"},
}};

}  // namespace

std::string_view rawValue(HiddenReason reason) {
    for (const auto& [candidate, raw] : rawValues) {
        if (candidate == reason) return raw;
    }
    return "private";
}

std::optional<HiddenReason> hiddenReasonFromRawValue(std::string_view raw) {
    for (const auto& [reason, candidate] : rawValues) {
        if (candidate == raw) return reason;
    }
    return std::nullopt;
}

}  // namespace morrowlake
