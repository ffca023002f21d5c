#pragma once

#include "Collectors/Agents/AgentActivityProvider.hpp"
#include "Collectors/Agents/AgentSpan.hpp"
#include "Collectors/Files/CapturePolicy.hpp"
#include "Collectors/Files/ChangeBucketAggregator.hpp"
#include "Collectors/Files/FileActivityNoisy.hpp"
#include "Collectors/Files/NoisyDirectory.hpp"
#include "Collectors/Framework/Collector.hpp"
#include "Core/Concurrency/Actor.hpp"
#include "Core/Concurrency/AsyncEvent.hpp"
#include "Core/Concurrency/TaskHandle.hpp"
#include "Collectors/Framework/FileEventSource.hpp"
#include "Collectors/Framework/SessionActivityProvider.hpp"
#include "Core/Calendar/Calendar.hpp"
#include "Core/Changes/ChangeFlush.hpp"
#include "Core/Changes/ChangeStore.hpp"
#include "Core/Events/CollectorStateStore.hpp"
#include "Core/Foundation/AppPaths.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Core/Foundation/Log.hpp"
#include "Core/CaptureRules/PathFilter.hpp"
#include "Core/CaptureRules/RateGuard.hpp"
#include "Core/Settings/Settings.hpp"


#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace morrowlake {

// The collector of kind `file`: watches the chosen folders, turns every change in them into
// 15-minute change buckets split into here, away and agent counts, silences noisy folders
// and hands the buckets to the change store every `flushInterval` seconds, on every presence
// flip, on pause and on stop. Nothing here throws to its caller; trouble becomes the status.
class FileActivityCollector final : public PausableCollector,
                                    public Actor,
                                    public std::enable_shared_from_this<FileActivityCollector> {
public:
    static constexpr double defaultFlushSeconds = 60;
    static constexpr const char* flushSecondsVariable = "MORROWLAKE_FILE_FLUSH_SECONDS";
    static constexpr double bucketSeconds = 900;
    static constexpr int64_t maxFilesPerBucket = 24;
    static constexpr int64_t maxDistinctPathsPerBucket = 4096;
    static constexpr int64_t maxCollapsedDirectoriesPerBucket = 512;
    static constexpr int rateThreshold = 60;
    static constexpr double rateWindow = 60;
    static constexpr const char* storageBlockedText = "File capture waiting for storage; will retry";

    // `state`, `activity` and `agents` may be null. The settings are read here only.
    FileActivityCollector(ActorContext context, std::shared_ptr<FileEventSource> source,
                          std::shared_ptr<ChangeStore> store, std::shared_ptr<CollectorStateStore> state,
                          const Settings& settings, std::shared_ptr<SessionActivityProvider> activity,
                          std::shared_ptr<AgentActivityProvider> agents, std::shared_ptr<const Clock> clock,
                          Calendar calendar, double flushInterval, CapturePolicy policy);
    ~FileActivityCollector() override;

    // The positive number of seconds in MORROWLAKE_FILE_FLUSH_SECONDS, else 60.
    static double flushInterval(const Environment& environment);

    CollectorKind kind() const override { return CollectorKind::file; }
    asio::awaitable<CollectorStatus> status() override;
    asio::awaitable<void> start() override;
    asio::awaitable<std::vector<std::string>> temporaryRoots();
    asio::awaitable<std::vector<std::string>> missingRoots();
    asio::awaitable<std::vector<std::string>> watchedRoots();
    asio::awaitable<void> stop() override;
    asio::awaitable<void> setPaused(bool paused) override;
    // A presence flip; `at` is when the user left, when known.
    asio::awaitable<void> setSessionActive(bool active, std::optional<Instant> at = std::nullopt);
    asio::awaitable<bool> isSessionActive();
    asio::awaitable<std::vector<AgentSpan>> agentSpans();
    asio::awaitable<void> setAgentSpans(std::vector<AgentSpan> spans);
    asio::awaitable<void> ingest(FileChange change);
    asio::awaitable<void> flush();
    asio::awaitable<std::vector<NoisyDirectory>> noisyDirectories();

    double flushIntervalSeconds() const { return flushInterval_; }
    const std::vector<std::string>& chosenRoots() const { return chosenRoots_; }

private:
    using Self = std::shared_ptr<FileActivityCollector>;

    static asio::awaitable<void> startBody(Self self);
    static asio::awaitable<void> stopBody(Self self);
    static asio::awaitable<void> flushBody(Self self);
    static asio::awaitable<void> flushPass(Self self, uint64_t run);
    static asio::awaitable<void> presenceFlip(Self self, bool active, std::optional<Instant> at);
    static asio::awaitable<void> restoreNoisy(Self self);
    static asio::awaitable<void> consumeLoop(std::weak_ptr<FileActivityCollector> weak, TaskHandle handle,
                                             LatestStream<FileChange> stream, uint64_t run);
    static asio::awaitable<void> activityLoop(std::weak_ptr<FileActivityCollector> weak, TaskHandle handle,
                                              std::shared_ptr<SessionActivityProvider> provider, uint64_t run);
    static asio::awaitable<void> agentsLoop(std::weak_ptr<FileActivityCollector> weak, TaskHandle handle,
                                            std::shared_ptr<AgentActivityProvider> provider, uint64_t run);

    // FileActivityIngest.cpp
    void ingestChange(const FileChange& change);
    ChangeFlush makeFlush();

    void vetRoots();
    void resetVolatileMemory();
    ChangeBucketAggregator makeAggregator() const;
    std::optional<std::string> notice() const;
    CollectorStatus runningStatus() const;
    bool isCurrent(uint64_t run) const { return runID_ && *runID_ == run; }
    void cancelTasks();

    CollectorStatus status_ = CollectorStatus::makeStopped();
    std::shared_ptr<FileEventSource> source_;
    std::shared_ptr<ChangeStore> store_;
    std::shared_ptr<CollectorStateStore> state_;
    std::shared_ptr<const Clock> clock_;
    Calendar calendar_;
    double flushInterval_;
    std::shared_ptr<SessionActivityProvider> activity_;
    std::shared_ptr<AgentActivityProvider> agents_;
    std::vector<std::string> chosenRoots_;
    std::vector<std::string> roots_;
    std::optional<std::vector<std::string>> temporaryLocations_;  // as given to the filter
    PathFilter filter_;
    ChangeBucketAggregator aggregator_;
    RateGuard rateGuard_;
    FileActivityNoisy noisy_;
    bool paused_ = false;
    AsyncEvent flushIdle_{true};  // reset while a flush runs
    std::optional<ChangeFlush> pendingFlush_;
    bool storageBlocked_ = false;
    bool stopped_ = false;
    std::optional<uint64_t> runID_;
    uint64_t runCounter_ = 0;
    std::vector<std::string> excludedTemporaryRoots_;
    std::vector<std::string> vanishedRoots_;
    CapturePolicy policy_;
    bool sessionActive_ = false;
    std::vector<AgentSpan> openAgentSpans_;
    std::optional<TaskHandle> consumeTask_, flushTask_, activityTask_, agentsTask_;
    Logger log_;
};

}  // namespace morrowlake
