#include "Collectors/Framework/CollectorSupervisor.hpp"

#include "Collectors/Framework/NoopCollector.hpp"
#include "Core/Database/Database.hpp"
#include "Support/AsyncTest.hpp"
#include "Support/RecordingLogSink.hpp"

#include <gtest/gtest.h>

namespace morrowlake {
namespace {

// Records the order of starts, stops and status reads across collectors.
class RecordingCollector final : public Collector, public Actor, public std::enable_shared_from_this<RecordingCollector> {
public:
    RecordingCollector(ActorContext context, CollectorKind kind, std::vector<std::string>& journal)
        : Actor(std::move(context)), kind_(kind), journal_(journal) {}

    CollectorKind kind() const override { return kind_; }
    asio::awaitable<CollectorStatus> status() override {
        journal_.push_back("status " + std::string(kind_.rawValue()));
        co_return current;
    }
    asio::awaitable<void> start() override {
        journal_.push_back("start " + std::string(kind_.rawValue()));
        current = CollectorStatus::makeRunning();
        co_return;
    }
    asio::awaitable<void> stop() override {
        journal_.push_back("stop " + std::string(kind_.rawValue()));
        current = CollectorStatus::makeStopped();
        co_return;
    }

    CollectorStatus current = CollectorStatus::makeStopped();

private:
    CollectorKind kind_;
    std::vector<std::string>& journal_;
};

class CollectorSupervisorTest : public ::testing::Test {
protected:
    std::shared_ptr<RecordingCollector> recording(CollectorKind kind) {
        return std::make_shared<RecordingCollector>(test.context(), kind, journal);
    }
    std::optional<std::string> stored(CollectorKind kind) {
        return state->string(CollectorStateKeys::collectorStatus(kind.rawValue()));
    }

