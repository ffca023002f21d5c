#include "Collectors/Window/WindowCollector.hpp"

#include "Core/Concurrency/Subscribers.hpp"
#include "Support/FakeWindowProvider.hpp"
#include "Core/Events/WindowPayload.hpp"
#include "Support/AsyncTest.hpp"
#include "Support/EventFixtures.hpp"
#include "Support/RecordingLogSink.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace morrowlake {
namespace {

class FakeActivity final : public SessionActivityProvider {
public:
    explicit FakeActivity(bool active) : active_(active) {}
    asio::awaitable<bool> isActiveNow() override { co_return active_; }
    asio::awaitable<LatestStream<bool>> activityStream() override { co_return subscribers_.subscribe(active_); }
    void publish(bool active) {
        active_ = active;
        subscribers_.publish(active);
    }

private:
    bool active_;
    Subscribers<bool> subscribers_;
};

WindowSample editor(std::string title = "notes.txt") {
    return WindowSample{"Editor", "com.example.editor", std::move(title), std::nullopt, std::nullopt, std::nullopt, {}};
}

struct WindowCollectorTest : ::testing::Test {
    testing::AsyncTest test;
    testing::EventStoreFixture events;
    testing::ScopedLogRecording log;
    std::shared_ptr<FakeWindowProvider> provider = std::make_shared<FakeWindowProvider>();
    std::shared_ptr<EventStore> store = std::make_shared<EventStore>(events.database, events.clock, events.calendar);

    std::shared_ptr<WindowCollector> make(Settings settings = {}, std::shared_ptr<SessionActivityProvider> activity = nullptr) {
        provider->setSample(editor());
        return std::make_shared<WindowCollector>(test.context(), provider, store, settings, std::move(activity),
                                                 events.clock);
    }
    std::vector<Event> windowRows() {
        std::vector<Event> rows;
        for (auto& row : events.rows())
            if (row.kind == EventKind::window) rows.push_back(row);
        return rows;
    }
    CollectorStatus status(WindowCollector& collector) { return test.run(collector.status()); }
};

TEST_F(WindowCollectorTest, ThePollIntervalIsTheSettingClampedToTenToSixtySeconds) {
    const std::pair<double, double> cases[] = {{5, 10}, {10, 10}, {20, 20}, {59.5, 59.5}, {90, 60}, {NAN, 10}};
    for (auto [setting, interval] : cases) {
        Settings settings;
        settings.windowPollSeconds = setting;
        auto collector = make(settings);
        EXPECT_EQ(test.run(collector->pollSeconds()), interval) << setting;
        test.run(collector->start());
        EXPECT_EQ(test.timers().pendingSleeps(), std::vector<double>{interval}) << setting;
        test.run(collector->stop());
        test.drain();
    }
}

TEST_F(WindowCollectorTest, PollsOneIntervalAfterStartAndExtendsARunOfIdenticalSamples) {
    auto collector = make();
    test.run(collector->start());
    test.run(collector->start());  // already started: nothing more
    EXPECT_EQ(status(*collector), CollectorStatus::makeRunning());
    test.advance(19.9);
    EXPECT_TRUE(windowRows().empty());
    test.advance(0.1);
    test.advance(20);
    auto rows = windowRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].source, "com.example.editor");
    EXPECT_EQ(rows[0].samples, 2);
    EXPECT_EQ(rows[0].ts, unixSeconds(events.clock->now()));
    EXPECT_EQ(provider->focusedWindowCalls(), 2);

    // A new interval applies after the sleep in progress.
    Settings faster;
    faster.windowPollSeconds = 10;
    test.run(collector->apply(faster));
    EXPECT_EQ(test.timers().pendingSleeps(), std::vector<double>{20});
    test.advance(20);
    EXPECT_EQ(test.timers().pendingSleeps(), std::vector<double>{10});
    // apply() also forgot the run: that pass started a new row.
    EXPECT_EQ(windowRows().size(), 2u);
}

