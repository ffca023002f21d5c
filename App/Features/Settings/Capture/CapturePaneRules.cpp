#include "App/Features/Settings/Capture/CapturePaneRules.hpp"

#include <memory>

#include "Core/Presentation/OnboardingSteps.hpp"

namespace morrowlake {

std::string_view CapturePaneRules::symbol(CollectorKind kind) {
    switch (kind.value) {
        case CollectorKind::session: return "person.crop.circle";
        case CollectorKind::window: return "macwindow";
        case CollectorKind::file: return "folder";
        case CollectorKind::agents: return "terminal";
        case CollectorKind::claudeInbox: return "curlybraces";
        case CollectorKind::codexSessions: return "terminal";
        case CollectorKind::wifi: return "wifi";
        case CollectorKind::devices: return "mic";
        case CollectorKind::power: return "cup.and.saucer";
        case CollectorKind::vpn: return "network.badge.shield.half.filled";
    }
    return "questionmark";
}

CapturePaneRules::CollectorRow CapturePaneRules::collectorRow(CollectorKind kind, const CollectorStatus& status,
                                                              bool captureEnabled, bool paused) {
    CollectorRow row{kind, std::string(kind.displayName()), std::string(symbol(kind)), {}, false, std::nullopt};
    if (!captureEnabled) {
        row.status = "capture off";
    } else if (paused) {
        row.status = "paused";
    } else {
        row.status = status.shortDescription();
    }
    row.secondary = status.value == CollectorStatus::running;
    if (kind == CollectorKind::file) {
        if (status.value != CollectorStatus::running)
            row.button = RowButton{RowButton::chooseFolders, "Choose folders\u2026", "Choose folders to restore file access"};
    } else if (status.value == CollectorStatus::missingPermission && kind != CollectorKind::window) {
        row.button = RowButton{RowButton::grant, "Grant " + status.text, "Grant the " + status.text + " permission"};
    }
    return row;
}

std::vector<CapturePaneRules::CollectorRow> CapturePaneRules::collectorRows(
    const std::map<CollectorKind, CollectorStatus>& statuses, bool captureEnabled, bool paused) {
    std::vector<CollectorRow> rows;
    for (CollectorKind kind : CollectorKind::allCases()) {
        auto found = statuses.find(kind);
        if (found != statuses.end()) rows.push_back(collectorRow(kind, found->second, captureEnabled, paused));
    }
    return rows;
}

bool CapturePaneRules::showsAccessibilityRecovery(const std::map<CollectorKind, CollectorStatus>& statuses) {
    auto found = statuses.find(CollectorKind::window);
    return found != statuses.end() && found->second.value == CollectorStatus::missingPermission;
}

CapturePaneRules::CaptureSection CapturePaneRules::captureSection(bool captureEnabled, bool wiringExists, bool isPaused,
                                                                  const std::optional<Instant>& pausedUntil,
                                                                  const Calendar& calendar, const Locale& locale) {
    if (!captureEnabled) return {CaptureSection::captureOff, {}};
    if (wiringExists && isPaused)
        return {CaptureSection::paused, pausedUntil ? shortTime(*pausedUntil, calendar, locale) : std::string(noDeadline)};
    return {CaptureSection::pauseButtons, {}};
}

std::string CapturePaneRules::shortTime(Instant instant, const Calendar& calendar, const Locale& locale) {
    std::string text = calendar.formatStyled(instant, Calendar::Style::none, Calendar::Style::shortStyle, locale);
    return text.empty() ? calendar.format(instant, "HH:mm") : text;
}

CapturePaneRules::HookRow CapturePaneRules::hookRow(const ClaudeHookStatus& status) {
    // Our entries present: the quiet style and Remove; an install is offered unless the hook is
    // complete or the file cannot be read.
    return {OnboardingSteps::claudeHookShortStatus(status), status.isInstalled(), status.needsUpdate(),
            status.isInstalled()};
}

std::optional<std::string> CapturePaneRules::noisyFootnote(bool wiringExists, const std::vector<NoisyDirectory>& noisy) {
    if (!wiringExists || noisy.empty()) return std::nullopt;
    std::string text = noisyPrefix;
    for (std::size_t index = 0; index < noisy.size(); ++index) {
        if (index > 0) text += ", ";
        text += noisy[index].dir;
    }
    return text;
}

bool CapturePaneRules::showsGnomeExtension(const WindowSource::Session& session) {
    // By the session's own words: no compositor is asked.
    return WindowSource::choose(session, nullptr).kind == WindowSource::gnomeShell;
}

CapturePaneRules::GnomeExtensionRow CapturePaneRules::gnomeExtensionRow(
    platform::gnome::GnomeShellExtensionInstaller::State state) {
    using State = platform::gnome::GnomeShellExtensionInstaller::State;
    switch (state) {
        case State::notInstalled:
            return {"not installed", false,
                    RowButton{RowButton::grant, "Install", "Install the Morrowlake GNOME Shell extension"}};
        case State::disabled:
            return {"installed, not running", false,
                    RowButton{RowButton::grant, "Turn on", "Turn on the Morrowlake GNOME Shell extension"}};
        case State::running: return {"running", true, std::nullopt};
    }
    return {"not installed", false, std::nullopt};
}

std::string CapturePaneRules::gnomeExtensionMessage(bool installing,
                                                    const platform::gnome::GnomeShellExtensionInstaller::Outcome& outcome) {
    using Outcome = platform::gnome::GnomeShellExtensionInstaller::Outcome;
    switch (outcome.value) {
        case Outcome::enabled:
            return installing ? "Installed. Log out and log in again to start it." : "Turned on.";
        case Outcome::enabledAtLogin:
            return installing ? "Installed. Log out and log in again to start it."
                              : "Turned on for your next login. Log out and log in again to start it.";
        case Outcome::notEnabled:
            return installing ? "Installed. Log out and log in again, then choose Turn on."
                              : "GNOME Shell did not turn the extension on. Log out and log in again, then choose "
                                "Turn on.";
        case Outcome::notWritten: return "Could not install the extension: " + outcome.reason + ".";
    }
    return {};
}

bool CapturePaneRules::isScrollTag(const std::optional<std::string>& anchor) {
    return anchor && (*anchor == "always-ignore" || *anchor == "device-usage" || *anchor == "power");
}

}  // namespace morrowlake
