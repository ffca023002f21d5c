#include "App/Features/Settings/Capture/CapturePaneRules.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace morrowlake {
namespace {

using Rules = CapturePaneRules;
using Button = Rules::RowButton;

std::optional<Button> chooseFolders() {
    return Button{Button::chooseFolders, "Choose folders\u2026", "Choose folders to restore file access"};
}
std::optional<Button> grant(const std::string& what) {
    return Button{Button::grant, "Grant " + what, "Grant the " + what + " permission"};
}

// Every status of a collector under the switch and the pause: its words, their style and its button.
TEST(CapturePaneRulesTest, CollectorRowsTakeTheirWordsStyleAndButtonFromTheSwitchPauseAndStatus) {
    const CollectorStatus running = CollectorStatus::makeRunning();
    const CollectorStatus stopped = CollectorStatus::makeStopped();
    const CollectorStatus disabled = CollectorStatus::makeDisabled();
    const CollectorStatus notice = CollectorStatus::makeNotice("watching 3 folders");
    const CollectorStatus failed = CollectorStatus::makeError("disk full");
    const CollectorStatus noLocation = CollectorStatus::makeMissingPermission("Location Services");
    const CollectorStatus noWindows = CollectorStatus::makeMissingPermission("Accessibility");
    const CollectorStatus noFolder = CollectorStatus::makeMissingPermission("Full Disk Access");
    struct Case {
        const char* name;
        CollectorKind kind;
        CollectorStatus status;
        bool enabled;
        bool paused;
        std::string words;
        bool secondary;
        std::optional<Button> button;
    };
    const std::vector<Case> cases = {
        {"running", CollectorKind::session, running, true, false, "running", true, std::nullopt},
        {"stopped", CollectorKind::session, stopped, true, false, "stopped", false, std::nullopt},
        {"disabled", CollectorKind::vpn, disabled, true, false, "disabled", false, std::nullopt},
        {"notice", CollectorKind::agents, notice, true, false, "watching 3 folders", false, std::nullopt},
        {"error", CollectorKind::power, failed, true, false, "error: disk full", false, std::nullopt},
        {"capture off wins over the pause", CollectorKind::session, running, false, true, "capture off", true, std::nullopt},
        {"capture off, stopped", CollectorKind::devices, stopped, false, false, "capture off", false, std::nullopt},
        {"paused", CollectorKind::session, running, true, true, "paused", true, std::nullopt},
        {"paused, in error", CollectorKind::power, failed, true, true, "paused", false, std::nullopt},
        {"Wi-Fi without location", CollectorKind::wifi, noLocation, true, false, "needs Location Services", false,
         grant("Location Services")},
        {"a grant still shows with capture off", CollectorKind::wifi, noLocation, false, false, "capture off", false,
         grant("Location Services")},
        {"another kind missing a permission", CollectorKind::devices, noFolder, true, false, "needs Full Disk Access",
         false, grant("Full Disk Access")},
        // Nothing grants window titles here: the words say what is missing and no button shows.
        {"windows without X11", CollectorKind::window, noWindows, true, false, "needs X11 window access", false,
         std::nullopt},
        // Under Wayland the row says where titles come from, or what this desktop lacks.
        {"windows from sway", CollectorKind::window, CollectorStatus::makeRunning("Window titles from sway"), true,
         false, "Window titles from sway", true, std::nullopt},
        {"windows on GNOME", CollectorKind::window,
         CollectorStatus::makeMissingPermission("the Morrowlake GNOME Shell extension"), true, false,
         "needs the Morrowlake GNOME Shell extension", false, std::nullopt},
        {"files running", CollectorKind::file, running, true, false, "running", true, std::nullopt},
        {"files stopped", CollectorKind::file, stopped, true, false, "stopped", false, chooseFolders()},
        {"files disabled", CollectorKind::file, disabled, true, false, "disabled", false, chooseFolders()},
        {"files in error", CollectorKind::file, failed, true, false, "error: disk full", false, chooseFolders()},
        {"files with a notice", CollectorKind::file, notice, true, false, "watching 3 folders", false, chooseFolders()},
        {"files never grant", CollectorKind::file, noFolder, true, false, "needs Full Disk Access", false, chooseFolders()},
        {"files paused", CollectorKind::file, stopped, true, true, "paused", false, chooseFolders()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Rules::CollectorRow row = Rules::collectorRow(c.kind, c.status, c.enabled, c.paused);
        EXPECT_EQ(row.title, c.kind.displayName());
        EXPECT_EQ(row.status, c.words);
        EXPECT_EQ(row.secondary, c.secondary);
        EXPECT_EQ(row.button, c.button);
    }
}

TEST(CapturePaneRulesTest, OnlyReportedCollectorsGetRowsInTheCollectorsOrder) {
    EXPECT_TRUE(Rules::collectorRows({}, true, false).empty()) << "before any collector reports";
    const std::map<CollectorKind, CollectorStatus> statuses = {
        {CollectorKind::vpn, CollectorStatus::makeDisabled()},
        {CollectorKind::window, CollectorStatus::makeMissingPermission("Accessibility")},
        {CollectorKind::session, CollectorStatus::makeRunning()},
    };
    std::vector<std::string> titles;
    std::vector<std::string> symbols;
    for (const Rules::CollectorRow& row : Rules::collectorRows(statuses, true, false)) {
        titles.push_back(row.title);
        symbols.push_back(row.symbol);
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Session", "Windows", "VPN"}));
    EXPECT_EQ(symbols, (std::vector<std::string>{"person.crop.circle", "macwindow", "network.badge.shield.half.filled"}));

    EXPECT_TRUE(Rules::showsAccessibilityRecovery(statuses));
    EXPECT_TRUE(Rules::showsAccessibilityRecovery({{CollectorKind::window, CollectorStatus::makeMissingPermission("")}}));
    EXPECT_FALSE(Rules::showsAccessibilityRecovery({{CollectorKind::window, CollectorStatus::makeRunning()}}));
    EXPECT_FALSE(Rules::showsAccessibilityRecovery(
        {{CollectorKind::wifi, CollectorStatus::makeMissingPermission("Location Services")}}));
}

TEST(CapturePaneRulesTest, TheCaptureSectionShowsOneContentTheFirstThatHolds) {
    Calendar calendar = Calendar::inTimeZone("Europe/Berlin");
    const Locale english{"en_US"};
    const Locale german{"de_DE"};
    const Instant deadline = Instant(std::chrono::seconds(1714599000));  // 2024-05-01 23:30 in Berlin
    using Section = Rules::CaptureSection;
    struct Case {
        const char* name;
        bool enabled;
        bool wiring;
        bool paused;
        std::optional<Instant> until;
        Locale locale;
        Section expected;
    };
    const std::vector<Case> cases = {
        {"capture off wins over a pause", false, true, true, deadline, english, {Section::captureOff, ""}},
        {"capture off without a wiring", false, false, false, std::nullopt, english, {Section::captureOff, ""}},
        {"paused until a time", true, true, true, deadline, english, {Section::paused, "11:30\u202fPM"}},
        {"in the locale's own style", true, true, true, deadline, german, {Section::paused, "23:30"}},
        {"paused without a deadline", true, true, true, std::nullopt, english, {Section::paused, "\u2014"}},
        {"running", true, true, false, std::nullopt, english, {Section::pauseButtons, ""}},
        {"no wiring yet: the pauses still show", true, false, false, std::nullopt, english, {Section::pauseButtons, ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Section section = Rules::captureSection(c.enabled, c.wiring, c.paused, c.until, calendar, c.locale);
        // ICU versions differ on the space before the day period; the test takes either.
        if (c.locale == english && section.pausedUntil == "11:30 PM") section.pausedUntil = "11:30\u202fPM";
        EXPECT_EQ(section, c.expected);
    }
}

TEST(CapturePaneRulesTest, TheHookRowFollowsTheHookStatus) {
    struct Case {
        ClaudeHookStatus status;
        Rules::HookRow row;
    };
    const std::vector<Case> cases = {
        {ClaudeHookStatus::makeInstalled("/opt/hook.sh"), {"installed", true, false, true}},
        {ClaudeHookStatus::makeInstalledElsewhere("/old/hook.sh"), {"installed elsewhere", true, true, true}},
        {ClaudeHookStatus::makeInstalledPartially("/opt/hook.sh", {"Stop", "SessionEnd"}),
         {"prompt times only", true, true, true}},
        {ClaudeHookStatus::makeInstalledPartially("/opt/hook.sh", {"SessionEnd"}), {"update available", true, true, true}},
        {ClaudeHookStatus::makeSettingsUnreadable("not JSON"), {"settings unreadable", false, false, false}},
        {ClaudeHookStatus::makeNotInstalled(), {"not installed", false, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row.words);
        EXPECT_EQ(Rules::hookRow(c.status), c.row);
    }
}

// The GNOME Shell extension's section: only GNOME on Wayland shows it; its words and button follow
// the extension's state, and each outcome has its sentence.
TEST(CapturePaneRulesTest, TheGnomeExtensionSectionFollowsTheSessionTheStateAndTheOutcome) {
    struct SessionCase {
        WindowSource::Session session;
        bool shows;
    };
    for (const SessionCase& c : {SessionCase{{"wayland", "wayland-0", "GNOME"}, true},
                                 SessionCase{{"wayland", "wayland-0", "ubuntu:GNOME"}, true},
                                 SessionCase{{"", "wayland-0", "GNOME-Classic:GNOME"}, true},
                                 SessionCase{{"x11", "", "ubuntu:GNOME"}, false},
                                 SessionCase{{"wayland", "wayland-0", "KDE"}, false},
                                 SessionCase{{"wayland", "wayland-1", "sway"}, false},
                                 SessionCase{{"", "", ""}, false}})
        EXPECT_EQ(Rules::showsGnomeExtension(c.session), c.shows) << c.session.sessionType << "/" << c.session.currentDesktop;

    using State = platform::gnome::GnomeShellExtensionInstaller::State;
    EXPECT_EQ(Rules::gnomeExtensionRow(State::notInstalled),
              (Rules::GnomeExtensionRow{"not installed", false,
                                        Button{Button::grant, "Install", "Install the Morrowlake GNOME Shell extension"}}));
    EXPECT_EQ(Rules::gnomeExtensionRow(State::disabled),
              (Rules::GnomeExtensionRow{"installed, not running", false,
                                        Button{Button::grant, "Turn on", "Turn on the Morrowlake GNOME Shell extension"}}));
    EXPECT_EQ(Rules::gnomeExtensionRow(State::running), (Rules::GnomeExtensionRow{"running", true, std::nullopt}));

    using Outcome = platform::gnome::GnomeShellExtensionInstaller::Outcome;
    struct OutcomeCase {
        bool installing;
        Outcome outcome;
        std::string sentence;
    };
    for (const OutcomeCase& c : {
             OutcomeCase{true, {Outcome::enabled, {}}, "Installed. Log out and log in again to start it."},
             OutcomeCase{true, {Outcome::enabledAtLogin, "gnome-extensions ended with status 2"},
                         "Installed. Log out and log in again to start it."},
             OutcomeCase{false, {Outcome::enabledAtLogin, "gnome-extensions ended with status 2"},
                         "Turned on for your next login. Log out and log in again to start it."},
             OutcomeCase{true, {Outcome::notEnabled, "gnome-extensions ended with status 2"},
                         "Installed. Log out and log in again, then choose Turn on."},
             OutcomeCase{true, {Outcome::notWritten, "cannot make /home/a/.local: Permission denied"},
                         "Could not install the extension: cannot make /home/a/.local: Permission denied."},
             OutcomeCase{false, {Outcome::enabled, {}}, "Turned on."},
             OutcomeCase{false, {Outcome::notEnabled, "gnome-extensions did not run"},
                         "GNOME Shell did not turn the extension on. Log out and log in again, then choose Turn on."},
         })
        EXPECT_EQ(Rules::gnomeExtensionMessage(c.installing, c.outcome), c.sentence);
}

TEST(CapturePaneRulesTest, NoisyFootnoteAndSnapshotTags) {
    const std::vector<NoisyDirectory> two = {{"/home/ada/code", "node_modules", 0, 0}, {"", "build", 0, 0}};
    EXPECT_EQ(Rules::noisyFootnote(true, two), "Noisy right now: node_modules, build");
    EXPECT_EQ(Rules::noisyFootnote(true, {two.front()}), "Noisy right now: node_modules");
    EXPECT_EQ(Rules::noisyFootnote(true, {}), std::nullopt);
    EXPECT_EQ(Rules::noisyFootnote(false, two), std::nullopt) << "before the capture wiring exists";

    for (const char* tag : {"always-ignore", "device-usage", "power"}) EXPECT_TRUE(Rules::isScrollTag(tag)) << tag;
    for (std::optional<std::string> other : std::vector<std::optional<std::string>>{
             std::nullopt, "collectors", "", "Power", "power "})
        EXPECT_FALSE(Rules::isScrollTag(other)) << other.value_or("(unset)");
}

}  // namespace
}  // namespace morrowlake
