#include "Collectors/Framework/CaptureSummary.hpp"


namespace morrowlake {

CaptureSummary::CaptureSummary(bool enabled, bool isPaused, const std::map<CollectorKind, CollectorStatus>& statuses)
    : value(stopped) {
    if (!enabled) {
        value = off;
        return;
    }
    if (isPaused) {
        value = paused;
        return;
    }
    bool someRunning = false;
    bool someAttention = false;
    for (const auto& [kind, status] : statuses) {
        if (status.isRunning()) someRunning = true;
        switch (status.value) {
            case CollectorStatus::missingPermission:
            case CollectorStatus::error:
            case CollectorStatus::notice:
            case CollectorStatus::stopped: someAttention = true; break;
            case CollectorStatus::running:
            case CollectorStatus::disabled: break;
        }
    }
    if (someAttention) value = someRunning ? limited : needsAttention;
    else value = someRunning ? collecting : stopped;
}

std::string_view CaptureSummary::title() const {
    switch (value) {
        case starting: return "Starting\u2026";
        case off: return "Capture off";
        case paused: return "Capture paused";
        case stopped: return "Capture stopped";
        case needsAttention: return "Capture needs attention";
        case limited: return "Limited capture";
        case collecting: return "Collecting";
    }
    return {};
}

std::string_view CaptureSummary::detail() const {
    switch (value) {
        case starting: return "Morrowlake is starting.";
        case off: return "New activity is not being recorded. Turn capture on in Settings.";
        case paused: return "New activity is not being recorded until capture resumes.";
        case stopped: return "No activity sources are running. Review Capture settings.";
        case needsAttention: return "Activity sources need attention. Review Capture settings.";
        case limited: return "Some activity sources need attention. Review Capture settings.";
        case collecting: {
            static const std::string text = std::string("Activity is being recorded locally on your computer.");
            return text;
        }
    }
    return {};
}

std::string_view CaptureSummary::symbol() const {
    switch (value) {
        case starting: return "clock";
        case off:
        case stopped: return "stop.circle";
        case paused: return "pause.circle";
        case needsAttention:
        case limited: return "exclamationmark.circle";
        case collecting: return "record.circle";
    }
    return {};
}

}  // namespace morrowlake
