#include "App/Features/Activity/ActivityMetrics.hpp"

#include <QString>

#include "Core/Calendar/ActiveTimeFormatting.hpp"
#include "Core/Foundation/CountFormatting.hpp"
#include "Core/Presentation/ContextWording.hpp"

namespace morrowlake {

namespace {

std::string lowercased(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toLower().toStdString();
}

}  // namespace

std::string ActivityMetrics::presenceDetail() const {
    std::string detail = "Active, unlocked time";
    if (totals.passive < 1) return detail;
    return detail + " \u00B7 " + lowercased(PowerWording::screenOnLabel) + " " +
           ActiveTimeFormatting::duration(totals.passive) + " more";
}

ActivityMetrics::Tile ActivityMetrics::metric(std::string_view title, std::string value, std::string detail) const {
    Tile tile;
    tile.title = std::string(title);
    tile.value = std::move(value);
    tile.detail = std::move(detail);
    tile.hoverText = tile.title + ": " + tile.value + "\n" + period + "\n" + tile.detail +
                     ". From detailed activity history.";
    return tile;
}

std::vector<ActivityMetrics::Tile> ActivityMetrics::tiles(const Locale& locale) const {
    return {
        metric("At your computer", ActiveTimeFormatting::duration(totals.presence), presenceDetail()),
        metric("Focused time", ActiveTimeFormatting::duration(totals.focus), "Recorded apps & websites"),
        metric("Agents working", ActiveTimeFormatting::duration(totals.agent), "Recorded agent work"),
        metric("File changes", CountFormatting::count(totals.changes, locale), "Changes in watched folders"),
    };
}

ActivityMetrics::Definition ActivityMetrics::definition(std::string_view term, std::string_view explanation) {
    return {std::string(term), std::string(explanation)};
}

std::vector<ActivityMetrics::Definition> ActivityMetrics::definitions() {
    return {
        definition("At your computer",
                   "Time when your computer was active and unlocked. Idle, locked and sleeping time is excluded."),
        definition("Focused time",
                   "Time in recorded foreground apps. Website time is included in browser app time. Exclusions and "
                   "missing permissions can leave gaps."),
        definition("Agents working",
                   "Time when at least one recorded agent was working, including while you were away. Concurrent "
                   "agents count once."),
        definition("File changes", "A count of recorded changes, not time spent or a count of unique files."),
        definition("Trackers & Wi-Fi",
                   "Trackers count overlapping intervals once and show focused, agent and observed Wi-Fi time "
                   "separately. A Wi-Fi connection does not mean you were working."),
        definition("Microphone & camera", DeviceUsageWording::definition),
        definition(PowerWording::screenOnLabel, PowerWording::screenOnDefinition),
        definition(PowerWording::keptAwakeGroupTitle, PowerWording::keptAwakeDefinition),
        definition("VPN", VPNWording::definition),
    };
}

}  // namespace morrowlake
