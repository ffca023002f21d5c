#include "Collectors/Apps/ProcessApps.hpp"

#include "Support/ProcessFixtures.hpp"
#include "Support/TemporaryDirectory.hpp"

#include <gtest/gtest.h>

#include <map>

namespace morrowlake {
namespace {

using testing::FixtureProcess;
using testing::TemporaryDirectory;
using testing::writeDesktopFile;
using testing::writeProcess;

class FakeRunningApplications final : public RunningApplications {
public:
    std::map<int32_t, DeviceApp> windows;
    std::vector<int32_t> asked;

    std::optional<DeviceApp> application(int32_t pid) override {
        asked.push_back(pid);
        auto found = windows.find(pid);
        if (found == windows.end()) return std::nullopt;
        return found->second;
    }
    std::optional<DeviceApp> firstApplication(std::string_view bundleID) override {
        for (const auto& [pid, app] : windows)
            if (app.bundleID == bundleID) return app;
        return std::nullopt;
    }
};

struct ProcessAppsTest : ::testing::Test {
    TemporaryDirectory proc, data;
    std::shared_ptr<platform::proc::ProcReader> reader = std::make_shared<platform::proc::ProcReader>(proc.path());
    std::shared_ptr<FakeRunningApplications> running = std::make_shared<FakeRunningApplications>();
    ProcessApps apps{running,
                     std::make_shared<AppIdentity>(reader, std::make_shared<platform::desktop::DesktopEntries>(
                                                               std::vector<std::filesystem::path>{data.path()})),
                     reader};

    void process(int32_t pid, int32_t parent, std::string exe, std::string cgroup = "0::/\n") {
        FixtureProcess p;
        p.exe = std::move(exe);
        p.parent = parent;
        p.cgroup = std::move(cgroup);
        writeProcess(proc.path(), pid, p);
    }
};

TEST_F(ProcessAppsTest, ARunningApplicationStandsForItselfAndAHelperForItsContainer) {
    writeDesktopFile(data.path(), "org.gnome.Terminal", "Name=Terminal\n");
    running->windows[100] = {"org.mozilla.firefox", "Firefox"};
    running->windows[300] = {"org.gnome.Terminal", "GNOME Terminal"};
    process(100, 1, "/usr/lib/firefox/firefox", "0::/app.slice/app-gnome-org.gnome.Terminal-1.scope\n");
    process(200, 1, "/usr/bin/pw-record", "0::/app.slice/app-gnome-org.gnome.Terminal-1.scope\n");
    process(201, 1, "/usr/bin/pw-record", "0::/\n");

    EXPECT_EQ(apps.resolve(100), (DeviceApp{"org.mozilla.firefox", "Firefox"}));
    // Credited to the scope's application, named as its running window names it.
    EXPECT_EQ(apps.resolve(200), (DeviceApp{"org.gnome.Terminal", "GNOME Terminal"}));
    EXPECT_EQ(apps.resolve(201), std::nullopt);
    // Without a running Safari a web-engine process is nobody's.
    EXPECT_EQ(apps.resolve(201, std::string("com.apple.WebKit.GPU")), std::nullopt);
    EXPECT_EQ(apps.resolve(0), std::nullopt);
}

TEST_F(ProcessAppsTest, LaunchingAppWalksParentsUpToTheDepthAndNeverResolvesProcessOne) {
    running->windows[10] = {"org.gnome.Terminal", "Terminal"};
    running->windows[1] = {"init", "init"};
    process(10, 1, "/usr/libexec/gnome-terminal-server");
    process(11, 10, "/usr/bin/bash");
    process(12, 11, "/usr/bin/ffmpeg");
    process(30, 1, "/usr/bin/orphan");

    EXPECT_EQ(apps.launchingApp(12, 2), (DeviceApp{"org.gnome.Terminal", "Terminal"}));
    EXPECT_EQ(apps.launchingApp(12, 1), std::nullopt);  // bash is no application
    running->asked.clear();
    EXPECT_EQ(apps.launchingApp(12, 0), std::nullopt);
    EXPECT_TRUE(running->asked.empty());
    EXPECT_EQ(apps.launchingApp(30, 5), std::nullopt);
    EXPECT_TRUE(running->asked.empty());  // the parent is process 1
}

TEST_F(ProcessAppsTest, OutermostAppIsThePathUpToTheFirstAppComponent) {
    EXPECT_EQ(ProcessApps::outermostApp("/Applications/Outer.app/Contents/Frameworks/Inner.app/Contents/MacOS/x"),
              "/Applications/Outer.app");
    EXPECT_EQ(ProcessApps::outermostApp("/usr/bin/firefox"), std::nullopt);
    EXPECT_EQ(ProcessApps::outermostApp("/opt/Thing.APP/bin"), std::nullopt);  // case-sensitive
}

}  // namespace
}  // namespace morrowlake
