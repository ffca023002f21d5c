#include "Platform/Linux/GNOME/GnomeShellActiveWindow.hpp"

#include "Support/FakeGnomeShellExtension.hpp"
#include "Support/PrivateBus.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace morrowlake::platform::gnome {
namespace {

using namespace std::chrono_literals;

class ShellChangeWaiter {
public:
    void attach(GnomeShellActiveWindow& source) {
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

TEST(GnomeShellActiveWindowTest, TheExtensionsAnswerAndSignalsAreTheWindowAndOnlyItsOwnSignalsCount) {
    testing::PrivateBus bus;
    if (bus.address().empty()) GTEST_SKIP() << "dbus-daemon did not start";
    testing::FakeGnomeShellExtension extension(bus.address(), "org.gnome.Nautilus", "Home", 4242);
    ASSERT_TRUE(extension.ready());

    GnomeShellActiveWindow source(bus.address(), 10s);
    ShellChangeWaiter waiter;
    waiter.attach(source);
    ASSERT_TRUE(source.start());
    EXPECT_TRUE(source.isRunning());
    EXPECT_TRUE(source.start()) << "a second start keeps following";
    // Asked at start.
    ASSERT_TRUE(waiter.waitFor(1));
    EXPECT_EQ(source.active(), (GnomeShellWindow{"org.gnome.Nautilus", "Home", 4242}));

    testing::GnomeShellBusClient client(bus.address());
    // A title change, then another window, without pid.
    ASSERT_TRUE(client.focus("org.gnome.Nautilus", "Downloads", 4242));
    ASSERT_TRUE(waiter.waitFor(2));
    EXPECT_EQ(source.active(), (GnomeShellWindow{"org.gnome.Nautilus", "Downloads", 4242}));
    ASSERT_TRUE(client.focus("firefox", "Morrowlake — Mozilla Firefox", 0));
    ASSERT_TRUE(waiter.waitFor(3));
    EXPECT_EQ(source.active(), (GnomeShellWindow{"firefox", "Morrowlake — Mozilla Firefox", std::nullopt}));

    // Someone else signalling the same words changes nothing: the next change is the owner's.
    ASSERT_TRUE(client.spoof("evil", "spoofed", 1));
    ASSERT_TRUE(client.focus("org.gnome.TextEditor", "notes.txt", 77));
    ASSERT_TRUE(waiter.waitFor(4));
    EXPECT_EQ(source.active(), (GnomeShellWindow{"org.gnome.TextEditor", "notes.txt", 77}));
    EXPECT_EQ(source.changes(), 4u);

    // Nothing has the focus.
    ASSERT_TRUE(client.focus("", "", 0));
    ASSERT_TRUE(waiter.waitFor(5));
    EXPECT_EQ(source.active(), std::nullopt);
}

TEST(GnomeShellActiveWindowTest, WhenTheExtensionGoesTheWindowEndsAndTheNextOwnerIsAskedAgain) {
    testing::PrivateBus bus;
    if (bus.address().empty()) GTEST_SKIP() << "dbus-daemon did not start";
    auto first = std::make_unique<testing::FakeGnomeShellExtension>(bus.address(), "org.gnome.Console", "~", 0);
    ASSERT_TRUE(first->ready());
    GnomeShellActiveWindow source(bus.address(), 10s);
    ShellChangeWaiter waiter;
    waiter.attach(source);
    ASSERT_TRUE(source.start());
    ASSERT_TRUE(waiter.waitFor(1));
    EXPECT_EQ(source.active(), (GnomeShellWindow{"org.gnome.Console", "~", std::nullopt}));

    first.reset();  // turned off, or the shell went: its name is lost
    ASSERT_TRUE(waiter.waitFor(2));
    EXPECT_EQ(source.active(), std::nullopt);
    auto deadline = std::chrono::steady_clock::now() + 20s;  // a failure guard, not a measure
    while (source.isRunning() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(source.isRunning());
    EXPECT_FALSE(source.start()) << "no one owns the name";

    testing::FakeGnomeShellExtension second(bus.address(), "firefox", "two", 9);
    ASSERT_TRUE(second.ready());
    ASSERT_TRUE(source.start());
    EXPECT_EQ(source.active(), (GnomeShellWindow{"firefox", "two", 9}));
}

TEST(GnomeShellActiveWindowTest, WithoutABusOrWithoutTheExtensionNothingStarts) {
    {
        GnomeShellActiveWindow source("unix:path=/nonexistent/morrowlake-no-bus", 1s);
        EXPECT_FALSE(source.start());
        EXPECT_FALSE(source.isRunning());
    }
    testing::PrivateBus bus;
    if (bus.address().empty()) GTEST_SKIP() << "dbus-daemon did not start";
    GnomeShellActiveWindow source(bus.address(), 1s);
    EXPECT_FALSE(source.start()) << "nothing owns com.morrowlake.FocusedWindow";
    EXPECT_EQ(source.active(), std::nullopt);
}

}  // namespace
}  // namespace morrowlake::platform::gnome
