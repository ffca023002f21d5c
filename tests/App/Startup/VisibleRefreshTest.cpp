#include "App/Startup/VisibleRefresh.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Support/QtMainLoop.hpp"

namespace morrowlake {
namespace {

using namespace std::chrono_literals;

class FakeWindow final : public RefreshWindow {
public:
    explicit FakeWindow(const void* sharedIdentity = nullptr) : identity_(sharedIdentity) {}

    const void* identity() const override { return identity_ != nullptr ? identity_ : this; }
    bool isShown() const override { return shown; }
    bool isMinimised() const override { return minimised; }
    bool isExposed() const override { return exposed; }

    void change(const std::function<void(FakeWindow&)>& edit) {
        edit(*this);
        Q_EMIT stateChanged();
    }
    void close() { Q_EMIT willClose(); }

    bool shown = true;
    bool minimised = false;
    bool exposed = true;

private:
    const void* identity_;
};

class VisibleRefreshTest : public ::testing::Test {
protected:
    static constexpr std::chrono::milliseconds interval = 30s;

    VisibleRefreshTest() {
        refresh = std::make_unique<VisibleRefresh>(
            interval, [this](bool visible) { reported.push_back(visible); },
            [this]() { return countRefresh(this); });
    }

    static MainTask<void> countRefresh(VisibleRefreshTest* test) {
        ++test->started;
        if (test->gate) co_await test->gate->wait();
        ++test->finished;
    }

    void enable(bool on = true) {
        refresh->enabled = on;
        refresh->reconcile();
        testing::drainMainLoop();
    }

    void track(FakeWindow& window) {
        refresh->track(&window);
        testing::drainMainLoop();
    }

