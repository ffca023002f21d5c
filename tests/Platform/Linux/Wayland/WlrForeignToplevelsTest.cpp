#include "Platform/Linux/Wayland/WlrForeignToplevels.hpp"

#include "Support/SwayServer.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace morrowlake::platform::wayland {
namespace {

using namespace std::chrono_literals;

// What the change handler was told, in order: the activated toplevel at each notification.
class FocusLog {
public:
    void attach(WlrForeignToplevels& toplevels) {
        toplevels.setChangeHandler([this, &toplevels] {
            std::lock_guard lock(mutex_);
            seen_.push_back(toplevels.activated());
            changed_.notify_all();
        });
    }

    // Waits until a notification reports `wanted` (a failure guard, not a measure).
    bool waitFor(const std::function<bool(const std::optional<WaylandToplevel>&)>& wanted) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 20s, [&] {
            for (std::size_t i = checked_; i < seen_.size(); ++i) {
                if (wanted(seen_[i])) {
                    checked_ = i + 1;
                    return true;
                }
            }
            return false;
        });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::optional<WaylandToplevel>> seen_;
    std::size_t checked_ = 0;
};

auto front(const std::string& appID, const std::string& title) {
    return [appID, title](const std::optional<WaylandToplevel>& t) {
        return t && t->appID == appID && t->title == title && t->activated;
    };
}

TEST(WlrForeignToplevelsTest, FollowsFocusTitlesAndClosedWindowsOfARealSway) {
    if (auto reason = testing::SwayServer::unavailable()) GTEST_SKIP() << *reason;
    testing::SwayServer sway;
    WlrForeignToplevels toplevels(sway.display(), 10s);  // a loaded machine may be slow; nothing here is timed
    FocusLog log;
    log.attach(toplevels);
    ASSERT_TRUE(toplevels.connect());
    EXPECT_TRUE(toplevels.isConnected());
    EXPECT_TRUE(toplevels.globals().wlrForeignToplevelManager);
    EXPECT_EQ(toplevels.activated(), std::nullopt);  // an empty desktop

    auto go = sway.folder() / "retitle";
    sway.launchFoot("org.morrowlake.Alpha", "Alpha – Größe 日本",
                    "while [ ! -e '" + go.string() + "' ]; do sleep 0.05; done; "
                    "printf '\\033]2;Alpha renamed\\007'; exec sleep 600");
    ASSERT_TRUE(log.waitFor(front("org.morrowlake.Alpha", "Alpha – Größe 日本")));
    sway.launchFoot("beta", "Beta", "exec sleep 600");
    ASSERT_TRUE(log.waitFor(front("beta", "Beta")));  // sway focuses a new window

    // Focus moves back and forth, each move reported.
    ASSERT_TRUE(sway.command("[app_id=\"org.morrowlake.Alpha\"] focus"));
    ASSERT_TRUE(log.waitFor(front("org.morrowlake.Alpha", "Alpha – Größe 日本")));
    ASSERT_TRUE(sway.command("[app_id=\"beta\"] focus"));
    ASSERT_TRUE(log.waitFor(front("beta", "Beta")));
    ASSERT_TRUE(sway.command("[app_id=\"org.morrowlake.Alpha\"] focus"));
    ASSERT_TRUE(log.waitFor(front("org.morrowlake.Alpha", "Alpha – Größe 日本")));

    // The focused window retitles itself.
    std::ofstream(go).put('\n');
    ASSERT_TRUE(log.waitFor(front("org.morrowlake.Alpha", "Alpha renamed")));
    auto listed = toplevels.toplevels();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].appID, "org.morrowlake.Alpha");
    EXPECT_EQ(listed[1].appID, "beta");
    EXPECT_FALSE(listed[1].activated);
    EXPECT_LT(listed[0].id, listed[1].id);

    // One focus move is one notification.
    uint64_t before = toplevels.changes();
    ASSERT_TRUE(sway.command("[app_id=\"beta\"] focus"));
    ASSERT_TRUE(log.waitFor(front("beta", "Beta")));
    EXPECT_EQ(toplevels.changes(), before + 1);

    // The focused window closes: it leaves the list, and sway's next choice is in front.
    ASSERT_TRUE(sway.command("[app_id=\"beta\"] kill"));
    ASSERT_TRUE(log.waitFor(front("org.morrowlake.Alpha", "Alpha renamed")));
    listed = toplevels.toplevels();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].appID, "org.morrowlake.Alpha");

    // The last window closes: nothing is in front.
    ASSERT_TRUE(sway.command("[app_id=\"org.morrowlake.Alpha\"] kill"));
    ASSERT_TRUE(log.waitFor([](const auto& t) { return !t.has_value(); }));
    EXPECT_TRUE(toplevels.toplevels().empty());

    // The compositor goes: the connection ends, reported, and cannot be re-opened.
    sway.launchFoot("gamma", "Gamma", "exec sleep 600");
    ASSERT_TRUE(log.waitFor(front("gamma", "Gamma")));
    sway.stop();
    ASSERT_TRUE(log.waitFor([](const auto& t) { return !t.has_value(); }));
    EXPECT_FALSE(toplevels.isConnected());
    EXPECT_TRUE(toplevels.toplevels().empty());
    EXPECT_FALSE(toplevels.connect());
}

TEST(WlrForeignToplevelsTest, WithoutACompositorNothingIsListed) {
    WlrForeignToplevels toplevels("/nonexistent/morrowlake-no-wayland-0", 1s);
    EXPECT_FALSE(toplevels.connect());
    EXPECT_FALSE(toplevels.isConnected());
    EXPECT_EQ(toplevels.globals(), WaylandGlobals{});
    EXPECT_EQ(toplevels.activated(), std::nullopt);
    EXPECT_TRUE(toplevels.toplevels().empty());
}

}  // namespace
}  // namespace morrowlake::platform::wayland
