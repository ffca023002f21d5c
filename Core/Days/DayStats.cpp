#include "Core/Days/DayStats.hpp"

#include <algorithm>
#include <utility>

#include <nlohmann/json.hpp>

#include "Core/Days/DayJSON.hpp"
#include "Core/Days/DayRecordError.hpp"
#include "Core/Events/Trim.hpp"
#include "Platform/Linux/Text/UTF8Text.hpp"

namespace morrowlake {

namespace {

constexpr int64_t appNameLimit = 40;
constexpr int64_t bundleIDLimit = 64;
constexpr int64_t directoryPathLimit = 64;

// Valid UTF-8 first, so a record equals what its stored text reads back as.
std::string cleanText(std::string_view text, int64_t limit) {
    return Trim::clamp(platform::text::validUTF8(text), limit);
}

std::vector<int64_t> normalizedHours(std::vector<int64_t> hours) {
    hours.resize(24, 0);
    for (int64_t& minutes : hours) minutes = std::max<int64_t>(0, minutes);
    return hours;
}

std::map<std::string, int64_t> normalizedPrompts(const std::map<std::string, int64_t>& counts) {
    std::map<std::string, int64_t> result;
    for (const auto& [tool, count] : counts) {
        if (count >= 1) result[platform::text::validUTF8(tool)] += count;
    }
    return result;
}

template <class Entry, class Count, class Name>
std::vector<Entry> rankedBy(std::vector<Entry> entries, size_t limit, Count count, Name name) {
    std::erase_if(entries, [&](const Entry& entry) { return count(entry) <= 0; });
    // The input position as the last key gives the stable order; only the first `limit`
    // places need sorting (a day may have thousands of folders).
    std::vector<size_t> order(entries.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    auto before = [&](size_t a, size_t b) {
        if (count(entries[a]) != count(entries[b])) return count(entries[a]) > count(entries[b]);
        if (name(entries[a]) != name(entries[b])) return name(entries[a]) < name(entries[b]);
        return a < b;
    };
    const size_t kept = std::min(limit, order.size());
    std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(kept), order.end(), before);
    std::vector<Entry> result;
    result.reserve(kept);
    for (size_t i = 0; i < kept; ++i) result.push_back(std::move(entries[order[i]]));
    return result;
}

nlohmann::json encoded(const DayStats& stats) {
    nlohmann::json json = nlohmann::json::object();
    json["schema"] = stats.schema;
    if (stats.eventsMaxTs) json["max_ts"] = *stats.eventsMaxTs;
    if (stats.fingerprint) json["fp"] = *stats.fingerprint;
    json["active_minutes"] = stats.activeMinutes;
    json["by_hour"] = stats.activeMinutesByHour;
    if (stats.firstActiveTs) json["first_ts"] = *stats.firstActiveTs;
    if (stats.lastActiveTs) json["last_ts"] = *stats.lastActiveTs;
    json["sessions"] = stats.sessions;
    json["longest_min"] = stats.longestSessionMinutes;
    json["window_events"] = stats.windowEvents;
    json["window_samples"] = stats.windowSamples;
    json["hidden_min"] = stats.hiddenMinutes;
    nlohmann::json apps = nlohmann::json::array();
    for (const DayStats::AppStat& app : stats.topApps) {
        apps.push_back({{"n", app.name}, {"b", app.bundleID}, {"m", app.minutes}});
    }
    json["apps"] = std::move(apps);
    nlohmann::json prompts = nlohmann::json::object();
    for (const auto& [tool, count] : stats.promptCounts) prompts[tool] = count;
    json["prompts"] = std::move(prompts);
    json["file_changes"] = stats.fileChanges;
    nlohmann::json dirs = nlohmann::json::array();
    for (const DayStats::DirectoryStat& dir : stats.topDirectories) {
        dirs.push_back({{"p", dir.path}, {"c", dir.changes}});
    }
    json["dirs"] = std::move(dirs);
    json["noisy_dirs"] = stats.noisyDirectories;
    return json;
}

int64_t integerOr(const nlohmann::json& object, const char* key, int64_t fallback) {
    const nlohmann::json* value = DayJSON::optional(object, key);
    return value ? DayJSON::integer(*value, DayJSON::member("", key)) : fallback;
}

std::optional<int64_t> optionalInteger(const nlohmann::json& object, const char* key) {
    const nlohmann::json* value = DayJSON::optional(object, key);
    if (!value) return std::nullopt;
    return DayJSON::integer(*value, DayJSON::member("", key));
}

// Calls `body` with each element of the list under `key` and its path; a missing key is
// an empty list.
template <class Body>
void eachElement(const nlohmann::json& object, const char* key, Body body) {
    const nlohmann::json* value = DayJSON::optional(object, key);
    if (!value) return;
    const std::string path = DayJSON::member("", key);
    if (!value->is_array()) throw DayRecordError::undecodable(path + " is not a list");
    for (size_t i = 0; i < value->size(); ++i) body((*value)[i], DayJSON::element(path, i));
}

}  // namespace

DayStats::AppStat::AppStat(std::string_view name, std::string_view bundleID, int64_t minutes)
    : name(cleanText(name, appNameLimit)),
      bundleID(cleanText(bundleID, bundleIDLimit)),
      minutes(std::max<int64_t>(0, minutes)) {}

DayStats::DirectoryStat::DirectoryStat(std::string_view path, int64_t changes)
    : path(cleanText(path, directoryPathLimit)), changes(std::max<int64_t>(0, changes)) {}

DayStats::DayStats(int64_t schema, std::optional<int64_t> eventsMaxTs, std::optional<DayFingerprint> fingerprint,
                   int64_t activeMinutes, std::vector<int64_t> activeMinutesByHour,
                   std::optional<int64_t> firstActiveTs, std::optional<int64_t> lastActiveTs, int64_t sessions,
                   int64_t longestSessionMinutes, int64_t windowEvents, int64_t windowSamples,
                   int64_t hiddenMinutes, std::vector<AppStat> topApps, std::map<std::string, int64_t> promptCounts,
                   int64_t fileChanges, std::vector<DirectoryStat> topDirectories, int64_t noisyDirectories)
    : schema(schema),
      eventsMaxTs(eventsMaxTs),
      fingerprint(fingerprint),
      activeMinutes(activeMinutes),
      activeMinutesByHour(normalizedHours(std::move(activeMinutesByHour))),
      firstActiveTs(firstActiveTs),
      lastActiveTs(lastActiveTs),
      sessions(sessions),
      longestSessionMinutes(longestSessionMinutes),
      windowEvents(windowEvents),
      windowSamples(windowSamples),
      hiddenMinutes(hiddenMinutes),
      topApps(ranked(std::move(topApps), maxListEntries)),
      promptCounts(normalizedPrompts(promptCounts)),
      fileChanges(fileChanges),
      topDirectories(ranked(std::move(topDirectories), maxListEntries)),
      noisyDirectories(noisyDirectories) {}

DayStats DayStats::fromJSON(std::string_view text) {
    const nlohmann::json json = DayJSON::parse(text);
    DayJSON::object(json, "");

    std::vector<int64_t> hours;
    eachElement(json, "by_hour", [&](const nlohmann::json& value, const std::string& path) {
        hours.push_back(DayJSON::integer(value, path));
    });
    if (!DayJSON::optional(json, "by_hour")) hours.assign(24, 0);

    std::optional<DayFingerprint> fingerprint;
    if (const nlohmann::json* value = DayJSON::optional(json, "fp")) fingerprint = value->get<DayFingerprint>();

    // Stored entries are taken as they stand, without the constructors' cuts.
    std::vector<AppStat> apps;
    eachElement(json, "apps", [&](const nlohmann::json& value, const std::string& path) {
        DayJSON::object(value, path);
        AppStat app;
        app.name = DayJSON::text(DayJSON::required(value, "n", path), DayJSON::member(path, "n"));
        app.bundleID = DayJSON::text(DayJSON::required(value, "b", path), DayJSON::member(path, "b"));
        app.minutes = DayJSON::integer(DayJSON::required(value, "m", path), DayJSON::member(path, "m"));
        apps.push_back(std::move(app));
    });
    std::vector<DirectoryStat> dirs;
    eachElement(json, "dirs", [&](const nlohmann::json& value, const std::string& path) {
        DayJSON::object(value, path);
        DirectoryStat dir;
        dir.path = DayJSON::text(DayJSON::required(value, "p", path), DayJSON::member(path, "p"));
        dir.changes = DayJSON::integer(DayJSON::required(value, "c", path), DayJSON::member(path, "c"));
        dirs.push_back(std::move(dir));
    });
    std::map<std::string, int64_t> prompts;
    if (const nlohmann::json* value = DayJSON::optional(json, "prompts")) {
        const std::string path = DayJSON::member("", "prompts");
        DayJSON::object(*value, path);
        for (const auto& [tool, count] : value->items()) {
            prompts[tool] = DayJSON::integer(count, path + "." + tool);
        }
    }

    return DayStats(integerOr(json, "schema", 1), optionalInteger(json, "max_ts"), fingerprint,
                    integerOr(json, "active_minutes", 0), std::move(hours), optionalInteger(json, "first_ts"),
                    optionalInteger(json, "last_ts"), integerOr(json, "sessions", 0),
                    integerOr(json, "longest_min", 0), integerOr(json, "window_events", 0),
                    integerOr(json, "window_samples", 0), integerOr(json, "hidden_min", 0), std::move(apps),
                    std::move(prompts), integerOr(json, "file_changes", 0), std::move(dirs),
                    integerOr(json, "noisy_dirs", 0));
}

std::string DayStats::jsonString() const { return DayJSON::dump(encoded(fitted(maxEncodedBytes))); }

std::string DayStats::wholeJSON() const { return DayJSON::dump(encoded(*this)); }

size_t DayStats::encodedByteCount() const { return DayJSON::dump(encoded(*this)).size(); }

DayStats DayStats::fitted(size_t maxBytes) const {
    DayStats result = *this;
    size_t size = result.encodedByteCount();
    while (size > maxBytes) {
        if (result.topDirectories.size() < result.topApps.size()) {
            result.topApps.pop_back();
        } else if (!result.topDirectories.empty()) {
            result.topDirectories.pop_back();
        } else {
            break;
        }
        size = result.encodedByteCount();
    }
    return result;
}

std::vector<DayStats::AppStat> DayStats::ranked(std::vector<AppStat> entries, size_t limit) {
    return rankedBy(std::move(entries), limit, [](const AppStat& app) { return app.minutes; },
                    [](const AppStat& app) -> const std::string& { return app.name; });
}

std::vector<DayStats::DirectoryStat> DayStats::ranked(std::vector<DirectoryStat> entries, size_t limit) {
    return rankedBy(std::move(entries), limit, [](const DirectoryStat& dir) { return dir.changes; },
                    [](const DirectoryStat& dir) -> const std::string& { return dir.path; });
}

int64_t DayStats::promptTotal() const {
    int64_t total = 0;
    for (const auto& [tool, count] : promptCounts) total += count;
    return total;
}

int64_t DayStats::prompts(std::string_view tool) const {
    auto found = promptCounts.find(std::string(tool));
    return found == promptCounts.end() ? 0 : found->second;
}

std::optional<int> DayStats::peakHour() const {
    auto top = std::max_element(activeMinutesByHour.begin(), activeMinutesByHour.end());
    if (top == activeMinutesByHour.end() || *top <= 0) return std::nullopt;
    return static_cast<int>(top - activeMinutesByHour.begin());
}

bool DayStats::hasDetail() const {
    return !topApps.empty() || promptTotal() > 0 || fileChanges > 0 || sessions > 0 || hiddenMinutes > 0;
}

bool DayStats::isEmpty() const {
    return activeMinutes == 0 && windowEvents == 0 && promptTotal() == 0 && fileChanges == 0 && hiddenMinutes == 0;
}

}  // namespace morrowlake