TEST_F(WindowCollectorTest, AwayOrPausedThereIsNoPassAndTheFirstSampleAfterStartsANewEvent) {
    auto activity = std::make_shared<FakeActivity>(false);
    auto collector = make({}, activity);
    test.run(collector->start());
    EXPECT_FALSE(test.run(collector->isSessionActive()));
    EXPECT_TRUE(test.timers().pendingSleeps().empty());
    test.advance(120);
    EXPECT_EQ(provider->focusedWindowCalls(), 0);

    activity->publish(true);
    test.drain();
    test.advance(20);
    ASSERT_EQ(windowRows().size(), 1u);

    test.run(collector->setPaused(true));
    EXPECT_TRUE(test.timers().pendingSleeps().empty());
    test.advance(120);
    EXPECT_EQ(provider->focusedWindowCalls(), 1);
    EXPECT_EQ(status(*collector), CollectorStatus::makeRunning());  // paused keeps running

    test.run(collector->setPaused(false));
    test.advance(20);
    ASSERT_EQ(windowRows().size(), 2u);  // same window, but a new event after the pause

    activity->publish(false);
    test.drain();
    test.advance(120);
    EXPECT_EQ(provider->focusedWindowCalls(), 2);
}

TEST_F(WindowCollectorTest, APassThatFindsTheUserGoneOrCapturePausedWritesNothing) {
    struct Case {
        const char* name;
        std::function<void(WindowCollector&, FakeActivity&)> interrupt;
    };
    const Case cases[] = {
        {"away", [](WindowCollector&, FakeActivity& activity) { activity.publish(false); }},
        {"paused", [this](WindowCollector& c, FakeActivity&) { test.spawn(c.setPaused(true)); }},
        {"stopped", [this](WindowCollector& c, FakeActivity&) { test.spawn(c.stop()); }},
        {"settings", [this](WindowCollector& c, FakeActivity&) { test.spawn(c.apply(Settings{})); }},
    };
    for (const auto& c : cases) {
        auto activity = std::make_shared<FakeActivity>(true);
        auto collector = make({}, activity);
        test.run(collector->start());
        provider->hold();
        test.advance(20);  // the pass now awaits the provider
        c.interrupt(*collector, *activity);
        test.drain();
        provider->release();
        test.drain();
        EXPECT_TRUE(windowRows().empty()) << c.name;
        test.run(collector->stop());
        test.drain();
    }
}

TEST_F(WindowCollectorTest, HiddenWindowsAreWrittenWithAnEmptyTitleAndTheReason) {
    Settings settings;
    settings.ignoredBundleIDs = {"com.secret.app"};
    settings.ignoredTitleKeywords = {"payroll"};
    struct Case {
        WindowSample sample;
        std::optional<HiddenReason> reason;
    };
    const Case cases[] = {
        {{"Secret", "com.secret.app", "plans", std::nullopt, std::nullopt, std::nullopt, {}}, HiddenReason::app},
        {{"Firefox", "org.mozilla.firefox", "Bank — Mozilla Firefox Private Browsing", std::nullopt, std::nullopt,
          std::nullopt, {}},
         HiddenReason::privateBrowsing},
        {{"Editor", "com.example.editor", "Payroll 2024.xlsx", std::string("/home/u/Payroll 2024.xlsx"), std::nullopt,
          std::nullopt, {}},
         HiddenReason::keyword},
        {{"Editor", "com.example.editor", "readme", std::string("https://example.com/a?token=1"), std::nullopt,
          std::nullopt, {}},
         std::nullopt},
    };
    auto collector = make(settings);
    test.run(collector->start());
    for (const auto& c : cases) {
        provider->setSample(c.sample);
        test.advance(20);
    }
    auto rows = windowRows();
    ASSERT_EQ(rows.size(), std::size(cases));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Case& c = cases[i];
        auto payload = rows[i].decodePayload<WindowPayload>();
        ASSERT_TRUE(payload) << i;
        EXPECT_EQ(rows[i].source, c.sample.bundleID);
        EXPECT_EQ(payload->app, c.sample.app);
        EXPECT_EQ(payload->hidden, c.reason) << i;
        if (c.reason) {
            EXPECT_EQ(payload->title, "") << i;
            EXPECT_EQ(payload->document, std::nullopt) << i;
        } else {
            EXPECT_EQ(payload->title, c.sample.title);
            EXPECT_EQ(payload->document, "https://example.com/a");  // stripped once more
        }
    }
    auto debug = log.sink->messages(LogLevel::debug);
    EXPECT_EQ(std::count(debug.begin(), debug.end(), "Window hidden (app) in <private>"), 1);
    EXPECT_EQ(std::count(debug.begin(), debug.end(), "Window hidden (private) in <private>"), 1);
}

