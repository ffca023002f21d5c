#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace morrowlake {

// What the tray icon shows: which icon file, and what a screen reader hears.
struct MenuBarGlyphState {
    bool isPaused = false;
    bool hasUpdate = false;

    // Where the update dot sits on the 16-by-16 icon, from the top-left corner, y downwards.
    static constexpr std::pair<double, double> updateDotCentre{14.1, 2.4};
    static constexpr double updateDotRadius = 2.4;

    // Names an icon file in Resources/ (the ".svg" is added by the tray).
    std::string assetName() const;
    std::string accessibilityLabel() const;

    bool operator==(const MenuBarGlyphState&) const = default;
};

// The application's own reminder of an update the updater leaves to it.
class UpdateReminder {
public:
    struct Found {
        std::string version;
        bool updaterShows = false;
        bool operator==(const Found&) const = default;
    };
    struct Looked {
        bool operator==(const Looked&) const = default;
    };
    struct Ended {
        bool operator==(const Ended&) const = default;
    };
    using Event = std::variant<Found, Looked, Ended>;

    static constexpr const char* dockBadgeText = "\u2193";

    std::optional<std::string> version;

    void apply(const Event& event);

    bool isShowing() const { return version.has_value(); }
    std::optional<std::string> rowTitle() const;
    std::optional<std::string> rowAccessibilityLabel() const;
    std::optional<std::string> dockBadge() const;
};

}  // namespace morrowlake
