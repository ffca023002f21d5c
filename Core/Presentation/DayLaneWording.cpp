#include "Core/Presentation/DayLaneWording.hpp"

#include <cmath>

#include "Core/Events/WiFiHistory.hpp"
#include "Core/Foundation/AppPaths.hpp"
#include "Core/Foundation/PathText.hpp"
#include "Core/Presentation/DayLanes.hpp"

namespace morrowlake {

// MARK: DayRowGroup

DayRowGroup DayRowGroup::make(PlaceTreeKind tree) {
    switch (tree.value) {
        case PlaceTreeKind::changes: return changes;
        case PlaceTreeKind::attention: return attention;
        case PlaceTreeKind::websites: return websites;
        case PlaceTreeKind::agents: return agents;
    }
    return changes;
}

std::optional<DayRowGroup> DayRowGroup::fromRawValue(std::string_view raw) {
    for (DayRowGroup group : allCases())
        if (group.rawValue() == raw) return group;
    return std::nullopt;
}

const std::array<DayRowGroup, 5>& DayRowGroup::allCases() {
    static constexpr std::array<DayRowGroup, 5> cases{attention, websites, agents, changes, wifi};
    return cases;
}

std::string_view DayRowGroup::rawValue() const {
    switch (value) {
        case attention: return "attention";
        case websites: return "websites";
        case agents: return "agents";
        case changes: return "changes";
        case wifi: return "wifi";
    }
    return "attention";
}

std::string_view DayRowGroup::displayName() const {
    switch (value) {
        case attention: return "Apps";
        case websites: return "Websites";
        case agents: return "Agents";
        case changes: return "Changes";
        case wifi: return "Wi-Fi";
    }
    return "Apps";
}

std::optional<PlaceTreeKind> DayRowGroup::tree() const {
    switch (value) {
        case attention: return PlaceTreeKind::attention;
        case websites: return PlaceTreeKind::websites;
        case agents: return PlaceTreeKind::agents;
        case changes: return PlaceTreeKind::changes;
        case wifi: return std::nullopt;
    }
    return std::nullopt;
}

// MARK: DayEmptyState

DayEmptyState DayEmptyState::make(bool isToday, bool keepsRawRows, bool hasStats, int64_t rawRetentionDays) {
    if (isToday) {
        return {"Today is still settling",
                "Nothing has landed yet today. Morrowlake records a place as soon as a window, a folder or an agent gives it one."};
    }
    if (keepsRawRows && hasStats) {
        return {"Nothing took a shape on this day",
                "No window, folder or agent gave this day a place. What was counted is below."};
    }
    if (keepsRawRows) return {"Nothing left of this day", "Nothing was captured on this day."};
    if (hasStats) return {"Only the day's numbers survived", "Its shape was not kept, but the totals below were."};
    return {"Nothing left of this day",
            "This day is older than the " + std::to_string(rawRetentionDays) +
                "-day raw window and has no stored record — Morrowlake was not running, or it predates the day record it now keeps forever."};
}

// MARK: lane wording

std::optional<std::string> DayLanes::pathText(const Header& header, std::optional<PlaceTreeKind> group) {
    if (header.absolutePath) return abbreviatingHome(*header.absolutePath);
    if (header.path.empty() || !group) return std::nullopt;
    const std::string separator = *group == PlaceTreeKind::changes ? "/" : suffixSeparator;
    std::string joined;
    for (size_t i = 0; i < header.path.size(); ++i) {
        if (i > 0) joined += separator;
        joined += header.path[i];
    }
    if (joined == header.name()) return std::nullopt;
    return joined;
}

std::string DayLanes::percent(double share) {
    // NaN fails the comparison and reads as 0.
    const int64_t value = share >= 0 ? static_cast<int64_t>(std::round(std::min(share, 1.0) * 100)) : 0;
    if (value == 0) return "< 1 %";
    return std::to_string(value) + " %";
}

std::string DayLanes::presenceLine(const Header& header, DayRowGroup group, std::optional<bool> isAway) {
    const bool away = isAway.value_or(false);
    switch (group.value) {
        case DayRowGroup::attention:
        case DayRowGroup::websites: return std::string("Attention is only recorded while you are at the computer.");
        case DayRowGroup::agents:
            return away ? "An agent worked here while you were away."
                        : std::string("An agent worked here while you were at the computer.");
        case DayRowGroup::changes:
            if (header.placeKind == PlaceKind::bulk)
                return "A folder arriving whole — copied, restored or unpacked. Counted at its top, never named below it.";
            if (header.placeKind == PlaceKind::background)
                return "Changes with no agent nearby while you were away — counted, never named.";
            if (header.placeKind == PlaceKind::burst)
                return "More changes than anyone makes by hand, summarised at the folder they shared.";
            if (away) return header.agent > 0 ? "Changed while you were away, with an agent working." : "Changed while you were away.";
            if (header.here <= 0) return "Changed while you were away.";
            return header.away < 1 ? std::string("Changed while you were at the computer.")
                                   : "Some of these landed while you were away.";
        case DayRowGroup::wifi:
            return away ? "Seen while you were away. Checked every 30 seconds while capture is running. These are observation times, not exact join or leave times."
                        : WiFiHistory::observationCaveat;
    }
    return "";
}

std::string DayLanes::abbreviatingHome(std::string_view path) {
    std::string home = PathText::trimmingTrailingSlashes(AppPaths::homeDirectory().string());
    // A home of "/" would put every path under "~".
    if (home.empty() || home == "/") return std::string(path);
    if (path == home) return "~";
    if (path.size() > home.size() && path.substr(0, home.size()) == home && path[home.size()] == '/')
        return "~" + std::string(path.substr(home.size()));
    return std::string(path);
}

}  // namespace morrowlake
