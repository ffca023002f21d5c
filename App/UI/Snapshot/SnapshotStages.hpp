#pragma once

#include <array>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "App/Features/Settings/SettingsPane.hpp"
#include "App/UI/Snapshot/SnapshotRun.hpp"
#include "Core/Calendar/Calendar.hpp"
#include "Core/Calendar/HistoryRange.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Core/Presentation/OnboardingStep.hpp"

namespace morrowlake {

// The fixed data of the snapshot stages: their days, periods, texts, image stems and waits.
struct SnapshotStages {
    SnapshotStages() = delete;

    // One single day of the day stage: the label names the kind of day it is.
    struct DayEntry {
        std::string label;
        std::string dayKey;

        bool operator==(const DayEntry&) const = default;
    };

    // "today"; "raw" the day before (its raw rows are still held); "stored" twenty days back,
    // beyond the default retention, shown from its stored day records.
    static std::vector<DayEntry> dayEntries(const std::string& today, const Calendar& calendar);
    // `days` from `today`; today's key when the calendar cannot move it.
    static std::string dayKey(int days, const std::string& today, const Calendar& calendar);

    static constexpr std::array<HistoryRangePreset, 5> overviewPresets{
        HistoryRangePreset::lastWeek, HistoryRangePreset::thisMonth, HistoryRangePreset::thisYear,
        HistoryRangePreset::all, HistoryRangePreset::custom};
    static constexpr int overviewCustomDays = 10;
    // The preset with ten days back to today; only `custom` reads the two keys.
    static HistoryRange overviewRange(HistoryRangePreset preset, const std::string& today, const Calendar& calendar);
    // Yesterday to today.
    static HistoryRange twoDayRange(const std::string& today, const Calendar& calendar);
    static HistoryRange trackerPeriod() { return HistoryRange(HistoryRangePreset::last7Days); }
    static constexpr const char* laneSearchText = "Slack";

    // The Activity page rows scrolled to the top.
    static constexpr const char* topAnchor = "top";
    static constexpr const char* timelineAnchor = "timeline";
    static constexpr const char* statisticsAnchor = "statistics";

    // The title lower-cased, each run of "[^a-z0-9]+" one "-", none at either end.
    static std::string slug(std::string_view title);
    static std::string dayStem(const std::string& label) { return "day-" + label + "-"; }
    static std::string overviewStem(HistoryRangePreset preset);
    // "onboarding-" + position from 1 + "-" + the slug of the step's title + "-".
    static std::string onboardingStem(OnboardingStep step);
    static std::string settingsStem(SettingsPane pane) { return "settings-" + std::string(rawValue(pane)) + "-"; }
    static std::string reportTextName(const std::string& suffix) { return "diagnostics-report-" + suffix + ".txt"; }

    // The stems a stage writes, in order; "tracker-focused-" only with a tracker. None for the
    // menu-bar stage, which names its own image.
    static std::vector<std::string> stems(SnapshotStage stage, bool hasTracker);

    // The report poll: at most 120 checks, 0.5 s after each that finds no report.
    static constexpr int reportChecks = 120;
    static constexpr std::chrono::milliseconds reportPoll{500};
    static constexpr std::chrono::milliseconds shortWait{1000};
    static constexpr std::chrono::milliseconds settleWait{2000};
};

}  // namespace morrowlake
