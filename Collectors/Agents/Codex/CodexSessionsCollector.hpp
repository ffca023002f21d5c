#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <asio/awaitable.hpp>

#include "Collectors/Framework/Collector.hpp"
#include "Core/Concurrency/Actor.hpp"
#include "Core/Concurrency/LatestStream.hpp"
#include "Core/Concurrency/SingleFlight.hpp"
#include "Core/Concurrency/TaskHandle.hpp"
#include "Collectors/Framework/FileChange.hpp"
#include "Collectors/Framework/FileEventSource.hpp"
#include "Core/Agents/Codex/CodexCursorCache.hpp"
#include "Core/Agents/Codex/CodexSessionFiles.hpp"
#include "Core/Agents/Codex/CodexSessionParser.hpp"
#include "Core/Foundation/Clock.hpp"

namespace morrowlake {

class AgentWorkTracker;
class CodexReingest;
class CollectorStateStore;
class EventStore;

// The reader of Codex's session files: watches the sessions folder, rescans it periodically
// and imports every file from its cursor, so prompts become prompt events ("codex") and task
// signals work intervals. Never writes a session file and never throws to its owner:
// failures become the status. A paused reader consumes lines without recording them.
class CodexSessionsCollector final : public PausableCollector,
                                     public Actor,
                                     public std::enable_shared_from_this<CodexSessionsCollector> {
public:
    using State = CodexSessionParser::State;

    static constexpr double standardRescanInterval = 300;
    static constexpr int64_t standardInitialWindowDays = 14;
    static constexpr double recoveryDelay = 0.25;
    static constexpr const char* tool = "codex";

    // The folder is resolved (tilde, links) before it is stored; `rescanInterval` is at least 1 s.
    CodexSessionsCollector(ActorContext context, const std::filesystem::path& directory,
                           std::shared_ptr<FileEventSource> source, std::shared_ptr<EventStore> store,
                           std::shared_ptr<CollectorStateStore> state, std::shared_ptr<AgentWorkTracker> agents,
                           std::shared_ptr<CodexReingest> repair, std::shared_ptr<const Clock> clock, bool enabled,
                           double rescanInterval = standardRescanInterval,
                           int64_t initialWindowDays = standardInitialWindowDays);

    CollectorKind kind() const override { return CollectorKind::codexSessions; }
    asio::awaitable<CollectorStatus> status() override;
    asio::awaitable<void> start() override;
    // Returns once no import is in flight.
    asio::awaitable<void> stop() override;
    asio::awaitable<void> setPaused(bool paused) override;

    // One scan, forced while a resume is pending.
    asio::awaitable<void> scan();
    // Watches again when needed, then scans; nothing when stopped or disabled.
    asio::awaitable<void> rescan();
    // Imports what is new in the file, or asks for one more pass while its import runs.
    asio::awaitable<void> ingest(std::filesystem::path file);
    asio::awaitable<int64_t> filesConsideredInLastScan();
    asio::awaitable<int64_t> fullScanCount();
    asio::awaitable<std::map<std::string, State>> persistedCursors();
    asio::awaitable<bool> isPaused();

    // Records that the user switched the reader on or off at `at`: closes or opens the
    // reader's exclusion window at that whole second. Throws the store's error.
    static void recordSwitch(bool enabled, CollectorStateStore& state, Instant at);

    const std::string& directory() const { return folder_; }
    double rescanInterval() const { return rescanInterval_; }

    // The state key of a file: "codex.file." and its path relative to the folder.
    std::string stateKey(const std::filesystem::path& file) const;

private:
    using Self = std::shared_ptr<CodexSessionsCollector>;
    using RunID = uint64_t;

    static asio::awaitable<void> startBody(Self self);
    static asio::awaitable<void> stopBody(Self self);
    static asio::awaitable<void> setPausedBody(Self self, bool requested);
    static asio::awaitable<void> startWatching(Self self);
    static asio::awaitable<void> consume(std::weak_ptr<CodexSessionsCollector> weak, LatestStream<FileChange> stream,
                                         TaskHandle handle, RunID run);
    static asio::awaitable<void> handle(Self self, FileChange change, RunID run);
    void scheduleRecoveryScan();
    static asio::awaitable<void> recoveryTask(std::weak_ptr<CodexSessionsCollector> weak, TaskHandle handle,
                                              std::shared_ptr<Timer> timer, RunID run);
    static asio::awaitable<void> recover(Self self, RunID run);
    static asio::awaitable<void> rescanRun(Self self, std::optional<RunID> run);
    static asio::awaitable<void> scanForced(Self self, bool force);
    static asio::awaitable<Attempt<void>> seedIfNeeded(Self self);
    void finishResumeIfReady();

    // The per-file import.
    static asio::awaitable<Attempt<State>> cursor(Self self, std::string key);
    void cacheCursor(const State& cursor, const std::string& key);
    static asio::awaitable<void> ingestFile(Self self, std::filesystem::path file);
    static asio::awaitable<void> ingestOnce(Self self, std::filesystem::path file, std::string key);
    void importFailed(const std::string& key, const std::exception_ptr& failure);
    void importSettled(const std::string& key);

    static bool isHiddenBelow(const std::string& path, const std::string& folder);

    // Construction.
    const std::string folder_;
    const std::shared_ptr<FileEventSource> source_;
    const std::shared_ptr<EventStore> store_;
    const std::shared_ptr<CollectorStateStore> state_;
    const std::shared_ptr<AgentWorkTracker> agents_;
    const std::shared_ptr<CodexReingest> repair_;
    const std::shared_ptr<const Clock> clock_;
    const bool enabled_;
    const double rescanInterval_;
    const int64_t initialWindowDays_;

    CollectorStatus status_ = CollectorStatus::makeStopped();
    bool paused_ = false;
    bool resumePending_ = false;
    bool watching_ = false;
    std::optional<RunID> runID_;
    RunID nextRun_ = 0;
    bool stopped_ = false;
    uint64_t generation_ = 0;
    std::set<std::string> failedImports_;
    std::optional<TaskHandle> consumeTask_, rescanTask_, recoveryTask_;
    bool recoveryNeeded_ = false;
    int64_t fullScanCount_ = 0;
    CodexCursorCache cursors_;
    KeyedSingleFlight<std::string> ingesting_;  // the imports, by state key
    std::optional<Instant> lastScan_;
    // While a start re-imports after a re-ingest: what lies before the window stayed stored.
    std::optional<int64_t> reimportFloor_;
    int64_t filesConsideredInLastScan_ = 0;
};

}  // namespace morrowlake
