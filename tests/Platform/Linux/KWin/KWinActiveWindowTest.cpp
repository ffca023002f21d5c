#include "Platform/Linux/KWin/KWinActiveWindow.hpp"

#include "Support/FakeKWin.hpp"
#include "Support/PrivateBus.hpp"
#include "Support/SwayServer.hpp"
#include "Support/TemporaryDirectory.hpp"

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <sys/stat.h>

#include <array>
#include <cstdlib>
#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

namespace morrowlake::platform::kwin {
namespace {

using namespace std::chrono_literals;

class ChangeWaiter {
public:
    void attach(KWinActiveWindow& source) {
        source.setChangeHandler([this] {
            std::lock_guard lock(mutex_);
            ++count_;
            changed_.notify_all();
        });
    }
    // Waits for the `n`th change (a failure guard, not a measure).
    bool waitFor(int n) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 20s, [&] { return count_ >= n; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
};

TEST(KWinActiveWindowTest, TheScriptIsLoadedRunReportsThroughOurObjectAndIsUnloaded) {
    testing::PrivateBus bus;
    if (bus.address().empty()) GTEST_SKIP() << "dbus-daemon did not start";
    testing::FakeKWin kwin(bus.address());
    ASSERT_TRUE(kwin.ready());
    kwin.setActive("org.kde.dolphin", "Home — Dolphin", "4242");
    testing::TemporaryDirectory folder;
    auto scripts = folder.path() / "kwin";
    {
        KWinActiveWindow source(bus.address(), scripts, 10s);
        ChangeWaiter waiter;
        waiter.attach(source);
        ASSERT_TRUE(source.start());
        EXPECT_TRUE(source.isRunning());
        EXPECT_TRUE(source.start()) << "a second start keeps the running script";

        // Reported once at load.
        ASSERT_TRUE(waiter.waitFor(1));
        EXPECT_EQ(source.active(), (KWinWindow{"org.kde.dolphin", "Home — Dolphin", 4242}));

        auto record = kwin.record();
        EXPECT_EQ(record.calls, (std::vector<std::string>{"isScriptLoaded", "loadScript morrowlake-active-window",
                                                          "run /Scripting/Script1"}));
        EXPECT_EQ(record.scriptPath, (scripts / "morrowlake-active-window.js").string());
        EXPECT_EQ(record.scriptMode, 0600);
        EXPECT_EQ(testing::fileMode(scripts), 0700u);
        // The script follows activation and caption changes in both KWin 5 and 6.
        for (const char* part : {"workspace.windowActivated", "workspace.clientActivated", "captionChanged",
                                 "resourceClass", "caption", "pid"})
            EXPECT_NE(record.scriptText.find(part), std::string::npos) << part;

        // A change, a window without pid, nothing active.
        testing::BusClient client(bus.address());
        EXPECT_EQ(client.call("org.kde.KWin", "/Test", "com.morrowlake.Test", "Report", "firefox",
                              "Morrowlake — Mozilla Firefox", "77"),
                  "");
        ASSERT_TRUE(waiter.waitFor(2));
        EXPECT_EQ(source.active(), (KWinWindow{"firefox", "Morrowlake — Mozilla Firefox", 77}));
        EXPECT_EQ(client.call("org.kde.KWin", "/Test", "com.morrowlake.Test", "Report", "kate", "notes.txt", ""), "");
        ASSERT_TRUE(waiter.waitFor(3));
        EXPECT_EQ(source.active(), (KWinWindow{"kate", "notes.txt", std::nullopt}));
        EXPECT_EQ(client.call("org.kde.KWin", "/Test", "com.morrowlake.Test", "Report", "", "", ""), "");
        ASSERT_TRUE(waiter.waitFor(4));
        EXPECT_EQ(source.active(), std::nullopt);

        // Anyone else on the bus is refused, and changes nothing.
        std::string ours = record.scriptText.substr(record.scriptText.find("callDBus(\"") + 10);
        ours = ours.substr(0, ours.find('"'));
        EXPECT_EQ(client.call(ours.c_str(), KWinActiveWindow::objectPath, KWinActiveWindow::interfaceName,
                              KWinActiveWindow::methodName, "evil", "spoofed", "1"),
                  "org.freedesktop.DBus.Error.AccessDenied");
        EXPECT_EQ(source.active(), std::nullopt);
        EXPECT_EQ(source.changes(), 4u);
    }
    // Unloaded when the source goes.
    auto calls = kwin.record().calls;
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "unloadScript morrowlake-active-window");
}

TEST(KWinActiveWindowTest, WhenKWinGoesTheScriptIsLoadedAgainIntoTheNextOne) {
    testing::PrivateBus bus;
    if (bus.address().empty()) GTEST_SKIP() << "dbus-daemon did not start";
    testing::TemporaryDirectory folder;
    auto first = std::make_unique<testing::FakeKWin>(bus.address());
    ASSERT_TRUE(first->ready());
    first->setActive("kate", "one", "");
    KWinActiveWindow source(bus.address(), folder.path(), 10s);
    ASSERT_TRUE(source.start());
    first.reset();  // KWin quits, and its scripts with it
    auto deadline = std::chrono::steady_clock::now() + 20s;  // a failure guard, not a measure
    while (source.isRunning() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(source.isRunning());
    EXPECT_EQ(source.active(), std::nullopt);

    testing::FakeKWin second(bus.address());
    ASSERT_TRUE(second.ready());
    second.setActive("firefox", "two", "9");
    ChangeWaiter waiter;
    ASSERT_TRUE(source.start());
    EXPECT_EQ(second.record().calls,
              (std::vector<std::string>{"isScriptLoaded", "loadScript morrowlake-active-window", "run /Scripting/Script1"}));
    deadline = std::chrono::steady_clock::now() + 20s;
    while (!source.active() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(source.active(), (KWinWindow{"firefox", "two", 9}));
}

TEST(KWinActiveWindowTest, WithoutKWinOrWithoutABusNothingStarts) {
    testing::TemporaryDirectory folder;
    {
        KWinActiveWindow source("unix:path=/nonexistent/morrowlake-no-bus", folder.path(), 1s);
        EXPECT_FALSE(source.start());
        EXPECT_FALSE(source.isRunning());
    }
    testing::PrivateBus bus;
    if (bus.address().empty()) GTEST_SKIP() << "dbus-daemon did not start";
    KWinActiveWindow source(bus.address(), folder.path(), 1s);
    EXPECT_FALSE(source.start()) << "no org.kde.KWin on the bus";
    EXPECT_EQ(source.active(), std::nullopt);
}

// KWin's engine cannot run here; node runs the script against a workspace that behaves as KWin 6's
// and as KWin 5's (signals with connect and disconnect, the active window, caption changes).
TEST(KWinActiveWindowTest, TheScriptFollowsActivationAndCaptionsInKWin5And6) {
    auto node = testing::programOnPath("node");
    if (!node) node = testing::programOnPath("nodejs");
    if (!node) GTEST_SKIP() << "node is not installed (scripts/setup installs it)";
    testing::TemporaryDirectory folder;
    testing::writeFile(folder / "script.js", KWinActiveWindow::script(":1.7"));
    testing::writeFile(folder / "workspace.js", R"JS(
function Signal() {
    var slots = [];
    return {
        connect: function (f) { slots.push(f); },
        disconnect: function (f) { slots = slots.filter(function (g) { return g !== f; }); },
        emit: function (a) { slots.slice().forEach(function (f) { f(a); }); },
        count: function () { return slots.length; },
    };
}
var calls = [];
function callDBus(service, path, iface, method) {
    calls.push([service, path, iface, method].concat(Array.prototype.slice.call(arguments, 4)).join("|"));
}
var a = { resourceClass: "kate", caption: "one", pid: 12, captionChanged: Signal() };
var b = { resourceClass: "firefox", caption: "two", pid: 0, captionChanged: Signal() };
var workspace = process.argv[3] === "6" ? { windowActivated: Signal(), activeWindow: a }
                                        : { clientActivated: Signal(), activeClient: a };
var activated = workspace.windowActivated || workspace.clientActivated;
eval(require("fs").readFileSync(process.argv[2], "utf8"));
a.caption = "one b"; a.captionChanged.emit();
activated.emit(b);
a.caption = "behind"; a.captionChanged.emit();
activated.emit(null);
console.log(calls.join("\n"));
console.log("listening " + a.captionChanged.count() + " " + b.captionChanged.count());
)JS");
    const std::string prefix = ":1.7|/com/morrowlake/ActiveWindow|com.morrowlake.ActiveWindow1|Changed|";
    const std::string expected = prefix + "kate|one|12\n" + prefix + "kate|one b|12\n" + prefix + "firefox|two|\n" +
                                 prefix + "||\nlistening 0 0\n";
    for (const char* version : {"5", "6"}) {
        std::string command = *node + " " + (folder / "workspace.js").string() + " " +
                              (folder / "script.js").string() + " " + version + " > " +
                              (folder / "out.txt").string() + " 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << testing::readFile(folder / "out.txt");
        EXPECT_EQ(testing::readFile(folder / "out.txt"), expected) << "KWin " << version;
    }
}

}  // namespace
}  // namespace morrowlake::platform::kwin