    testing::ManualDelays delays;
    std::unique_ptr<VisibleRefresh> refresh;
    std::vector<bool> reported;
    std::unique_ptr<MainEvent> gate;
    int started = 0;
    int finished = 0;
};

TEST_F(VisibleRefreshTest, RefreshesAtOnceAndThenEveryIntervalWhileAWindowIsVisible) {
    FakeWindow window;
    enable();
    EXPECT_EQ(started, 0) << "nothing tracked yet";
    EXPECT_EQ(delays.pendingCount(), 0u) << "no timer while nothing is visible";

    track(window);
    EXPECT_EQ(started, 1) << "a refresh as soon as a window is visible";
    EXPECT_TRUE(refresh->isRunning());
    delays.advance(interval - 1ms);
    EXPECT_EQ(started, 1);
    delays.advance(1ms);
    EXPECT_EQ(started, 2);
    delays.advance(interval);
    EXPECT_EQ(started, 3);
    EXPECT_EQ(finished, 3);
    EXPECT_EQ(reported, (std::vector<bool>{true}));
}

TEST_F(VisibleRefreshTest, NothingRunsWhileDisabledOrWithoutAVisibleWindow) {
    FakeWindow window;
    track(window);
    EXPECT_EQ(reported, (std::vector<bool>{true})) << "visibility is reported whether or not it is enabled";
    delays.advance(interval * 3);
    EXPECT_EQ(started, 0);
    EXPECT_FALSE(refresh->isRunning());

    window.change([](FakeWindow& w) { w.shown = false; });
    enable();
    delays.advance(interval * 3);
    EXPECT_EQ(started, 0);
    EXPECT_EQ(delays.pendingCount(), 0u);
}

TEST_F(VisibleRefreshTest, StopsWhenTheOnlyVisibleWindowGoesAndStartsAgainAtOnceWhenItComesBack) {
    struct Case {
        std::string name;
        std::function<void(FakeWindow&)> hide;
        std::function<void(FakeWindow&)> restore;
    };
    const std::vector<Case> cases{
        {"minimised", [](FakeWindow& w) { w.change([](FakeWindow& f) { f.minimised = true; }); },
         [](FakeWindow& w) { w.change([](FakeWindow& f) { f.minimised = false; }); }},
        {"hidden", [](FakeWindow& w) { w.change([](FakeWindow& f) { f.shown = false; }); },
         [](FakeWindow& w) { w.change([](FakeWindow& f) { f.shown = true; }); }},
        {"covered", [](FakeWindow& w) { w.change([](FakeWindow& f) { f.exposed = false; }); },
         [](FakeWindow& w) { w.change([](FakeWindow& f) { f.exposed = true; }); }},
        {"closed", [](FakeWindow& w) { w.close(); }, [](FakeWindow& w) { w.change([](FakeWindow&) {}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        started = finished = 0;
        reported.clear();
        FakeWindow window;
        enable();
        track(window);
        ASSERT_EQ(started, 1);

        c.hide(window);
        testing::drainMainLoop();
        EXPECT_FALSE(refresh->isRunning());
        EXPECT_EQ(reported, (std::vector<bool>{true, false}));
        delays.advance(interval * 3);
        EXPECT_EQ(started, 1) << "no refresh after the window went";

        c.restore(window);
        testing::drainMainLoop();
        EXPECT_EQ(started, 2) << "a new task refreshes at once";
        delays.advance(interval);
        EXPECT_EQ(started, 3);
        EXPECT_EQ(reported, (std::vector<bool>{true, false, true}));

        enable(false);
        reported.clear();
    }
}

TEST_F(VisibleRefreshTest, NeverRunsMoreThanOneTask) {
    FakeWindow first;
    FakeWindow second;
    enable();
    track(first);
    track(second);
    for (int i = 0; i < 5; ++i) {
        first.change([](FakeWindow&) {});
        second.change([](FakeWindow&) {});
        refresh->reconcile();
    }
    enable();
    testing::drainMainLoop();
    EXPECT_EQ(started, 1);
    delays.advance(interval);
    EXPECT_EQ(started, 2) << "one refresh per interval, however many windows and events";

    // One of two visible windows going leaves the refresh running.
    first.change([](FakeWindow& w) { w.minimised = true; });
    EXPECT_TRUE(refresh->isRunning());
    delays.advance(interval);
    EXPECT_EQ(started, 3);
    EXPECT_EQ(reported, (std::vector<bool>{true}));
}

TEST_F(VisibleRefreshTest, DisablingWhileSleepingEndsTheTaskAndARefreshUnderWayCompletes) {
    FakeWindow window;
    enable();
    track(window);
    ASSERT_EQ(started, 1);
    enable(false);
    EXPECT_FALSE(refresh->isRunning());
    delays.advance(interval * 3);
    EXPECT_EQ(started, 1) << "the sleeping task ended without another refresh";

    gate = std::make_unique<MainEvent>();
    enable();
    EXPECT_EQ(started, 2);
    EXPECT_EQ(finished, 1) << "the refresh waits on the gate";
    enable(false);
    gate->set();
    testing::drainMainLoop();
    EXPECT_EQ(finished, 2) << "a refresh under way completes";
    delays.advance(interval * 3);
    EXPECT_EQ(started, 2);
}

TEST_F(VisibleRefreshTest, UntrackedWindowsChangeNothingAndOneIdentityIsOneEntry) {
    FakeWindow untracked;
    enable();
    untracked.change([](FakeWindow&) {});
    untracked.close();
    testing::drainMainLoop();
    EXPECT_EQ(started, 0);
    EXPECT_TRUE(reported.empty());

    int toolkitWindow = 0;
    FakeWindow adapter(&toolkitWindow);
    FakeWindow secondAdapter(&toolkitWindow);
    secondAdapter.shown = false;
    track(adapter);
    EXPECT_EQ(started, 1);
    track(secondAdapter);
    EXPECT_EQ(refresh->trackedWindows(), 1u);
    EXPECT_FALSE(refresh->isRunning()) << "the newer entry for the window says it is hidden";
    adapter.change([](FakeWindow&) {});
    EXPECT_FALSE(refresh->isRunning()) << "the replaced adapter is no longer followed";
    EXPECT_EQ(reported, (std::vector<bool>{true, false}));
}

TEST_F(VisibleRefreshTest, AWindowThatIsGoneStopsTheRefreshAndLeavesTheTable) {
    auto window = std::make_unique<FakeWindow>();
    FakeWindow other;
    other.shown = false;
    enable();
    track(*window);
    track(other);
    ASSERT_EQ(refresh->trackedWindows(), 2u);
    window.reset();
    testing::drainMainLoop();
    EXPECT_FALSE(refresh->isRunning());
    EXPECT_EQ(reported, (std::vector<bool>{true, false}));
    other.change([](FakeWindow&) {});
    EXPECT_EQ(refresh->trackedWindows(), 1u) << "the next update drops the entry of the window that is gone";
}

TEST_F(VisibleRefreshTest, ReleasedWhileSleepingLeavesNothingToRun) {
    FakeWindow window;
    enable();
    track(window);
    ASSERT_EQ(started, 1);
    refresh.reset();
    testing::drainMainLoop();
    delays.advance(interval * 3);
    EXPECT_EQ(started, 1);
    window.change([](FakeWindow& w) { w.shown = false; });
    EXPECT_EQ(reported, (std::vector<bool>{true}));
}

}  // namespace
}  // namespace morrowlake
