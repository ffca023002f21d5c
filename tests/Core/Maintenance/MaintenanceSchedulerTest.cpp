#include "Core/Maintenance/MaintenanceScheduler.hpp"

#include "Core/Foundation/CancellationError.hpp"
#include "Support/AsyncTest.hpp"

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/thread_pool.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace morrowlake {
namespace {

using namespace std::chrono_literals;

enum class Outcome { nothingDue, fruitful, fruitless, fails, cancelled };

// A pass that answers from a script and can be held inside its call until released.
class FakePass final : public MaintenancePass {
public:
    std::optional<MaintenanceReport> runIfNeeded(ShouldContinue shouldContinue) override { return next(shouldContinue, false); }
    MaintenanceReport runNow(ShouldContinue shouldContinue) override {
        auto report = next(shouldContinue, true);
        return report ? *report : MaintenanceReport{};
    }
    std::optional<std::string> lastRunDay() override { return "2026-03-04"; }
    void storeFinishedDays(ShouldContinue shouldContinue) override {
        std::lock_guard lock(mutex_);
        if (shouldContinue()) ++storeCalls_;
    }
    int storeCalls() const {
        std::lock_guard lock(mutex_);
        return storeCalls_;
    }

    void script(Outcome outcome) {
        std::lock_guard lock(mutex_);
        outcomes_.push_back(outcome);
    }
    // Drops what an earlier step left unused.
    void scriptOnly(Outcome outcome) {
        std::lock_guard lock(mutex_);
        outcomes_.assign(1, outcome);
    }
    void hold() {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    void release() {
        std::lock_guard lock(mutex_);
        held_ = false;
        changed_.notify_all();
    }
    bool entered() const {
        std::lock_guard lock(mutex_);
        return inside_;
    }
    int calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    int manualCalls() const {
        std::lock_guard lock(mutex_);
        return manualCalls_;
    }
    // The answer shouldContinue gave inside the last call.
    bool lastContinue() const {
        std::lock_guard lock(mutex_);
        return lastContinue_;
    }

private:
    std::optional<MaintenanceReport> next(const ShouldContinue& shouldContinue, bool manual) {
        std::unique_lock lock(mutex_);
        ++calls_;
        if (manual) ++manualCalls_;
        inside_ = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return !held_; });
        inside_ = false;
        lastContinue_ = shouldContinue();
        auto outcome = outcomes_.empty() ? Outcome::nothingDue : outcomes_.front();
        if (!outcomes_.empty()) outcomes_.pop_front();
        if (!lastContinue_ || outcome == Outcome::cancelled) throw CancellationError();
        MaintenanceReport report;
        report.trigger = manual ? MaintenanceReport::Trigger::manual : MaintenanceReport::Trigger::daily;
        switch (outcome) {
            case Outcome::nothingDue: return std::nullopt;
            case Outcome::fruitful: report.purgedDays = {"2026-01-01"}; return report;
            case Outcome::fruitless: report.overBudget = true; return report;
            case Outcome::fails: throw std::runtime_error("The database is locked.");
            case Outcome::cancelled: break;
        }
        return report;
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Outcome> outcomes_;
    bool held_ = false;
    bool inside_ = false;
    bool lastContinue_ = true;
    int calls_ = 0;
    int manualCalls_ = 0;
    int storeCalls_ = 0;
};

// The actor on an io_context the test thread drives; the pass on a pool thread of its own so a
// held pass leaves the scheduler free to take other calls.
class Harness {
public:
    Harness() {
        scheduler = MaintenanceScheduler::make(ActorContext{io.get_executor(), pool.get_executor(), timers}, pass,
                                               clock, [this] { return canRun.load(); },
                                               [this](const MaintenanceStatus& status) { published.push_back(status); });
    }
    ~Harness() {
        pass->release();
        pool.join();
    }

    template <typename T>
    struct Pending {
        bool done = false;
        std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
        std::exception_ptr failure;
    };

    template <typename T>
    std::shared_ptr<Pending<T>> start(asio::awaitable<T> operation) {
        auto pending = std::make_shared<Pending<T>>();
        asio::co_spawn(io, std::move(operation), [pending](std::exception_ptr error, auto... value) {
            pending->failure = error;
            if constexpr (!std::is_void_v<T>) {
                if (!error) pending->value.emplace(std::move(value)...);
            } else {
                pending->value.emplace(true);
            }
            pending->done = true;
        });
        return pending;
    }

    // Runs handlers (waiting for the pass thread when only it has work) until `done`.
    template <typename P>
    void runUntil(const P& done) {
        while (!done()) {
            io.restart();
            if (io.run_one() == 0) {
                ADD_FAILURE() << "nothing left to run";
                return;
            }
        }
    }

    // For a pass held on the other thread: nothing for the io_context to wait on meanwhile.
    template <typename P>
    void pumpUntil(const P& done) {
        while (!done()) {
            io.restart();
            io.poll();
            std::this_thread::yield();
        }
    }

    template <typename T>
    T finish(asio::awaitable<T> operation) {
        auto pending = start(std::move(operation));
        runUntil([&] { return pending->done; });
        if (pending->failure) std::rethrow_exception(pending->failure);
        if constexpr (!std::is_void_v<T>) return *pending->value;
    }

    bool tick(bool defer = false) {
        return finish(scheduler->tick([defer] { return defer; }));
    }

    asio::io_context io;
    asio::thread_pool pool{1};
    std::shared_ptr<testing::ManualTimers> timers = std::make_shared<testing::ManualTimers>();
    std::shared_ptr<FakePass> pass = std::make_shared<FakePass>();
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(instantFromUnixSeconds(1'772'600'000));
    std::atomic<bool> canRun{true};
    std::vector<MaintenanceStatus> published;
    std::shared_ptr<MaintenanceScheduler> scheduler;
};

TEST(MaintenanceSchedulerTest, SuitabilityRule) {
    const PowerState mains{false, std::nullopt};
    struct Case {
        double idle;
        bool locked;
        PowerState power;
        ThermalState thermal;
        bool lowPower;
        bool expected;
    } cases[] = {
        {119.9, false, mains, ThermalState::nominal, false, false},
        {120.0, false, mains, ThermalState::nominal, false, true},
        {0, true, mains, ThermalState::fair, false, true},
        {500, false, {true, 29}, ThermalState::nominal, false, false},
        {500, false, {true, 30}, ThermalState::nominal, false, true},
        {500, false, {true, std::nullopt}, ThermalState::nominal, false, true},
        {500, false, {false, 5}, ThermalState::nominal, false, true},
        {500, true, mains, ThermalState::serious, false, false},
        {500, true, mains, ThermalState::critical, false, false},
        {500, true, mains, ThermalState::nominal, true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MaintenanceScheduler::isSuitable(c.idle, c.locked, c.power, c.thermal, c.lowPower), c.expected)
            << "idle " << c.idle << " locked " << c.locked;
}

TEST(MaintenanceSchedulerTest, UnknownIdleTimeCountsAsIdle) {
    struct Conditions final : MaintenanceConditions {
        std::optional<double> idle;
        std::optional<double> idleSeconds() const override { return idle; }
        bool screenLocked() const override { return false; }
        PowerState power() const override { return PowerState::mains; }
        ThermalState thermalState() const override { return ThermalState::nominal; }
        bool lowPowerMode() const override { return false; }
    };
    auto conditions = std::make_shared<Conditions>();
    auto canRun = MaintenanceScheduler::canRun(conditions);
    EXPECT_TRUE(canRun());
    conditions->idle = 30;
    EXPECT_FALSE(canRun());
}

TEST(MaintenanceSchedulerTest, BackOffDelays) {
    struct Case {
        int failures, fruitless;
        double expected;
    } cases[] = {{0, 0, 3600},  {1, 0, 900},   {2, 0, 1800},  {3, 0, 3600},  {4, 0, 7200},  {5, 0, 14400},
                 {40, 0, 14400}, {0, 1, 3600}, {0, 2, 7200},  {0, 5, 57600}, {0, 6, 86400}, {0, 1000, 86400},
                 {1, 3, 900}};
    for (const auto& c : cases)
        EXPECT_EQ(MaintenanceScheduler::backOff(c.failures, c.fruitless), c.expected)
            << c.failures << " failures, " << c.fruitless << " fruitless";
}

// One step of a sequence: move the clock, do one call, check what it answered and what the
// status shows as the next run (as seconds from now; none when hidden).
struct Step {
    enum Kind { tick, deferredTick, refusedTick, purge } kind;
    Outcome outcome = Outcome::nothingDue;
    double advance = 0;
    bool answer = true;
    int calls = 0;  // pass calls so far
    std::optional<double> shownIn;
};

struct Sequence {
    const char* name;
    std::vector<Step> steps;
};

TEST(MaintenanceSchedulerTest, Sequences) {
    const double year = 365 * 86400.0;
    const Sequence sequences[] = {
        {"nothing due, then hourly",
         {{Step::tick, Outcome::nothingDue, 0, true, 1, std::nullopt},
          {Step::tick, Outcome::nothingDue, 1800, true, 1, std::nullopt},
          {Step::tick, Outcome::nothingDue, 1800, true, 2, std::nullopt}}},
        {"failures back off",
         {{Step::tick, Outcome::fails, 0, false, 1, std::nullopt},
          {Step::tick, Outcome::fails, 899, true, 1, std::nullopt},
          {Step::tick, Outcome::fails, 1, false, 2, std::nullopt},
          {Step::tick, Outcome::fails, 1800, false, 3, std::nullopt},
          {Step::tick, Outcome::fails, 3600, false, 4, 7200},
          {Step::tick, Outcome::nothingDue, 7200, true, 5, std::nullopt}}},
        {"fruitless over budget, then fruitful",
         {{Step::tick, Outcome::fruitless, 0, true, 1, std::nullopt},
          {Step::tick, Outcome::fruitless, 3600, true, 2, 7200},
          {Step::tick, Outcome::fruitful, 7200, true, 3, std::nullopt},
          {Step::tick, Outcome::nothingDue, 3600, true, 4, std::nullopt}}},
        {"a failure after fruitless passes waits 900 s",
         {{Step::tick, Outcome::fruitless, 0, true, 1, std::nullopt},
          {Step::tick, Outcome::fruitless, 3600, true, 2, 7200},
          {Step::tick, Outcome::fails, 7200, false, 3, std::nullopt},
          {Step::tick, Outcome::nothingDue, 900, true, 4, std::nullopt}}},
        {"a cancelled pass stays due",
         {{Step::tick, Outcome::cancelled, 0, false, 1, std::nullopt},
          {Step::tick, Outcome::nothingDue, 0, true, 2, std::nullopt}}},
        {"refused and deferred ticks never reach the pass",
         {{Step::refusedTick, Outcome::nothingDue, 0, false, 0, std::nullopt},
          {Step::deferredTick, Outcome::nothingDue, 0, false, 0, std::nullopt},
          {Step::tick, Outcome::nothingDue, 0, true, 1, std::nullopt}}},
        {"a clock set back a year finds the pass due",
         {{Step::tick, Outcome::nothingDue, 0, true, 1, std::nullopt},
          {Step::tick, Outcome::nothingDue, -year, true, 2, std::nullopt}}},
        {"a day back is not yet a clock set back",
         {{Step::tick, Outcome::fails, 0, false, 1, std::nullopt},
          {Step::tick, Outcome::nothingDue, -86400 + 900, true, 1, std::nullopt}}},
        {"a fruitful manual purge clears the back-off",
         {{Step::tick, Outcome::fails, 0, false, 1, std::nullopt},
          {Step::tick, Outcome::fails, 900, false, 2, std::nullopt},
          {Step::purge, Outcome::fruitful, 0, true, 3, std::nullopt},
          {Step::tick, Outcome::nothingDue, 0, true, 4, std::nullopt}}},
        {"a fruitless manual purge keeps the back-off",
         {{Step::tick, Outcome::fails, 0, false, 1, std::nullopt},
          {Step::purge, Outcome::fruitless, 0, true, 2, std::nullopt},
          {Step::tick, Outcome::nothingDue, 0, true, 2, std::nullopt}}},
    };
    for (const auto& sequence : sequences) {
        SCOPED_TRACE(sequence.name);
        Harness h;
        for (size_t index = 0; index < sequence.steps.size(); ++index) {
            const auto& step = sequence.steps[index];
            SCOPED_TRACE("step " + std::to_string(index));
            h.clock->advance(std::chrono::duration<double>(step.advance));
            h.pass->scriptOnly(step.outcome);
            bool answer = false;
            switch (step.kind) {
                case Step::tick: answer = h.tick(); break;
                case Step::deferredTick: answer = h.tick(true); break;
                case Step::refusedTick:
                    h.canRun = false;
                    answer = h.tick();
                    h.canRun = true;
                    break;
                case Step::purge: answer = h.finish(h.scheduler->purgeNow()).has_value(); break;
            }
            EXPECT_EQ(answer, step.answer);
            EXPECT_EQ(h.pass->calls(), step.calls);
            auto shown = h.scheduler->status().nextAutomaticRun;
            if (step.shownIn) {
                ASSERT_TRUE(shown.has_value());
                EXPECT_EQ(unixSeconds(*shown) - unixSeconds(h.clock->now()), static_cast<int64_t>(*step.shownIn));
            } else {
                EXPECT_FALSE(shown.has_value());
            }
        }
    }
}

// Between daily passes a suitable tick stores the days that ended since; an unsuitable or a
// deferred one does not, and a due tick leaves them to its pass.
TEST(MaintenanceSchedulerTest, ATickBetweenPassesStoresTheFinishedDays) {
    Harness h;
    h.pass->script(Outcome::fruitful);
    EXPECT_TRUE(h.tick());
    EXPECT_EQ(h.pass->calls(), 1);
    EXPECT_EQ(h.pass->storeCalls(), 0);
    EXPECT_TRUE(h.tick());
    EXPECT_EQ(h.pass->calls(), 1);
    EXPECT_EQ(h.pass->storeCalls(), 1);
    h.canRun = false;
    EXPECT_FALSE(h.tick());
    h.canRun = true;
    EXPECT_FALSE(h.tick(true));
    EXPECT_EQ(h.pass->storeCalls(), 1);
}

TEST(MaintenanceSchedulerTest, StatusFollowsTheRuns) {
    Harness h;
    h.pass->script(Outcome::fails);
    EXPECT_FALSE(h.tick());
    auto failed = h.scheduler->status();
    EXPECT_EQ(failed.lastError, "The database is locked.");
    EXPECT_FALSE(failed.isRunning);
    ASSERT_GE(h.published.size(), 3u);  // running, idle, rescheduled
    EXPECT_TRUE(h.published[0].isRunning);
    EXPECT_FALSE(h.published[1].isRunning);
}

TEST(MaintenanceSchedulerTest, ManualPurgeReportsAndKeepsErrorsOfCancellation) {
    Harness h;
    h.pass->script(Outcome::fails);
    EXPECT_FALSE(h.tick());
    h.pass->script(Outcome::cancelled);
    EXPECT_THROW(h.finish(h.scheduler->purgeNow()), CancellationError);
    EXPECT_EQ(h.scheduler->status().lastError, "The database is locked.");

    h.pass->script(Outcome::fruitful);
    auto report = h.finish(h.scheduler->purgeNow());
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(report->trigger, MaintenanceReport::Trigger::manual);
    auto status = h.scheduler->status();
    EXPECT_EQ(status.lastMaintenance, report);
    EXPECT_EQ(status.lastMaintenanceDay, "2026-03-04");
    EXPECT_EQ(status.lastError, std::nullopt);
    EXPECT_EQ(h.pass->manualCalls(), 2);
}

TEST(MaintenanceSchedulerTest, PurgeWaitsForTheRunningPass) {
    Harness h;
    h.pass->hold();
    auto tick = h.start(h.scheduler->tick([] { return false; }));
    h.pumpUntil([&] { return h.pass->entered(); });
    // A second tick meanwhile answers false at once.
    EXPECT_FALSE(h.tick());
    h.pass->script(Outcome::nothingDue);
    h.pass->script(Outcome::fruitful);
    auto purge = h.start(h.scheduler->purgeNow());
    for (int i = 0; i < 20; ++i) {
        h.io.restart();
        h.io.poll();
    }
    EXPECT_FALSE(purge->done);
    h.pass->release();
    h.runUntil([&] { return tick->done && purge->done; });
    EXPECT_EQ(tick->value, true);
    ASSERT_FALSE(purge->failure);
    ASSERT_TRUE(purge->value->has_value());
    EXPECT_EQ(h.pass->calls(), 2);
    EXPECT_EQ(h.pass->manualCalls(), 1);
}

TEST(MaintenanceSchedulerTest, StopWakesTheWaitingPurgeWithStopped) {
    Harness h;
    h.pass->hold();
    auto tick = h.start(h.scheduler->tick([] { return false; }));
    h.pumpUntil([&] { return h.pass->entered(); });
    auto purge = h.start(h.scheduler->purgeNow());
    auto stop = h.start(h.scheduler->stop());
    for (int i = 0; i < 20; ++i) {
        h.io.restart();
        h.io.poll();
    }
    EXPECT_FALSE(stop->done) << "stop waits for the running pass";
    h.pass->release();
    h.runUntil([&] { return tick->done && purge->done && stop->done; });
    // The pass saw the stop at its check and was cancelled: no failure counted.
    EXPECT_FALSE(h.pass->lastContinue());
    EXPECT_EQ(tick->value, false);
    EXPECT_EQ(h.scheduler->status().lastError, std::nullopt);
    ASSERT_TRUE(purge->failure);
    try {
        std::rethrow_exception(purge->failure);
    } catch (const MaintenanceSchedulerError& error) {
        EXPECT_EQ(error.code(), MaintenanceSchedulerError::stopped);
        EXPECT_STREQ(error.what(), "Cleanup is restarting. Try Purge now again in a moment.");
    }
    EXPECT_EQ(h.pass->calls(), 1);

    // Stopped for good: ticks refuse, purges throw, a second stop returns at once.
    EXPECT_FALSE(h.tick());
    EXPECT_THROW(h.finish(h.scheduler->purgeNow()), MaintenanceSchedulerError);
    h.finish(h.scheduler->stop());
    EXPECT_EQ(h.pass->calls(), 1);
}

}  // namespace
}  // namespace morrowlake
