// AccessQueries::agentWork: the agent work-interval page with each interval's prompts.
#include <algorithm>
#include <limits>
#include <utility>

#include "Access/AccessCursor.hpp"
#include "Access/AccessError.hpp"
#include "Access/AccessQueries.hpp"
#include "Access/AccessSchema.hpp"
#include "Core/Agents/AgentTool.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Events/PromptPayload.hpp"

namespace morrowlake {

namespace {

constexpr int defaultAgentWorkDays = 14;

constexpr const char* clippedNote =
    "clipped_start_ts, clipped_end_ts and clipped_seconds are restricted to the requested local dates. Union "
    "clipped intervals for elapsed time; adding them counts concurrent agents more than once.";
constexpr const char* totalsNote =
    "total_seconds is the legacy sum of full interval durations ON THIS PAGE, including time outside the range. "
    "page_clipped_seconds is the sum clipped to this range, still cumulative and page-only. Follow next_cursor "
    "until absent; do not add page unions.";
constexpr const char* presenceNote =
    "Agent work is recorded whether or not the user was at the machine. It is also what lets a place be named "
    "from away weight (docs/PLACES.md § naming guard).";
constexpr const char* promptTextNote =
    "Prompts are listed by time and place only: Morrowlake does not keep what was typed.";

std::string burstNote() {
    return "An interval is one burst of work: Claude Code pairs UserPromptSubmit → Stop on its session, Codex pairs "
           "task_started → task_complete on its turn. end_ts is null while the agent is open in storage (possibly "
           "stale). A burst nobody has mentioned for " +
           std::to_string(AccessAgentInterval::openTimeoutSeconds / 60) +
           " minutes is bounded at last activity + that timeout; effective_end_ts exposes that bound.";
}

// An empty tool filters nothing; any other must be a raw value exactly.
std::optional<std::string> toolFilter(const std::optional<std::string>& tool) {
    if (!tool || tool->empty()) return std::nullopt;
    if (AgentTool::fromRawValue(*tool)) return *tool;
    std::string message = "tool must be one of ";
    bool first = true;
    for (AgentTool known : AgentTool::allCases()) {
        if (!first) message += ", ";
        message += known.rawValue();
        first = false;
    }
    message += "; got “" + AccessError::shown(*tool) + "”.";
    throw AccessError::badArgument(std::move(message));
}

// The store treats an absent and an empty session id as the same session.
const std::string* sessionOf(const std::optional<std::string>& session) {
    return session && !session->empty() ? &*session : nullptr;
}

int64_t saturatingSum(int64_t a, int64_t b) {
    int64_t sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<int64_t>::max() : sum;
}

}  // namespace

std::optional<AccessAgentInterval::Range> AccessQueries::bounds(const std::vector<AgentWork>& work, int64_t now) {
    if (work.empty()) return std::nullopt;
    int64_t start = work.front().startTs, end = AccessAgentInterval::effectiveEnd(work.front(), now);
    for (const AgentWork& interval : work) {
        start = std::min(start, interval.startTs);
        end = std::max(end, AccessAgentInterval::effectiveEnd(interval, now));
    }
    return AccessAgentInterval::Range{start, std::max(end, start)};
}

std::vector<AccessAgentPrompt> AccessQueries::prompts(const AgentWork& work, std::span<const Event> events,
                                                      int64_t now) {
    const int64_t end = AccessAgentInterval::effectiveEnd(work, now);
    const std::string* session = sessionOf(work.sessionID);
    std::vector<AccessAgentPrompt> matched;
    for (const Event& event : events) {
        if (event.ts < work.startTs || event.ts > end || event.source != work.tool) continue;
        std::optional<std::string> eventSession;
        if (std::optional<PromptPayload> payload = event.decodePayload<PromptPayload>()) {
            eventSession = std::move(payload->sessionID);
        }
        const std::string* given = sessionOf(eventSession);
        if (session && given && *session != *given) continue;
        matched.emplace_back(event.ts, event.source, event.key, std::move(eventSession));
        // Overlapping intervals without sessions share every prompt: a bound keeps a page small.
        if (matched.size() == AccessAgentInterval::maxPromptEvents) break;
    }
    return matched;
}

AccessAgentWorkResponse AccessQueries::agentWork(const std::optional<std::string>& from,
                                                 const std::optional<std::string>& to,
                                                 const std::optional<std::string>& tool, std::optional<int64_t> limit,
                                                 const std::optional<std::string>& cursor) const {
    const ExternalAccessSettings consent = gate();
    auto [fromKey, toKey] = dayRange(from, to, defaultAgentWorkDays);
    requireScope(consent, AccessScope::rawEvents);
    const std::optional<std::string> filter = toolFilter(tool);
    const int64_t size =
        pageSize(limit, AccessSchema::defaultAgentWorkPageSize, AccessSchema::maxAgentWorkPageSize);
    const int64_t now = unixSeconds(clock_->now());
    std::optional<LocalDay::Range> first = LocalDay::range(fromKey, calendar_), last = LocalDay::range(toKey, calendar_);
    if (!first || !last) throw AccessError::badArgument("Could not resolve the requested local dates.");
    const AccessAgentInterval::Range span{first->start, last->end};
    std::optional<AccessCursor::Position> after;
    if (cursor) after = AccessCursor::parse(*cursor);

    // Fixed fragments only; every value is bound. An open interval reaches the earlier of
    // last activity + the time-out and now.
    std::string sql =
        "SELECT * FROM agent_work WHERE start_ts < ?\n"
        "AND COALESCE(end_ts, MIN(?, COALESCE(last_ts, start_ts) + ?)) > ?";
    DatabaseArguments arguments{span.second, now, AccessAgentInterval::openTimeoutSeconds, span.first};
    if (filter) {
        sql += " AND tool = ?";
        arguments.emplace_back(*filter);
    }
    if (after) {
        sql += " AND (start_ts > ? OR (start_ts = ? AND id > ?))";
        arguments.emplace_back(after->ts);
        arguments.emplace_back(after->ts);
        arguments.emplace_back(after->id);
    }
    sql += " ORDER BY start_ts, id LIMIT ?";
    arguments.emplace_back(size + 1);

    std::vector<AgentWork> work = database_->read([&](Connection& connection) {
        std::vector<AgentWork> read;
        connection.forEach(sql, arguments, [&](const Row& row) { read.push_back(AgentWork::fromRow(row)); });
        return read;
    });
    const bool truncated = static_cast<int64_t>(work.size()) > size;
    if (truncated) work.resize(static_cast<size_t>(size));

    // The prompts of the whole page in one read, matched in memory.
    std::vector<Event> events;
    if (std::optional<AccessAgentInterval::Range> reach = bounds(work, now)) {
        const int64_t end = reach->second == std::numeric_limits<int64_t>::max() ? reach->second : reach->second + 1;
        events = database_->read([&](Connection& connection) {
            std::vector<Event> read;
            connection.forEach(
                "SELECT * FROM events WHERE kind = 'prompt' AND ts >= ? AND ts < ? ORDER BY ts ASC, id ASC",
                {reach->first, end}, [&](const Row& row) { read.push_back(Event::fromRow(row)); });
            return read;
        });
    }

    std::vector<AccessAgentInterval> intervals;
    intervals.reserve(work.size());
    int64_t totalSeconds = 0, clippedSeconds = 0;
    for (const AgentWork& interval : work) {
        // The events are in time order: only those from the start to the effective end can match.
        const int64_t end = AccessAgentInterval::effectiveEnd(interval, now);
        auto begin = std::lower_bound(events.begin(), events.end(), interval.startTs,
                                      [](const Event& event, int64_t ts) { return event.ts < ts; });
        auto stop = std::upper_bound(begin, events.end(), end, [](int64_t ts, const Event& event) { return ts < event.ts; });
        std::vector<AccessAgentPrompt> matched =
            prompts(interval, std::span<const Event>(begin, stop), now);
        intervals.emplace_back(interval, now, std::move(matched), span);
        totalSeconds = saturatingSum(totalSeconds, intervals.back().seconds);
        clippedSeconds = saturatingSum(clippedSeconds, intervals.back().clippedSeconds);
    }

    std::optional<std::string> nextCursor;
    if (truncated) nextCursor = AccessCursor::make(work.back().startTs, work.back().id.value_or(0));
    return AccessAgentWorkResponse(AccessSchema::version, std::move(fromKey), std::move(toKey), std::move(intervals),
                                   totalSeconds, clippedSeconds, std::move(nextCursor), truncated,
                                   {clippedNote, totalsNote, burstNote(), presenceNote, promptTextNote},
                                   omitted(consent, {AccessScope::rawEvents}));
}

}  // namespace morrowlake
