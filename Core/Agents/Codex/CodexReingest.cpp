#include "Core/Agents/Codex/CodexReingest.hpp"

#include <algorithm>
#include <exception>

#include "Core/Agents/AgentWorkStore.hpp"
#include "Core/Agents/Codex/CodexSessionFiles.hpp"
#include "Core/Events/CollectorStateKeys.hpp"
#include "Core/Events/CollectorStateStore.hpp"
#include "Core/Events/EventSource.hpp"
#include "Core/Events/EventStore.hpp"
#include "Core/Foundation/ResolvedPath.hpp"
#include "Core/Settings/Defaults.hpp"

namespace morrowlake {

namespace {

std::string folderPath(const std::filesystem::path& folder) {
    std::string path = ResolvedPath::real(folder.string());
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

std::string CodexReingest::Report::summary() const {
    return std::to_string(intervals) + " interval(s), " + std::to_string(prompts) + " prompt(s), " +
           std::to_string(cursors) + " cursor(s) cleared";
}

CodexReingest::CodexReingest(std::shared_ptr<EventStore> events, std::shared_ptr<AgentWorkStore> agentWork,
                             std::shared_ptr<CollectorStateStore> state, std::shared_ptr<const Clock> clock,
                             int64_t windowDays, Rebuild rebuild)
    : events_(std::move(events)),
      agentWork_(std::move(agentWork)),
      state_(std::move(state)),
      clock_(std::move(clock)),
      windowDays_(windowDays),
      rebuild_(std::move(rebuild)),
      log_(Log::make("collectors")) {}

CodexReingest::CodexReingest(std::shared_ptr<Database> database, std::shared_ptr<CollectorStateStore> state,
                             std::shared_ptr<const Clock> clock, Calendar calendar, int64_t windowDays, Rebuild rebuild)
    : CodexReingest(std::make_shared<EventStore>(database, clock, calendar),
                    std::make_shared<AgentWorkStore>(database, calendar), std::move(state), clock, windowDays,
                    std::move(rebuild)) {}

std::optional<CodexReingest::Report> CodexReingest::runIfNeeded(const std::filesystem::path& sessionsDirectory) {
    std::lock_guard lock(mutex_);
    try {
        if (state_->string(CollectorStateKeys::codexReingest)) return std::nullopt;
    } catch (const std::exception&) {
        // An unreadable marker counts as absent.
    }
    const int64_t start = windowStartLocked(sessionsDirectory);
    lastWindowStart_ = start;
    Report report;
    try {
        report.intervals = deleteIntervals(start);
    } catch (const std::exception&) {
        report.intervals = 0;
    }
    try {
        report.prompts = events_->deletePrompts(EventSource::codex, start);
    } catch (const std::exception&) {
        report.prompts = 0;
    }
    report.cursors = clearCursorsLocked(sessionsDirectory, start);
    try {
        state_->set(std::to_string(unixSeconds(clock_->now())), CollectorStateKeys::codexReingest);
    } catch (const std::exception&) {
        // Runs again at the next start.
    }
    log_.notice("Codex re-ingest: dropped %{public}s", {report.summary()});
    return report;
}

std::optional<int64_t> CodexReingest::lastWindowStart() {
    std::lock_guard lock(mutex_);
    return lastWindowStart_;
}

void CodexReingest::rebuildDays() {
    std::lock_guard lock(mutex_);
    try {
        agentWork_->closeStale(clock_->now(), Defaults::agentWorkTimeoutSeconds);
    } catch (const std::exception&) {
    }
    if (!rebuild_) return;
    try {
        rebuild_();
    } catch (const std::exception&) {
    }
}

int64_t CodexReingest::windowStart(const std::filesystem::path& sessionsDirectory) {
    std::lock_guard lock(mutex_);
    return windowStartLocked(sessionsDirectory);
}

int64_t CodexReingest::windowStartLocked(const std::filesystem::path& sessionsDirectory) {
    const int64_t window = windowDays_ * 86'400;
    const int64_t now = unixSeconds(clock_->now());
    std::optional<int64_t> seeded;
    try {
        seeded = state_->integer(CollectorStateKeys::codexSeeded(folderPath(sessionsDirectory)));
    } catch (const std::exception&) {
        seeded.reset();
    }
    if (!seeded) return now - window;
    return std::min(*seeded - window, now - window);
}

int64_t CodexReingest::clearCursors(const std::filesystem::path& sessionsDirectory, int64_t modifiedAfter) {
    std::lock_guard lock(mutex_);
    return clearCursorsLocked(sessionsDirectory, modifiedAfter);
}

int64_t CodexReingest::clearCursorsLocked(const std::filesystem::path& sessionsDirectory, int64_t modifiedAfter) {
    const std::vector<std::string> files = recentFiles(sessionsDirectory, modifiedAfter);
    for (const std::string& relative : files) {
        try {
            state_->set(std::nullopt, CollectorStateKeys::codexFile(relative));
        } catch (const std::exception&) {
            // That file's cursor stays, so it is not imported again.
        }
    }
    return static_cast<int64_t>(files.size());
}

std::vector<std::string> CodexReingest::recentFiles(const std::filesystem::path& sessionsDirectory,
                                                    int64_t modifiedAfter) {
    return CodexSessionFiles::recentFiles(sessionsDirectory, modifiedAfter);
}

int64_t CodexReingest::deleteIntervals(int64_t from) {
    return agentWork_->database()->write([&](Connection& db) {
        db.execute(deleteWindowSQL, {std::string(EventSource::codex), from});
        return db.changes();
    });
}

}  // namespace morrowlake