TEST_F(WindowCollectorTest, MissingPermissionIsReportedOnceAndClearsWhenGranted) {
    provider->setPermitted(false);
    auto collector = make();
    test.run(collector->start());
    EXPECT_EQ(status(*collector), CollectorStatus::makeMissingPermission("Accessibility"));
    test.advance(20);
    test.advance(20);
    EXPECT_EQ(provider->focusedWindowCalls(), 0);
    auto notices = log.sink->messages(LogLevel::notice);
    EXPECT_EQ(std::count(notices.begin(), notices.end(), "No X11 window access; window titles are not captured"),
              1);

    provider->setPermitted(true);
    test.advance(20);
    EXPECT_EQ(status(*collector), CollectorStatus::makeRunning());
    EXPECT_EQ(windowRows().size(), 1u);

    // Nothing at all in front: nothing written, and the run is forgotten.
    provider->setSample(std::nullopt);
    test.advance(20);
    provider->setSample(editor());
    test.advance(20);
    EXPECT_EQ(windowRows().size(), 2u);
}

TEST_F(WindowCollectorTest, AFailedWriteBecomesTheStatusUntilTheNextPass) {
    auto collector = make();
    test.run(collector->start());
    events.sql("ALTER TABLE events RENAME TO events_away");
    test.advance(20);
    EXPECT_EQ(status(*collector), CollectorStatus::makeError("Could not save window observation"));
    auto errors = log.sink->messages(LogLevel::error);
    EXPECT_EQ(std::count(errors.begin(), errors.end(), "Could not save window observation: <private>"), 1);

    events.sql("ALTER TABLE events_away RENAME TO events");
    test.advance(20);
    EXPECT_EQ(status(*collector), CollectorStatus::makeRunning());
    auto rows = windowRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].samples, 1);
}

TEST_F(WindowCollectorTest, AStoppedCollectorNeitherPollsNorChecksButStillPreviews) {
    Settings settings;
    settings.ignoredBundleIDs = {"com.example.editor"};
    auto collector = make(settings);
    EXPECT_FALSE(test.run(collector->refreshPermission()));
    test.run(collector->pollOnce());
    EXPECT_EQ(status(*collector), CollectorStatus::makeStopped());
    EXPECT_EQ(provider->permissionChecks(), 0);
    EXPECT_EQ(provider->focusedWindowCalls(), 0);

    WindowPreview preview = test.run(collector->preview());
    EXPECT_TRUE(preview.isPermitted);
    EXPECT_TRUE(preview.hasWindow);
    EXPECT_EQ(preview.hidden, HiddenReason::app);
    provider->setPermitted(false);
    EXPECT_EQ(test.run(collector->preview()), WindowPreview::needsAccessibility());
    EXPECT_TRUE(windowRows().empty());
    EXPECT_EQ(status(*collector), CollectorStatus::makeStopped());

    test.run(collector->start());
    test.run(collector->stop());
    EXPECT_EQ(status(*collector), CollectorStatus::makeStopped());
    test.advance(60);
    EXPECT_EQ(provider->focusedWindowCalls(), 1);  // only the permitted preview
}

}  // namespace
}  // namespace morrowlake
