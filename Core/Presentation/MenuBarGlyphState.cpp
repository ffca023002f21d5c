#include "Core/Presentation/MenuBarGlyphState.hpp"

#include "Core/Foundation/UnicodeTrim.hpp"

namespace morrowlake {

std::string MenuBarGlyphState::assetName() const {
    if (isPaused) return hasUpdate ? "MenuBarIconPausedUpdate" : "MenuBarIconPaused";
    return hasUpdate ? "MenuBarIconUpdate" : "MenuBarIcon";
}

std::string MenuBarGlyphState::accessibilityLabel() const {
    std::string label = "Morrowlake";
    if (isPaused) label += ", capture paused";
    if (hasUpdate) label += ", update available";
    return label;
}

void UpdateReminder::apply(const Event& event) {
    const auto* found = std::get_if<Found>(&event);
    if (found == nullptr) {
        version.reset();
        return;
    }
    std::string trimmed = UnicodeTrim::trimmingWhitespaceAndNewlines(found->version);
    if (found->updaterShows || trimmed.empty()) {
        version.reset();
    } else {
        version = std::move(trimmed);
    }
}

std::optional<std::string> UpdateReminder::rowTitle() const {
    if (!version) return std::nullopt;
    return "Update to " + *version + "\u2026";
}

std::optional<std::string> UpdateReminder::rowAccessibilityLabel() const {
    if (!version) return std::nullopt;
    return "Morrowlake " + *version + " is available. Show the update.";
}

std::optional<std::string> UpdateReminder::dockBadge() const {
    if (!version) return std::nullopt;
    return std::string(dockBadgeText);
}

}  // namespace morrowlake
