#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

namespace morrowlake {

// The panes of the settings, in the picker's order.
enum class SettingsPane { general, capture, retention, updates, access, privacy, about };

inline constexpr std::array<SettingsPane, 7> allSettingsPanes = {
    SettingsPane::general, SettingsPane::capture, SettingsPane::retention, SettingsPane::updates,
    SettingsPane::access,  SettingsPane::privacy, SettingsPane::about,
};

// The case name in lower case ("general", "capture", …).
constexpr std::string_view rawValue(SettingsPane pane) {
    switch (pane) {
        case SettingsPane::general: return "general";
        case SettingsPane::capture: return "capture";
        case SettingsPane::retention: return "retention";
        case SettingsPane::updates: return "updates";
        case SettingsPane::access: return "access";
        case SettingsPane::privacy: return "privacy";
        case SettingsPane::about: return "about";
    }
    return "general";
}

// The tab's title ("General", "Capture", …).
constexpr std::string_view title(SettingsPane pane) {
    switch (pane) {
        case SettingsPane::general: return "General";
        case SettingsPane::capture: return "Capture";
        case SettingsPane::retention: return "Retention";
        case SettingsPane::updates: return "Updates";
        case SettingsPane::access: return "Access";
        case SettingsPane::privacy: return "Privacy";
        case SettingsPane::about: return "About";
    }
    return "General";
}

// Exact, case-sensitive match of a raw value.
constexpr std::optional<SettingsPane> settingsPane(std::string_view raw) {
    for (SettingsPane pane : allSettingsPanes)
        if (rawValue(pane) == raw) return pane;
    return std::nullopt;
}

}  // namespace morrowlake

// A pane hashes as its raw value.
template <>
struct std::hash<morrowlake::SettingsPane> {
    std::size_t operator()(morrowlake::SettingsPane pane) const noexcept {
        return std::hash<std::string_view>{}(morrowlake::rawValue(pane));
    }
};
