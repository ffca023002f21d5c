#include "Core/Activity/DayStamp.hpp"

#include <algorithm>
#include <functional>

#include "Core/Activity/ActivityInvestigation.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Database/Row.hpp"
#include "Core/Foundation/HashCombine.hpp"

namespace morrowlake {

namespace {

size_t textHash(const std::optional<std::string>& text) {
    if (!text) return 0;
    size_t seed = std::hash<std::string>()(*text);
    seed = hashCombine(seed, text->size());
    return seed | 1;  // never 0, which stands for no text
}

// The open intervals that may reach [?3, ?1), as ActivityPeriodInput::agentWorkSQL reads them.
constexpr const char* openAgentWorkSQL =
    "SELECT * FROM agent_work WHERE end_ts IS NULL AND +start_ts < ?1 AND COALESCE(last_ts, start_ts) + ?2 > ?3";

}  // namespace

size_t DayStamp::hash(const std::vector<AgentWork>& agents) {
    size_t seed = agents.size();
    const std::hash<int64_t> integer;
    const std::hash<std::string> text;
    for (const AgentWork& work : agents) {
        seed = hashCombine(seed, integer(work.id.value_or(-1)));
        seed = hashCombine(seed, text(work.tool));
        seed = hashCombine(seed, text(work.workdir));
        seed = hashCombine(seed, work.sessionID ? text(*work.sessionID) : 0);
        seed = hashCombine(seed, integer(work.startTs));
        seed = hashCombine(seed, work.endTs ? integer(*work.endTs) : 1);
        seed = hashCombine(seed, integer(work.lastTs));
        seed = hashCombine(seed, integer(work.prompts));
    }
    return seed;
}

std::map<std::string, DayStamp> DayStamp::fromCounters(Connection& db, const std::vector<ActivityPeriodInput::Bounds>& days,
                                                       Instant now, const Calendar& calendar) {
    std::map<std::string, DayStamp> stamps;
    if (days.empty()) return stamps;
    const int64_t nowSeconds = unixSeconds(now);
    std::vector<std::string> keys;
    for (const auto& day : days) {
        keys.push_back(day.key);
        stamps[day.key] = DayStamp();
    }
    for (auto& [key, version] : DayVersions::read(db, keys, calendar)) {
        auto it = stamps.find(key);
        if (it != stamps.end()) it->second.version = version;
    }
    const std::map<std::string, uint64_t> counted =
        DayVersions::agentWork(db, keys, calendar, ActivityPeriodInput::openAgentSeconds);
    // Open intervals change in place (a folder replaced, a start pulled back): few, read whole.
    std::map<std::string, std::vector<AgentWork>> open;
    db.forEach(openAgentWorkSQL, {days.back().end, ActivityPeriodInput::openAgentSeconds, days.front().start},
               [&](const Row& row) {
                   const AgentWork interval = AgentWork::fromRow(row);
                   const int64_t end = std::min(
                       ActivityInvestigation::saturatingAdd(interval.lastTs, ActivityPeriodInput::openAgentSeconds),
                       nowSeconds);
                   const int64_t overlapEnd = std::max(end, ActivityInvestigation::saturatingAdd(interval.startTs, 1));
                   for (const auto& day : days)
                       if (day.end > interval.startTs && day.start < overlapEnd) open[day.key].push_back(interval);
               });
    for (auto& [key, work] : open)
        std::sort(work.begin(), work.end(), [](const AgentWork& a, const AgentWork& b) { return a.id < b.id; });
    const std::optional<int64_t> heartbeat = ActivityPeriodInput::heartbeat(db);
    const std::string today = LocalDay::dayKey(now, calendar);
    for (const auto& day : days) {
        DayStamp& stamp = stamps[day.key];
        auto count = counted.find(day.key);
        static const std::vector<AgentWork> none;
        auto placed = open.find(day.key);
        const std::vector<AgentWork>& work = placed == open.end() ? none : placed->second;
        stamp.agents = hashCombine(count == counted.end() ? 0 : static_cast<size_t>(count->second), hash(work));
        stamp.heartbeat = heartbeat ? std::optional<int64_t>(std::min(*heartbeat, day.end)) : std::nullopt;
        if (day.key != today) continue;
        const bool openAgent = std::any_of(work.begin(), work.end(), [&](const AgentWork& interval) {
            return interval.lastTs + ActivityPeriodInput::openAgentSeconds > nowSeconds;
        });
        int64_t latest = 0;
        if (stamp.version) {
            latest = std::max({stamp.version->activity.maxTs, stamp.version->context.maxTs, stamp.version->changes.maxTs});
        }
        stamp.settling = openAgent || (stamp.version && latest + settleSeconds > nowSeconds);
    }
    return stamps;
}

std::map<std::string, DayStamp> DayStamp::read(Database& database, const RangeNavigation& range, Instant now,
                                               const Calendar& calendar) {
    std::map<std::string, DayStamp> stamps;
    const std::vector<ActivityPeriodInput::Bounds> days = ActivityPeriodInput::bounds(range, calendar);
    if (days.empty()) return stamps;
    const std::string& firstKey = days.front().key;
    const std::string& lastKey = days.back().key;
    database.read([&](Connection& db) {
        stamps = fromCounters(db, days, now, calendar);
        db.forEach(ActivityPeriodInput::archiveSQL, {firstKey, lastKey}, [&](const Row& row) {
            auto it = stamps.find(row.get<std::string>(0));
            if (it != stamps.end()) it->second.archive = textHash(row.optional<std::string>(1));
        });
        db.forEach(ActivityPeriodInput::placesSQL, {firstKey, lastKey}, [&](const Row& row) {
            auto it = stamps.find(row.get<std::string>(0));
            if (it != stamps.end()) it->second.places = textHash(row.optional<std::string>(1));
        });
        db.forEach(ActivityPeriodInput::summariesSQL, {firstKey, lastKey}, [&](const Row& row) {
            DaySummary summary = DaySummary::fromRow(row);
            auto it = stamps.find(summary.date);
            if (it != stamps.end()) it->second.summary = std::move(summary);
        });
    });
    return stamps;
}

}  // namespace morrowlake