    testing::AsyncTest test;
    std::shared_ptr<Database> database = Database::openInMemory();
    std::shared_ptr<CollectorStateStore> state = std::make_shared<CollectorStateStore>(database);
    std::shared_ptr<CollectorSupervisor> supervisor = std::make_shared<CollectorSupervisor>(test.context(), state);
    std::vector<std::string> journal;
};

TEST_F(CollectorSupervisorTest, StartsInRawValueOrderWithARefreshAfterEachStart) {
    test.run(supervisor->registerCollectors(
        {recording(CollectorKind::window), recording(CollectorKind::session), recording(CollectorKind::agents)}));
    EXPECT_EQ(test.run(supervisor->registeredKinds()),
              (std::vector<CollectorKind>{CollectorKind::agents, CollectorKind::session, CollectorKind::window}));
    test.run(supervisor->startAll());
    EXPECT_EQ(journal, (std::vector<std::string>{"start agents", "status agents", "start session", "status session",
                                                 "start window", "status window"}));
    EXPECT_EQ(stored(CollectorKind::session), R"({"running":{}})");

    journal.clear();
    test.run(supervisor->stopAll());
    EXPECT_EQ(journal, (std::vector<std::string>{"stop agents", "status agents", "stop session", "status session",
                                                 "stop window", "status window"}));
    EXPECT_EQ(stored(CollectorKind::window), R"({"stopped":{}})");
}

TEST_F(CollectorSupervisorTest, PersistsAStatusOnlyWhenItChanges) {
    auto window = recording(CollectorKind::window);
    test.run(supervisor->registerCollector(window));
    window->current = CollectorStatus::makeRunning();
    test.run(supervisor->refreshStatuses());
    EXPECT_EQ(stored(CollectorKind::window), R"({"running":{}})");

    // Rows changed behind its back stay: unchanged statuses are not written again.
    state->set("sentinel", CollectorStateKeys::collectorStatus("window"));
    test.run(supervisor->refreshStatuses());
    auto statuses = test.run(supervisor->statuses());
    EXPECT_EQ(stored(CollectorKind::window), "sentinel");
    EXPECT_EQ(statuses.at(CollectorKind::window), CollectorStatus::makeRunning());

    window->current = CollectorStatus::makeError("disk / full");
    test.run(supervisor->refreshStatuses());
    EXPECT_EQ(stored(CollectorKind::window), R"({"error":{"_0":"disk / full"}})");
    EXPECT_EQ(test.run(supervisor->cachedStatuses()).at(CollectorKind::window),
              CollectorStatus::makeError("disk / full"));
}

TEST_F(CollectorSupervisorTest, UnregisterStopsDropsTheCacheAndKeepsTheRow) {
    auto file = recording(CollectorKind::file);
    test.run(supervisor->registerCollector(file));
    test.run(supervisor->start(CollectorKind::file));
    journal.clear();
    test.run(supervisor->unregister(CollectorKind::file));
    EXPECT_EQ(journal, std::vector<std::string>{"stop file"});
    EXPECT_TRUE(test.run(supervisor->cachedStatuses()).empty());
    EXPECT_EQ(stored(CollectorKind::file), R"({"running":{}})");
    EXPECT_TRUE(test.run(supervisor->statuses()).empty());

    // A new collector under the kind writes its status again even when it is the same.
    state->set("sentinel", CollectorStateKeys::collectorStatus("file"));
    auto replacement = recording(CollectorKind::file);
    replacement->current = CollectorStatus::makeRunning();
    test.run(supervisor->registerCollector(replacement));
    test.run(supervisor->refreshStatuses());
    EXPECT_EQ(stored(CollectorKind::file), R"({"running":{}})");
}

TEST_F(CollectorSupervisorTest, UnregisteredKindsDoNothing) {
    EXPECT_EQ(test.run(supervisor->status(CollectorKind::vpn)), std::nullopt);
    test.run(supervisor->start(CollectorKind::vpn));
    test.run(supervisor->stop(CollectorKind::vpn));
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(stored(CollectorKind::vpn), std::nullopt);
    EXPECT_TRUE(test.run(supervisor->statuses()).empty());
}

TEST_F(CollectorSupervisorTest, RegisteringTheSameKindReplacesWithoutTelling) {
    auto first = recording(CollectorKind::wifi);
    auto second = recording(CollectorKind::wifi);
    test.run(supervisor->registerCollectors({first, second}));
    test.run(supervisor->startAll());
    EXPECT_EQ(journal, (std::vector<std::string>{"start wifi", "status wifi"}));
    EXPECT_EQ(second->current, CollectorStatus::makeRunning());
    EXPECT_EQ(first->current, CollectorStatus::makeStopped());
}

TEST_F(CollectorSupervisorTest, PersistedStatusesSkipBadRows) {
    state->set(R"({"disabled":{}})", CollectorStateKeys::collectorStatus("vpn"));
    state->set("", CollectorStateKeys::collectorStatus("wifi"));
    state->set(R"({"running":{},"stopped":{}})", CollectorStateKeys::collectorStatus("power"));
    state->set(R"({"notice":{"_0":"Paused"}})", CollectorStateKeys::collectorStatus("devices"));
    auto persisted = test.run(supervisor->persistedStatuses());
    EXPECT_EQ(persisted, (CollectorSupervisor::Statuses{{CollectorKind::devices, CollectorStatus::makeNotice("Paused")},
                                                        {CollectorKind::vpn, CollectorStatus::makeDisabled()}}));
}

TEST_F(CollectorSupervisorTest, WithoutAStoreTheCacheStillWorks) {
    auto bare = std::make_shared<CollectorSupervisor>(test.context(), nullptr);
    auto noop = std::make_shared<NoopCollector>(test.context(), CollectorKind::power, CollectorStatus::makeDisabled(),
                                                CollectorStatus::makeRunning());
    test.run(bare->registerCollector(noop));
    EXPECT_EQ(test.run(bare->refreshStatuses()).at(CollectorKind::power), CollectorStatus::makeDisabled());
    EXPECT_TRUE(test.run(bare->persistedStatuses()).empty());
}

TEST_F(CollectorSupervisorTest, AFailedWriteIsLoggedAndNotRetried) {
    testing::ScopedLogRecording logs;
    database->write([](Connection& db) { db.execute("DROP TABLE collector_state"); });
    auto vpn = recording(CollectorKind::vpn);
    vpn->current = CollectorStatus::makeRunning();
    test.run(supervisor->registerCollector(vpn));
    test.run(supervisor->refreshStatuses());
    test.run(supervisor->refreshStatuses());
    EXPECT_EQ(logs.sink->messages(LogLevel::error),
              std::vector<std::string>{"Could not persist status for vpn: <private>"});
    EXPECT_EQ(test.run(supervisor->cachedStatuses()).at(CollectorKind::vpn), CollectorStatus::makeRunning());
}

}  // namespace
}  // namespace morrowlake
