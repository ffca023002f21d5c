#include "Collectors/Apps/AppIdentity.hpp"

#include "Support/ProcessFixtures.hpp"
#include "Support/TemporaryDirectory.hpp"

#include <gtest/gtest.h>

namespace morrowlake {
namespace {

using testing::FixtureProcess;
using testing::TemporaryDirectory;
using testing::writeDesktopFile;
using testing::writeProcess;

struct AppIdentityTest : ::testing::Test {
    TemporaryDirectory proc, data;
    AppIdentity identity{std::make_shared<platform::proc::ProcReader>(proc.path()),
                         std::make_shared<platform::desktop::DesktopEntries>(
                             std::vector<std::filesystem::path>{data.path()})};

    void process(int32_t pid, std::string exe, std::string cgroup, std::map<std::string, std::string> environment = {}) {
        FixtureProcess p;
        p.exe = std::move(exe);
        p.cgroup = std::move(cgroup);
        p.environment = std::move(environment);
        writeProcess(proc.path(), pid, p);
    }
};

TEST_F(AppIdentityTest, LaunchScopesOfTheCommonLaunchers) {
    using Scope = AppIdentity::LaunchScope;
    struct Case {
        std::string path;
        std::optional<Scope> scope;
    };
    const Case cases[] = {
        {"/user.slice/user-1000.slice/user@1000.service/app.slice/app-gnome-firefox\\x2desr-4242.scope",
         Scope{"firefox-esr", false}},
        {"/app.slice/app-org.kde.konsole-6f2e1c.scope", Scope{"org.kde.konsole", false}},
        {"/app.slice/app-flatpak-org.mozilla.firefox-1234.scope", Scope{"org.mozilla.firefox", true}},
        {"/app.slice/app-gnome-org.gnome.Nautilus@1a2b.service", Scope{"org.gnome.Nautilus", false}},
        {"/app.slice/snap.firefox.firefox-0b4e8a1c-7d3f-4a56-9e21-55c0d9a1b2c3.scope", Scope{"firefox_firefox", false}},
        {"/user.slice/user-1000.slice/session-2.scope", std::nullopt},
        {"/app.slice/app-nodash.scope", std::nullopt},
        {"/", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(AppIdentity::launchScope(c.path), c.scope) << c.path;
}

TEST_F(AppIdentityTest, BrowserAliasesMapOntoTheKnownIdentifiers) {
    const std::pair<std::string, std::string> cases[] = {
        {"firefox", "org.mozilla.firefox"},      {"Firefox", "org.mozilla.firefox"},
        {"firefox-esr", "org.mozilla.firefox"},  {"google-chrome", "com.google.Chrome"},
        {"Google-chrome", "com.google.Chrome"},  {"google-chrome-beta", "com.google.Chrome.beta"},
        {"brave-browser", "com.brave.Browser"},  {"microsoft-edge", "com.microsoft.edgemac"},
        {"com.microsoft.Edge", "com.microsoft.edgemac"},
        {"org.mozilla.firefox", "org.mozilla.firefox"},
        {"org.gnome.Terminal", "org.gnome.Terminal"},  // not a browser: unchanged, case kept
    };
    for (const auto& [linux, expected] : cases) EXPECT_EQ(AppIdentity::aliased(linux), expected) << linux;
}

TEST_F(AppIdentityTest, TheFirstKnownIdentifierWinsInOrder) {
    writeDesktopFile(data.path(), "org.mozilla.firefox", "Name=Firefox\n");
    writeDesktopFile(data.path(), "org.gnome.Terminal", "Name=Terminal\nExec=gnome-terminal\n");
    writeDesktopFile(data.path(), "code", "Name=Visual Studio Code\nStartupWMClass=Code\n");
    writeDesktopFile(data.path(), "google-chrome", "Name=Google Chrome\nExec=/usr/bin/google-chrome-stable %U\n");

    // Flatpak id from the sandbox's environment, before anything else.
    process(10, "/app/lib/firefox/firefox", "0::/app.slice/app-gnome-org.gnome.Terminal-1.scope\n",
            {{"FLATPAK_ID", "org.mozilla.firefox"}});
    // Flatpak id from the scope alone.
    process(11, "/app/bin/foliate", "0::/app.slice/app-flatpak-com.github.johnfactotum.Foliate-77.scope\n");
    // A desktop id from the launch scope that fits the window.
    process(12, "/usr/libexec/gnome-terminal-server", "0::/app.slice/app-gnome-org.gnome.Terminal-5.scope\n");
    // Started from the terminal: the inherited scope does not fit, the window class finds the entry.
    process(13, "/usr/share/code/code", "0::/app.slice/app-gnome-org.gnome.Terminal-5.scope\n");
    // GIO's launch variable.
    process(14, "/opt/google/chrome/chrome", "0::/\n", {{"GIO_LAUNCHED_DESKTOP_FILE", "/usr/share/applications/google-chrome.desktop"}});
    // Nothing but the class, then nothing but the executable.
    process(15, "/usr/bin/xterm", "0::/\n");
    process(16, "/usr/local/bin/mytool", "0::/\n");

    struct Case {
        std::optional<int32_t> pid;
        std::optional<std::string> instance, klass;
        DeviceApp expected;
    };
    const Case cases[] = {
        {10, "Navigator", "firefox", {"org.mozilla.firefox", "Firefox"}},
        {11, "foliate", "Foliate", {"com.github.johnfactotum.Foliate", "Foliate"}},
        {12, "gnome-terminal-server", "Gnome-terminal", {"org.gnome.Terminal", "Terminal"}},
        {13, "code", "Code", {"code", "Visual Studio Code"}},
        {14, "google-chrome", "Google-chrome", {"com.google.Chrome", "Google Chrome"}},
        {15, "xterm", "XTerm", {"XTerm", "XTerm"}},
        {15, "xterm", std::nullopt, {"xterm", "xterm"}},
        {16, std::nullopt, std::nullopt, {"mytool", "mytool"}},
        {99, std::nullopt, std::nullopt, {"unknown.99", "unknown.99"}},
        {std::nullopt, std::nullopt, std::nullopt, {"unknown.0", "unknown.0"}},
        {std::nullopt, "firefox", "firefox", {"org.mozilla.firefox", "Firefox"}},  // no pid: class lookup
    };
    for (const auto& c : cases)
        EXPECT_EQ(identity.application(c.pid, c.instance, c.klass), c.expected) << c.pid.value_or(0) << " "
                                                                                << c.klass.value_or("-");
}

TEST_F(AppIdentityTest, AWindowlessProcessBelongsToItsSandboxOrInstalledLaunchScope) {
    writeDesktopFile(data.path(), "org.gnome.Terminal", "Name=Terminal\n");
    process(20, "/usr/bin/arecord", "0::/app.slice/app-gnome-org.gnome.Terminal-5.scope\n");
    process(21, "/app/bin/zoom", "0::/app.slice/app-flatpak-us.zoom.Zoom-3.scope\n");
    process(22, "/usr/bin/daemon", "0::/app.slice/app-gnome-notinstalled-3.scope\n");
    EXPECT_EQ(identity.containingApplication(20), (DeviceApp{"org.gnome.Terminal", "Terminal"}));
    EXPECT_EQ(identity.containingApplication(21), (DeviceApp{"us.zoom.Zoom", "us.zoom.Zoom"}));
    EXPECT_EQ(identity.containingApplication(22), std::nullopt);
    EXPECT_EQ(identity.containingApplication(23), std::nullopt);
}

}  // namespace
}  // namespace morrowlake
