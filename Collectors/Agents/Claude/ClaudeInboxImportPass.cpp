// One import pass of the Claude inbox reader.

#include <exception>
#include <string>

#include "Collectors/Agents/AgentWorkTracker.hpp"
#include "Collectors/Agents/Claude/ClaudeInboxCollector.hpp"
#include "Collectors/Agents/Claude/ClaudeInboxFiles.hpp"
#include "Core/Agents/AgentImport.hpp"
#include "Core/Agents/AgentImportCommit.hpp"
#include "Core/Agents/Claude/InboxLock.hpp"
#include "Core/Events/CaptureExclusions.hpp"
#include "Core/Events/CollectorStateKeys.hpp"
#include "Core/Events/CollectorStateStore.hpp"
#include "Core/Events/EventStore.hpp"
#include "Core/Events/Trim.hpp"
#include "Core/Foundation/Log.hpp"
#include "Platform/Linux/Files/FileStatus.hpp"

namespace morrowlake {

namespace {

// The stored position: the current key, else the older plain offset (for whatever file comes next).
std::optional<ClaudeInboxCheckpoint> loadCheckpoint(CollectorStateStore& state) {
    if (auto stored = state.json<ClaudeInboxCheckpoint>(ClaudeInboxCollector::checkpointKey)) return stored;
    if (auto offset = state.integer(CollectorStateKeys::claudeInboxOffset)) {
        return ClaudeInboxCheckpoint{std::nullopt, *offset < 0 ? 0 : *offset, std::nullopt, std::nullopt};
    }
    return std::nullopt;
}

}  // namespace

void ClaudeInboxCollector::passFailed() {
    importFailed_ = true;
    if (isStarted()) status_ = CollectorStatus::makeError("Could not save agent activity; will retry");
    Log::collectors().error("Could not import Claude activity; input retained for retry");
}

// Store calls are named lambdas moved into `blocking`: g++ 12 destroys a lambda temporary
// inside a co_await expression twice.
asio::awaitable<void> ClaudeInboxCollector::ingestOnce(Self self) {
    self->passCountSeen_.store(++self->ingestionPassCount_);
    const int64_t generation = self->generation_;

    if (!self->loadedCheckpoint_) {
        if (self->state_) {
            std::optional<ClaudeInboxCheckpoint> stored;
            bool failed = false;
            try {
                auto state = self->state_;
                auto load = [state] { return loadCheckpoint(*state); };
                stored = co_await self->blocking(std::move(load));
            } catch (const std::exception&) {
                failed = true;
            }
            if (failed) {
                self->passFailed();
                co_return;
            }
            if (stored) self->checkpoint_ = *stored;
        }
        self->loadedCheckpoint_ = true;
    }

    bool hasInput = false;
    try {
        hasInput = ClaudeInboxFiles::hasInput(self->fileURL_);
    } catch (const std::exception&) {
        self->passFailed();
        co_return;
    }
    if (!hasInput) {
        self->setOffset(0);
        self->importFailed_ = false;
        if (self->isStarted()) self->status_ = CollectorStatus::makeRunning();
        co_return;
    }

    const std::filesystem::path lock = InboxLock::lockURL(self->fileURL_);
    const bool acquired = co_await InboxLock::acquire(lock, InboxLock::timeoutSeconds, InboxLock::staleAfterSeconds);
    if (!acquired) {
        self->importFailed_ = true;
        if (self->isStarted()) self->status_ = CollectorStatus::makeNotice("Inbox busy; will retry");
        co_return;
    }
    if (self->stopped_) {
        InboxLock::release(lock);
        co_return;
    }

    // Under the lock and without suspending: the hook script waits at most about 2 seconds.
    std::optional<ClaudeInboxFiles::Read> read;
    bool prepareFailed = false;
    try {
        read = ClaudeInboxFiles::prepare(self->fileURL_, self->checkpoint_);
    } catch (const std::exception&) {
        prepareFailed = true;
    }
    InboxLock::release(lock);
    if (prepareFailed) {
        self->passFailed();
        co_return;
    }
    if (!read) {
        self->importFailed_ = false;
        co_return;
    }

    AgentImport batch;
    bool buildFailed = false;
    try {
        if (!self->paused_ && self->generation_ == generation) {
            for (const ClaudeHookEvent& event : read->result.events) {
                switch (event.kind()) {
                    case ClaudeHookEvent::Kind::userPromptSubmit:
                        batch.prompts.push_back(AgentImport::prompt(tool, event.cwd, event.sessionID, event.ts));
                        if (self->agents_) {
                            batch.actions.push_back(
                                AgentImport::Action::begin(tool, event.cwd, event.sessionID, event.ts, true));
                        }
                        break;
                    case ClaudeHookEvent::Kind::stop:
                    case ClaudeHookEvent::Kind::stopFailure:
                    case ClaudeHookEvent::Kind::sessionEnd:
                        if (self->agents_) batch.actions.push_back(AgentImport::Action::end(tool, event.sessionID, event.ts));
                        break;
                    case ClaudeHookEvent::Kind::other: break;
                }
            }
        }
        if (self->state_ && read->checkpoint != self->checkpoint_) {
            batch.checkpoints[checkpointKey] = Trim::compactJSON(nlohmann::json(read->checkpoint));
            batch.checkpoints[CollectorStateKeys::claudeInboxOffset] =
                read->staged ? "0" : std::to_string(read->checkpoint.offset);
        }
    } catch (const std::exception&) {
        buildFailed = true;
    }
    if (buildFailed) {
        self->passFailed();
        co_return;
    }

    if (self->state_ && (!batch.prompts.empty() || !batch.actions.empty())) {
        std::optional<CaptureExclusions> exclusions;
        try {
            auto state = self->state_;
            auto windows = [state] { return state->captureExclusions(tool); };
            exclusions = co_await self->blocking(std::move(windows));
        } catch (const std::exception&) {
        }
        if (!exclusions) {
            self->passFailed();
            co_return;
        }
        batch = batch.excluding(*exclusions);
    }

    const double timeout = self->agents_ ? self->agents_->importTimeout() : defaultCommitTimeout;
    if (self->stopped_) co_return;
    if (self->paused_ || self->generation_ != generation) {
        batch.prompts.clear();
        batch.actions.clear();
    }

    bool commitFailed = false;
    try {
        auto store = self->store_;
        auto commit = [store, batch, timeout] { AgentImportCommit(store->database()).commit(batch, timeout); };
        co_await self->blocking(std::move(commit));
    } catch (const std::exception&) {
        commitFailed = true;
    }
    if (commitFailed) {
        self->passFailed();
        co_return;
    }
    self->checkpoint_ = read->checkpoint;
    self->setOffset(read->checkpoint.offset);

    bool removed = false;
    bool removeFailed = false;
    try {
        removed = ClaudeInboxFiles::removeCommitted(*read);
    } catch (const std::exception&) {
        removeFailed = true;
    }
    if (removeFailed) {
        self->passFailed();
        co_return;
    }
    if (removed) {
        self->setOffset(0);
        auto inbox = platform::files::FileStatus::read(self->fileURL_.string());
        if (inbox && inbox->size > 0) self->needsAnotherPass_ = true;
    }
    if (self->isStarted()) self->status_ = CollectorStatus::makeRunning();
    self->importFailed_ = false;

    if (self->agents_ && !batch.actions.empty()) co_await self->agents_->refreshAfterImport();
    if (self->isStarted() && inode(self->fileURL_) != self->watchedInode_) self->armWatcher();
}

}  // namespace morrowlake
