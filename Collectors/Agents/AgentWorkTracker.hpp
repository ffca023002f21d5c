#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <asio/awaitable.hpp>

#include "Collectors/Agents/AgentActivityProvider.hpp"
#include "Collectors/Agents/AgentSpan.hpp"
#include "Core/Concurrency/Actor.hpp"
#include "Core/Concurrency/Subscribers.hpp"
#include "Core/Concurrency/TaskHandle.hpp"
#include "Core/Agents/AgentWorkStore.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Core/Settings/Defaults.hpp"

namespace morrowlake {

// The live side of the agent work intervals: keeps the open ones in memory for file capture,
// sweeps idle ones closed and closes a paused tool's work. Store calls run on the blocking
// pool, so operations may interleave there; each refresh re-reads the whole open list.
// Nothing here throws: store failures are logged.
class AgentWorkTracker final : public AgentActivityProvider,
                               public Actor,
                               public std::enable_shared_from_this<AgentWorkTracker> {
public:
    // A slow observer sees at most this many of the newest lists.
    static constexpr std::size_t observerBufferSize = 8;

    AgentWorkTracker(ActorContext context, std::shared_ptr<AgentWorkStore> store, std::shared_ptr<const Clock> clock,
                     double timeout = Defaults::agentWorkTimeoutSeconds);

    // One sweep and one refresh, then a sweep every `sweepInterval` seconds until stop (a
    // second start replaces the loop).
    asio::awaitable<void> start(double sweepInterval = Defaults::agentWorkSweepSeconds);
    asio::awaitable<void> stop();
    // The time-out the readers' import transactions use.
    double importTimeout() const { return timeout_; }
    asio::awaitable<void> refreshAfterImport();
    // Closes the tool's open intervals now.
    asio::awaitable<void> suspend(std::string tool);

    // Single actions, each in its own transaction. A begin without a folder, or in a
    // temporary location, records nothing.
    asio::awaitable<void> begin(std::string tool, std::optional<std::string> workdir,
                                std::optional<std::string> sessionID, Instant at, bool countsPrompt);
    asio::awaitable<void> touch(std::string tool, std::optional<std::string> sessionID, Instant at);
    asio::awaitable<void> end(std::string tool, std::optional<std::string> sessionID, Instant at);
    // Closes intervals idle longer than the time-out.
    asio::awaitable<void> sweep();

    // From memory; no database access.
    asio::awaitable<std::vector<AgentSpan>> openSpansNow() override;
    // Starts with the current list, then every changed one.
    asio::awaitable<LatestStream<std::vector<AgentSpan>>> openSpansStream() override;

private:
    using Self = std::shared_ptr<AgentWorkTracker>;

    static asio::awaitable<void> refresh(Self self);
    static asio::awaitable<void> sweepPass(Self self);
    static bool isTemporary(const std::string& folder);

    std::shared_ptr<AgentWorkStore> store_;
    std::shared_ptr<const Clock> clock_;
    const double timeout_;
    Subscribers<std::vector<AgentSpan>> observers_{observerBufferSize};
    std::vector<AgentSpan> open_;
    std::optional<TaskHandle> sweepTask_;
    bool warnedAboutTemporaryWorkdir_ = false;
};

}  // namespace morrowlake
