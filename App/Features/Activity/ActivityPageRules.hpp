#pragma once

#include <optional>
#include <string>
#include <vector>

#include "App/Features/Activity/ActivityPageModel.hpp"

#include "Core/Calendar/Calendar.hpp"
#include "Core/Calendar/HistoryRange.hpp"
#include "Core/Foundation/Clock.hpp"

namespace morrowlake {

class ActivityModel;
class Navigator;

// What the activity page decides without drawing: its load and focus keys, its rows,
// the chart width it asks the model for, and the texts of its notices. Plain functions of the
// models they are given, main thread.
struct ActivityPageRules {
    using PageRow = ActivityPageModel::PageRow;

    // The load key: a new one reloads the period.
    struct Request {
        HistoryRange period;
        bool ready = false;
        int revision = 0;
        int refresh = 0;
        std::string day;
        friend bool operator==(const Request&, const Request&) = default;
    };
    // The focus key: the focus revision and the loaded tracker lanes.
    struct FocusRequest {
        int revision = 0;
        std::vector<std::string> lanes;
        friend bool operator==(const FocusRequest&, const FocusRequest&) = default;
    };

    // What closes the summary row.
    enum class SummaryDetail { none, dayRhythm, patterns };

    static constexpr double minimumChartWidth = 280;
    static constexpr double chartStep = 24;
    static constexpr double chartInsets = 80;
    // A period of more days than this reloads on every tenth refresh tick only.
    static constexpr int longPeriodDays = 31;
    static constexpr int longPeriodDivisor = 10;

    static constexpr const char* emptyTitle = "No activity in this period";
    static constexpr const char* emptySymbol = "chart.bar.xaxis";
    static constexpr const char* emptyDescription =
        "Choose a wider period, or leave capture running to see activity here.";
    // A period of retained days only: nothing is missing from the setup, the detail has aged out.
    static constexpr const char* retainedEmptyTitle = "Only daily summaries remain for this period";
    static constexpr const char* retainedEmptyDescription =
        "Its detailed history was cleared after the retention window in Settings \u203a Retention. Its summary is "
        "below.";
    static constexpr const char* errorTitle = "Could not load activity";
    static constexpr const char* errorSymbol = "exclamationmark.triangle";
    static constexpr const char* retryTitle = "Try again";
    static constexpr const char* loadingTitle = "Loading activity…";
    static constexpr const char* timelineTitle = "Timeline";
    static constexpr const char* statisticsTitle = "Statistics";
    static constexpr const char* retainedTitle = "Older daily summaries";
    static constexpr const char* noticeSymbol = "info.circle";
    static constexpr const char* footnote =
        "Websites are included in app time. Projects can combine focused and agent time. Trackers count "
        "overlapping intervals once. Wi-Fi shows observed time; microphone and camera show when an app had them "
        "open, not calls; Screen kept on is not focus time; Wi-Fi, VPN, microphone, camera and Kept awake describe "
        "the computer, not your work; file changes do not imply time spent.";

    // The closing footnote in this desktop's words.
    static std::string footnoteText();

    // 1, or 10 for a period of more than 31 days (`all` counts as long whatever it resolves to).
    static int refreshDivisor(const HistoryRange& period, Instant now, const Calendar& calendar);
    static Request request(const HistoryRange& period, bool ready, int historyRevision, int refreshTick,
                           const std::string& currentDayKey, Instant now, const Calendar& calendar);
    static FocusRequest focusRequest(const ActivityModel& model);

    // The page's rows of what the model holds now.
    static std::vector<PageRow> pageRows(const ActivityModel& model, const ActivityPageModel& page);
    // The width of the chart column for an available width, in steps of 24, never under 280.
    static double chartWidth(double available, double labelWidth, double totalWidth);
    // "1 hour per segment" / "1 day per column".
    static std::string scaleCaption(const TimelineScale& scale);
    // The history notice; none without missing days.
    static std::optional<std::string> historyNotice(int availableDays, int missingDays);
    static SummaryDetail summaryDetail(const ActivityModel& model);
    // Whether the period's days with anything recorded all keep only their daily summaries: no
    // timeline, and retained days to summarise. Its empty state then says so, with no checklist.
    static bool isRetainedOnly(const ActivityModel& model);

    // The focused tracker's lane among the loaded tracker lanes; none without one.
    static std::optional<std::string> focusedLane(const ActivityModel& model);
    // The timeline lane the navigator's highlight names, once its day's lanes are loaded.
    static std::optional<std::string> routedLane(const Navigator& navigator, const ActivityModel& model,
                                                 const Calendar& calendar);
};

}  // namespace morrowlake
