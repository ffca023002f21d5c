#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Core/Calendar/Calendar.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Core/Foundation/Log.hpp"

namespace morrowlake {

class AgentWorkStore;
class CollectorStateStore;
class EventStore;

// Replaces what earlier Codex import rules stored, once per rules version ("codex.reingest.v2"):
// deletes the Codex prompts and work intervals of the re-import window, clears the cursors of
// the session files modified in it, so the reader imports them again, and records that it ran.
// Older Codex history outside the window stays. Operations block and run one at a time; none
// throws.
class CodexReingest {
public:
    struct Report {
        int64_t intervals = 0;
        int64_t prompts = 0;
        int64_t cursors = 0;
        // "3 interval(s), 12 prompt(s), 2 cursor(s) cleared".
        std::string summary() const;
        friend bool operator==(const Report&, const Report&) = default;
    };

    // Rebuilds the stored day records and places after the re-import.
    using Rebuild = std::function<void()>;

    static constexpr int64_t standardWindowDays = 14;

    CodexReingest(std::shared_ptr<EventStore> events, std::shared_ptr<AgentWorkStore> agentWork,
                  std::shared_ptr<CollectorStateStore> state, std::shared_ptr<const Clock> clock, int64_t windowDays,
                  Rebuild rebuild = {});
    // The capture wiring's form: its own stores over the database. The day-statistics and
    // places back-fills come in as `rebuild`; without it the rebuild does nothing.
    CodexReingest(std::shared_ptr<Database> database, std::shared_ptr<CollectorStateStore> state,
                  std::shared_ptr<const Clock> clock, Calendar calendar, int64_t windowDays = standardWindowDays,
                  Rebuild rebuild = {});

    // The report, or none when this version already ran.
    std::optional<Report> runIfNeeded(const std::filesystem::path& sessionsDirectory);
    // Closes stale intervals, then runs the rebuild; failures are ignored.
    void rebuildDays();

    // Unix seconds where the window begins: windowDays before the earlier of now and the
    // folder's seeding.
    int64_t windowStart(const std::filesystem::path& sessionsDirectory);
    // Deletes the cursors of the files modified at or after `modifiedAfter`; gives their number.
    int64_t clearCursors(const std::filesystem::path& sessionsDirectory, int64_t modifiedAfter);
    static std::vector<std::string> recentFiles(const std::filesystem::path& sessionsDirectory, int64_t modifiedAfter);

    int64_t windowDays() const { return windowDays_; }
    // The window start of the last re-import this object ran; the reader drops what its
    // re-import finds before it, since that stayed stored.
    std::optional<int64_t> lastWindowStart();

    static constexpr const char* deleteWindowSQL = "DELETE FROM agent_work WHERE tool = ? AND start_ts >= ?";

private:
    int64_t windowStartLocked(const std::filesystem::path& sessionsDirectory);
    int64_t clearCursorsLocked(const std::filesystem::path& sessionsDirectory, int64_t modifiedAfter);
    int64_t deleteIntervals(int64_t from);

    std::shared_ptr<EventStore> events_;
    std::shared_ptr<AgentWorkStore> agentWork_;
    std::shared_ptr<CollectorStateStore> state_;
    std::shared_ptr<const Clock> clock_;
    int64_t windowDays_;
    Rebuild rebuild_;
    Logger log_;
    std::optional<int64_t> lastWindowStart_;
    std::recursive_mutex mutex_;
};

}  // namespace morrowlake
