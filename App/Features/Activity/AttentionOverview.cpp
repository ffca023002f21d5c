#include "App/Features/Activity/AttentionOverview.hpp"

#include "App/Features/MainWindow/Navigator.hpp"
#include "App/Shell/MainWindowOpener.hpp"
#include "Core/Calendar/ActiveTimeFormatting.hpp"
#include "Core/Calendar/DateFormatter.hpp"
#include "Core/Presentation/ActivityDetails.hpp"

namespace morrowlake {

namespace {

const char* const accessibilityDetail =
    "Morrowlake records focused apps and window titles in an X11 session whose window manager names the active "
    "window. Log in to such a session; collection starts from then.";

}  // namespace

bool AttentionOverview::needsPermission() const {
    return windowStatus && windowStatus->value == CollectorStatus::missingPermission;
}

bool AttentionOverview::showsNotice() const { return includesToday && (needsPermission() || isPaused); }

std::optional<AttentionOverview::Notice> AttentionOverview::captureNotice() const {
    if (!showsNotice()) return std::nullopt;
    if (isPaused) {
        return Notice{"Capture is paused", "Resume capture to record where your attention goes.", "Resume",
                      "Resume activity capture", Notice::Action::resume, true};
    }
    return Notice{"App & website capture needs X11 window access",
                  accessibilityDetail,
                  "Check window access\u2026",
                  "Check X11 window access again",
                  Notice::Action::requestAccessibility,
                  canRequestAccessibility};
}

std::optional<std::string> AttentionOverview::recordedText() const {
    if (summary.recordedSeconds <= 0) return std::nullopt;
    return ActiveTimeFormatting::duration(summary.recordedSeconds) + " recorded";
}

std::string AttentionOverview::recordedHoverText() const {
    return period + "\nRecorded attention: " + ActivityDetails::duration(summary.recordedSeconds) +
           "\nWebsite time is included in app time.";
}

AttentionOverview::Ranking AttentionOverview::ranking(std::string_view title,
                                                      const std::vector<AttentionSummary::Entry>& entries,
                                                      bool isWebsite, std::string_view empty) const {
    Ranking ranking{std::string(title), {}, std::string(empty), isWebsite};
    for (const AttentionSummary::Entry& entry : entries) {
        ranking.rows.push_back({entry.name, entry.duration() + " \u00B7 " + entry.percentage(), entry.fraction,
                                ActivityDetails::attention(entry, period, isWebsite)});
    }
    return ranking;
}

AttentionOverview::Ranking AttentionOverview::appRanking() const {
    return ranking("Top apps", summary.apps, false, "App names are hidden or folded into Other in this record.");
}

AttentionOverview::Ranking AttentionOverview::siteRanking() const {
    return ranking("Websites", summary.sites, true,
                   "No website domains in this record. URLs are available only when the focused browser exposes "
                   "them.");
}

std::string AttentionOverview::coverageNote() const {
    std::string note = "From retained places. Website time is included in app time; percentages use recorded attention.";
    if (summary.hiddenSeconds > 0) {
        note += " " + ActiveTimeFormatting::duration(summary.hiddenSeconds) + " hidden by privacy rules.";
    }
    if (summary.unnamedSeconds > 0) {
        note += " " + ActiveTimeFormatting::duration(summary.unnamedSeconds) + " folded into Other.";
    }
    return note;
}

AttentionOverview::Body AttentionOverview::body() const {
    if (summary.recordedSeconds > 0) return Body::rankings;
    return showsNotice() ? Body::nothing : Body::emptyRow;
}

std::string AttentionOverview::emptyMessage() const {
    if (!includesToday) {
        return "No app or website activity was retained for this period. Enabling capture now cannot fill past gaps.";
    }
    if (windowStatus && !windowStatus->isRunning()) {
        return "App & website capture is " + windowStatus->shortDescription() +
               ". Check Capture settings to see what is available.";
    }
    return "No app or website activity recorded yet. Focused windows are sampled while you are active; browser URLs "
           "depend on what the app exposes.";
}

void AttentionOverview::openCaptureSettings(Navigator& navigator) {
    navigator.settingsPane = SettingsPane::capture;
    if (!MainWindowOpener::settingsOpener) return;
    MainWindowOpener::settingsOpener();
    if (MainWindowOpener::activateApplication) MainWindowOpener::activateApplication();
}

}  // namespace morrowlake
