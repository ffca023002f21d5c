#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Collectors/Files/NoisyDirectory.hpp"
#include "Collectors/Framework/CollectorKind.hpp"
#include "Collectors/Framework/CollectorStatus.hpp"
#include "Collectors/Window/WindowSource.hpp"
#include "Core/Agents/Claude/ClaudeHookStatus.hpp"
#include "Core/Calendar/Calendar.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Core/Foundation/Locale.hpp"
#include "Platform/Linux/GNOME/GnomeShellExtensionInstaller.hpp"

namespace morrowlake {

// What the Capture pane shows, worked out from the model's state on every change: each
// collector's row, the "Capture" section's pause controls, the Claude Code hook row and the
// folders' footnotes. Pure.
struct CapturePaneRules {
    CapturePaneRules() = delete;

    static constexpr const char* permissionsFootnote =
        "Window titles need an X11 session whose window manager names the active window, a wlroots compositor such "
        "as sway, KDE Plasma, or GNOME with the Morrowlake extension. Wi-Fi names and the other collectors need no "
        "permission.";
    static constexpr const char* recoveryTitle = "Window titles on this display";
    static constexpr const char* recoveryNotAuthorised =
        "Window titles need a desktop that says which window is active: an X11 session whose window manager names "
        "it, a wlroots compositor such as sway, KDE Plasma, or GNOME with the Morrowlake extension. XWayland's "
        "windows alone do not count.";
    static constexpr const char* recoverySteps =
        "Log in to an X11 session, or to sway, Hyprland, labwc or KDE Plasma on Wayland, or install the GNOME Shell "
        "extension below, then choose Check again. Restart Morrowlake if window titles still do not appear.";
    static constexpr const char* showInFinder = "Show this app in the file manager";
    static constexpr const char* captureOffFootnote = "Capture is off. Turn on Record activity above to resume recording.";
    static constexpr const char* noFolders = "No folders yet \u2014 file activity is off.";
    static constexpr const char* restoreFootnote =
        "To restore access to an existing folder, choose it again. Your watched folders stay selected.";
    static constexpr const char* noisyPrefix = "Noisy right now: ";
    static constexpr const char* noDeadline = "\u2014";

    // The small button of a collector row.
    struct RowButton {
        enum Action { chooseFolders, grant };
        Action action;
        std::string title;
        std::string accessibilityLabel;
        bool operator==(const RowButton&) const = default;
    };
    struct CollectorRow {
        CollectorKind kind;
        std::string title;
        std::string symbol;
        std::string status;
        bool secondary;  // the status drawn in the secondary style
        std::optional<RowButton> button;
        bool operator==(const CollectorRow&) const = default;
    };

    static std::string_view symbol(CollectorKind kind);
    // "capture off" over "paused" over the status's own words; the secondary style only for a
    // running collector, whichever words show. The file row offers the folder chooser whenever
    // it is not running and never a grant; another row offers a grant for a missing permission,
    // except the window row: nothing grants window titles here (a session without an X11
    // window manager that names the active window cannot be fixed from a button).
    static CollectorRow collectorRow(CollectorKind kind, const CollectorStatus& status, bool captureEnabled, bool paused);
    // One row per collector that has reported, in the collectors' order.
    static std::vector<CollectorRow> collectorRows(const std::map<CollectorKind, CollectorStatus>& statuses,
                                                   bool captureEnabled, bool paused);
    // While the window collector reports any missing permission.
    static bool showsAccessibilityRecovery(const std::map<CollectorKind, CollectorStatus>& statuses);

    // The "Capture" section: exactly one of three contents, the first that holds.
    struct CaptureSection {
        enum Case { captureOff, paused, pauseButtons };
        Case value;
        std::string pausedUntil;  // paused: the deadline's time, or "—" without one
        bool operator==(const CaptureSection&) const = default;
    };
    static CaptureSection captureSection(bool captureEnabled, bool wiringExists, bool isPaused,
                                         const std::optional<Instant>& pausedUntil, const Calendar& calendar,
                                         const Locale& locale);
    // A time without date in the locale's short style, in the calendar's zone.
    static std::string shortTime(Instant instant, const Calendar& calendar, const Locale& locale);

    // The Claude Code hook row: the short words, their style and the two buttons.
    struct HookRow {
        std::string words;
        bool secondary;
        bool install;
        bool remove;
        bool operator==(const HookRow&) const = default;
    };
    static HookRow hookRow(const ClaudeHookStatus& status);

    // "Noisy right now: a, b"; none without a wiring or without noisy directories.
    static std::optional<std::string> noisyFootnote(bool wiringExists, const std::vector<NoisyDirectory>& noisy);

    // The GNOME Shell extension's section, shown only in a GNOME session on Wayland.
    static constexpr const char* gnomeExtensionTitle = "GNOME Shell extension";
    static constexpr const char* gnomeExtensionExplanation =
        "GNOME Shell shows other programs none of its windows. Morrowlake's extension tells Morrowlake which window "
        "has the focus: its application and title, nothing else.";
    static constexpr const char* gnomeExtensionStep =
        "On Wayland, GNOME loads a new extension only after you log out and log in again. If it is not running "
        "then, choose Turn on.";
    static bool showsGnomeExtension(const WindowSource::Session& session);
    // The extension's state in short words, their style and the one button, if any.
    struct GnomeExtensionRow {
        std::string words;
        bool secondary;
        std::optional<RowButton> button;  // grant: install or turn on
        bool operator==(const GnomeExtensionRow&) const = default;
    };
    static GnomeExtensionRow gnomeExtensionRow(platform::gnome::GnomeShellExtensionInstaller::State state);
    // The sentence after Install (`installing`) or Turn on.
    static std::string gnomeExtensionMessage(bool installing,
                                             const platform::gnome::GnomeShellExtensionInstaller::Outcome& outcome);

    // The section tags the window snapshot may scroll to; any other anchor scrolls nothing.
    static bool isScrollTag(const std::optional<std::string>& anchor);
};

}  // namespace morrowlake
