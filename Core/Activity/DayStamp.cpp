#include "Core/Activity/DayStamp.hpp"

#include <algorithm>
#include <functional>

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

std::map<std::string, DayStamp> DayStamp::read(Database& database, const RangeNavigation& range, Instant now,
                                               const Calendar& calendar) {
    std::map<std::string, DayStamp> stamps;
    const std::vector<ActivityPeriodInput::Bounds> days = ActivityPeriodInput::bounds(range, calendar);
    if (days.empty()) return stamps;
    const std::string today = LocalDay::dayKey(now, calendar);
    const int64_t nowSeconds = unixSeconds(now);
    std::vector<std::string> keys;
    for (const auto& day : days) keys.push_back(day.key);
    const std::string& firstKey = days.front().key;
    const std::string& lastKey = days.back().key;

    std::map<std::string, std::vector<AgentWork>> agents;
    database.read([&](Connection& db) {
        for (const std::string& key : keys) stamps[key] = DayStamp();
        for (auto& [key, version] : DayVersions::read(db, keys, calendar)) {
            auto it = stamps.find(key);
            if (it != stamps.end()) it->second.version = version;
        }
        agents = ActivityPeriodInput::agentsByDay(db, days, nowSeconds);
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
        const std::optional<int64_t> heartbeat = ActivityPeriodInput::heartbeat(db);
        for (const auto& day : days) {
            DayStamp& stamp = stamps[day.key];
            stamp.heartbeat = heartbeat ? std::optional<int64_t>(std::min(*heartbeat, day.end)) : std::nullopt;
        }
    });

    for (const auto& day : days) {
        DayStamp& stamp = stamps[day.key];
        auto placed = agents.find(day.key);
        static const std::vector<AgentWork> none;
        const std::vector<AgentWork>& work = placed == agents.end() ? none : placed->second;
        stamp.agents = hash(work);
        if (day.key != today) continue;
        const bool openAgent = std::any_of(work.begin(), work.end(), [&](const AgentWork& interval) {
            return !interval.endTs && interval.lastTs + ActivityPeriodInput::openAgentSeconds > nowSeconds;
        });
        int64_t latest = 0;
        if (stamp.version) {
            latest = std::max({stamp.version->activity.maxTs, stamp.version->context.maxTs, stamp.version->changes.maxTs});
        }
        stamp.settling = openAgent || (stamp.version && latest + settleSeconds > nowSeconds);
    }
    return stamps;
}

}  // namespace morrowlake
