#include "App/Features/Settings/General/GeneralSettingsModel.hpp"

#include <cstdlib>
#include <string_view>

#include "Core/Settings/Defaults.hpp"

namespace morrowlake {

namespace {

bool equalIgnoringCase(std::string_view left, std::string_view right) {
    if (left.size() != right.size()) return false;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t index = 0; index < left.size(); ++index)
        if (lower(left[index]) != lower(right[index])) return false;
    return true;
}

}  // namespace

LoginItemState LoginItemState::of(bool launchAtLogin, bool awaitsLoginApproval,
                                  const std::optional<std::string>& loginItemError) {
    if (awaitsLoginApproval) return {true, Under::approvalClock, approvalLabel, approveButton, waitingValue};
    if (loginItemError) return {launchAtLogin, Under::error, *loginItemError, settingsButton, {}};
    return {launchAtLogin, Under::footnote, footnote, settingsButton, {}};
}

bool GeneralSettings::resetEnabled(const std::string& accentHex) {
    return !equalIgnoringCase(accentHex, Defaults::accentHex);
}

std::string GeneralSettings::setupFootnote(bool onboardingCompleted) {
    return onboardingCompleted ? "Walks through permissions, folders and the agent hooks again. Nothing is reset."
                               : "Setup has not been finished yet.";
}

const std::optional<std::string>& GeneralSettings::snapshotAnchor() {
    static const std::optional<std::string> anchor = []() -> std::optional<std::string> {
        if (const char* value = std::getenv("MORROWLAKE_SNAPSHOT_SCROLL")) return std::string(value);
        return std::nullopt;
    }();
    return anchor;
}

bool GeneralSettings::scrollsToSupport(const std::optional<std::string>& anchor) { return anchor == supportAnchor; }

}  // namespace morrowlake
