#include "App/UI/Snapshot/SnapshotStages.hpp"

#include <cctype>

#include "Core/Calendar/LocalDay.hpp"

namespace morrowlake {

std::string SnapshotStages::dayKey(int days, const std::string& today, const Calendar& calendar) {
    return LocalDay::dayKey(days, today, calendar).value_or(today);
}

std::vector<SnapshotStages::DayEntry> SnapshotStages::dayEntries(const std::string& today, const Calendar& calendar) {
    return {{"today", today}, {"raw", dayKey(-1, today, calendar)}, {"stored", dayKey(-20, today, calendar)}};
}

HistoryRange SnapshotStages::overviewRange(HistoryRangePreset preset, const std::string& today,
                                           const Calendar& calendar) {
    return HistoryRange(preset, dayKey(-overviewCustomDays, today, calendar), today);
}

HistoryRange SnapshotStages::twoDayRange(const std::string& today, const Calendar& calendar) {
    return HistoryRange(HistoryRangePreset::custom, dayKey(-1, today, calendar), today);
}

std::string SnapshotStages::slug(std::string_view title) {
    // Every run of "[^a-z0-9]+" in the lower-cased title becomes one "-".
    std::string dashed;
    bool inRun = false;
    for (unsigned char c : title) {
        const char lower = char(std::tolower(c));
        if ((lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9')) {
            dashed += lower;
            inRun = false;
        } else if (!inRun) {
            dashed += '-';
            inRun = true;
        }
    }
    const size_t first = dashed.find_first_not_of('-');
    if (first == std::string::npos) return "";
    return dashed.substr(first, dashed.find_last_not_of('-') - first + 1);
}

std::string SnapshotStages::overviewStem(HistoryRangePreset preset) {
    return "overview-" + std::string(rawValue(preset)) + "-";
}

std::string SnapshotStages::onboardingStem(OnboardingStep step) {
    return "onboarding-" + std::to_string(step.rawValue() + 1) + "-" + slug(step.title()) + "-";
}

std::vector<std::string> SnapshotStages::stems(SnapshotStage stage, bool hasTracker) {
    std::vector<std::string> stems;
    switch (stage) {
        case SnapshotStage::days:
            return {dayStem("today"), "day-timeline-", "day-expanded-", dayStem("raw"), "day-facts-", dayStem("stored")};
        case SnapshotStage::overviewRanges:
            for (HistoryRangePreset preset : overviewPresets) stems.push_back(overviewStem(preset));
            stems.push_back("timeline-two-days-");
            return stems;
        case SnapshotStage::trackers:
            stems.push_back("activity-statistics-");
            if (hasTracker) stems.push_back("tracker-focused-");
            stems.push_back("tracker-search-");
            stems.push_back("period-calendar-");
            return stems;
        case SnapshotStage::onboarding:
            for (OnboardingStep step : OnboardingStep::allCases()) stems.push_back(onboardingStem(step));
            return stems;
        case SnapshotStage::settings:
            for (SettingsPane pane : allSettingsPanes) stems.push_back(settingsStem(pane));
            return stems;
        case SnapshotStage::diagnostics: return {"diagnostics-general-", "diagnostics-making-", "diagnostics-report-"};
        case SnapshotStage::exportSheet: return {"export-sheet-"};
        case SnapshotStage::menuBar: return stems;
    }
    return stems;
}

}  // namespace morrowlake
