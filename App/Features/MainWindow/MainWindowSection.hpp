#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace morrowlake {

// What the main window shows in its detail. The main window remembers it under
// "mainWindow.section" by its raw value.
enum class MainWindowSection { activity, settings };

inline constexpr std::array<MainWindowSection, 2> allMainWindowSections = {MainWindowSection::activity,
                                                                           MainWindowSection::settings};

// "activity" or "settings".
constexpr std::string_view rawValue(MainWindowSection section) {
    return section == MainWindowSection::settings ? "settings" : "activity";
}

// Exact, case-sensitive match of a raw value.
constexpr std::optional<MainWindowSection> mainWindowSection(std::string_view raw) {
    for (MainWindowSection section : allMainWindowSections)
        if (rawValue(section) == raw) return section;
    return std::nullopt;
}

}  // namespace morrowlake
