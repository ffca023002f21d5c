#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include <asio/awaitable.hpp>

#include "Collectors/Agents/Claude/ClaudeInboxCheckpoint.hpp"
#include "Collectors/Framework/Collector.hpp"
#include "Core/Concurrency/Actor.hpp"
#include "Core/Concurrency/SingleFlight.hpp"
#include "Core/Concurrency/TaskHandle.hpp"

namespace morrowlake {

class AgentWorkTracker;
class CollectorStateStore;
class EventStore;

namespace platform::inotify {
class InotifyFileWatch;
}

// The reader of the Claude Code hook inbox. Notices new lines through a watch on the inbox
// file, a watch on its folder and a slow poll, and runs import passes one at a time: each
// stages and parses what is new, turns it into prompt events and work-interval actions, and
// commits them with the new checkpoint in one transaction. A paused reader consumes lines
// without recording them. Never throws to its owner: failures become the status.
class ClaudeInboxCollector final : public PausableCollector,
                                   public Actor,
                                   public std::enable_shared_from_this<ClaudeInboxCollector> {
public:
    static constexpr double standardPollInterval = 60;
    static constexpr double defaultCommitTimeout = 1800;
    static constexpr const char* checkpointKey = "claude.inbox.checkpoint.v2";
    static constexpr const char* tool = "claude";

    // Starts nothing and touches no file. `pollInterval` is at least 1 s (not a number: 1 s).
    ClaudeInboxCollector(ActorContext context, std::filesystem::path fileURL, std::shared_ptr<EventStore> store,
                         std::shared_ptr<CollectorStateStore> state, std::shared_ptr<AgentWorkTracker> agents,
                         double pollInterval = standardPollInterval);
    ~ClaudeInboxCollector() override;

    CollectorKind kind() const override { return CollectorKind::claudeInbox; }
    asio::awaitable<CollectorStatus> status() override;
    // Watches, polls and runs a first pass loop; nothing when already started.
    asio::awaitable<void> start() override;
    // Returns once a running pass loop has ended.
    asio::awaitable<void> stop() override;
    asio::awaitable<void> setPaused(bool paused) override;
    // One poll step now; returns when the pass loop it ran or joined has ended.
    asio::awaitable<void> tick();
    // Runs the pass loop; while one runs, only asks it for one more pass.
    asio::awaitable<void> ingest();

    int64_t currentOffset() const { return offsetSeen_.load(); }
    int64_t ingestionPassCount() const { return passCountSeen_.load(); }
    double pollInterval() const { return pollInterval_; }
    const std::filesystem::path& fileURL() const { return fileURL_; }

    // The actor's state, for tests and diagnostics.
    struct Snapshot {
        bool started = false;
        bool paused = false;
        bool resumePending = false;
        bool importFailed = false;
        int64_t generation = 0;
        bool hasFileWatcher = false;
        bool hasDirectoryWatcher = false;
        bool hasPollTask = false;
        ClaudeInboxCheckpoint checkpoint;
    };
    asio::awaitable<Snapshot> snapshot();

private:
    using Self = std::shared_ptr<ClaudeInboxCollector>;
    using RunID = uint64_t;

    static asio::awaitable<void> startBody(Self self);
    static asio::awaitable<void> stopBody(Self self);
    static asio::awaitable<void> setPausedBody(Self self, bool requested);
    static asio::awaitable<void> pollStep(Self self);
    static asio::awaitable<void> pollCycle(Self self, RunID run);
    static asio::awaitable<void> ingestLoop(Self self);
    // One import pass (ClaudeInboxImportPass.cpp); never throws.
    static asio::awaitable<void> ingestOnce(Self self);
    static asio::awaitable<void> waitForImport(Self self);
    static asio::awaitable<void> watcherChanged(std::weak_ptr<ClaudeInboxCollector> weak, std::optional<RunID> run);
    static asio::awaitable<void> directoryChanged(std::weak_ptr<ClaudeInboxCollector> weak, RunID run);

    void armWatcher();
    void armDirectoryWatcher();
    void cancelWatchers();
    void passFailed(const std::exception_ptr& failure);
    void setOffset(int64_t offset);
    bool isStarted() const { return runID_.has_value(); }
    static std::optional<uint64_t> inode(const std::filesystem::path& file);

    const std::filesystem::path fileURL_;
    const std::shared_ptr<EventStore> store_;
    const std::shared_ptr<CollectorStateStore> state_;
    const std::shared_ptr<AgentWorkTracker> agents_;
    const double pollInterval_;

    CollectorStatus status_ = CollectorStatus::makeStopped();
    int64_t offset_ = 0;
    ClaudeInboxCheckpoint checkpoint_;
    bool loadedCheckpoint_ = false;
    int64_t generation_ = 0;
    std::optional<RunID> runID_;  // a counter stands for the run's random identifier
    RunID nextRun_ = 0;
    bool stopped_ = false;
    bool paused_ = false;
    bool resumePending_ = false;
    bool importFailed_ = false;
    SingleFlight ingesting_;  // the import passes
    int64_t ingestionPassCount_ = 0;
    std::unique_ptr<platform::inotify::InotifyFileWatch> watcher_;
    std::optional<uint64_t> watchedInode_;
    std::unique_ptr<platform::inotify::InotifyFileWatch> directoryWatcher_;
    std::optional<TaskHandle> pollTask_;

    std::atomic<int64_t> offsetSeen_{0};
    std::atomic<int64_t> passCountSeen_{0};
};

}  // namespace morrowlake
