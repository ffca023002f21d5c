#include "Access/AccessStats.hpp"

#include <algorithm>
#include <utility>

#include "Access/AccessJSON.hpp"
#include "Core/Presentation/RangeGlance.hpp"

namespace morrowlake {

namespace {

// The reader has no list of numbers or map of counts; these check the same way.
const nlohmann::json& member(const nlohmann::json& value, const char* key) {
    auto found = value.find(key);
    if (found == value.end() || found->is_null()) throw AccessJSON::DecodingError(std::string(key) + " is missing");
    return *found;
}

int64_t wholeNumber(const nlohmann::json& value, const char* key) {
    if (value.is_number_integer() && !(value.is_number_unsigned() && value.get<uint64_t>() > INT64_MAX)) {
        return value.get<int64_t>();
    }
    throw AccessJSON::DecodingError(std::string(key) + " holds something that is not a whole number");
}

std::vector<int64_t> integers(const nlohmann::json& value, const char* key) {
    const nlohmann::json& list = member(value, key);
    if (!list.is_array()) throw AccessJSON::DecodingError(std::string(key) + " is not an array");
    std::vector<int64_t> numbers;
    numbers.reserve(list.size());
    for (const nlohmann::json& element : list) numbers.push_back(wholeNumber(element, key));
    return numbers;
}

std::map<std::string, int64_t> counts(const nlohmann::json& value, const char* key) {
    const nlohmann::json& object = member(value, key);
    if (!object.is_object()) throw AccessJSON::DecodingError(std::string(key) + " is not an object");
    std::map<std::string, int64_t> result;
    for (const auto& [name, count] : object.items()) result[name] = wholeNumber(count, key);
    return result;
}

}  // namespace

AccessAppStat::AccessAppStat(std::string name, std::string bundleID, int64_t minutes)
    : name(std::move(name)), bundleID(std::move(bundleID)), minutes(minutes) {}

nlohmann::json AccessAppStat::json() const {
    AccessJSON::Fields fields;
    fields.set("name", name);
    fields.set("bundle_id", bundleID);
    fields.set("minutes", minutes);
    return std::move(fields).json();
}

AccessAppStat AccessAppStat::fromJSON(const nlohmann::json& value) {
    AccessJSON::Reader reader(value);
    return AccessAppStat(reader.text("name"), reader.text("bundle_id"), reader.integer("minutes"));
}

AccessDirectoryStat::AccessDirectoryStat(std::string path, int64_t changes) : path(std::move(path)), changes(changes) {}

nlohmann::json AccessDirectoryStat::json() const {
    AccessJSON::Fields fields;
    fields.set("path", path);
    fields.set("changes", changes);
    return std::move(fields).json();
}

AccessDirectoryStat AccessDirectoryStat::fromJSON(const nlohmann::json& value) {
    AccessJSON::Reader reader(value);
    return AccessDirectoryStat(reader.text("path"), reader.integer("changes"));
}

std::vector<AccessAppStat> withoutNames(std::vector<AccessAppStat> apps) {
    for (size_t i = 0; i < apps.size(); ++i) {
        apps[i].name = "app " + std::to_string(i + 1);
        apps[i].bundleID.clear();
    }
    return apps;
}

std::vector<AccessDirectoryStat> withoutNames(std::vector<AccessDirectoryStat> directories) {
    for (size_t i = 0; i < directories.size(); ++i) directories[i].path = "folder " + std::to_string(i + 1);
    return directories;
}

AccessDayStats::AccessDayStats(std::string date, const DayStats& stats, bool isLive)
    : date(std::move(date)), activeMinutes(stats.activeMinutes), activeMinutesByHour(stats.activeMinutesByHour),
      firstActiveTs(stats.firstActiveTs), lastActiveTs(stats.lastActiveTs), sessions(stats.sessions),
      longestSessionMinutes(stats.longestSessionMinutes), windowEvents(stats.windowEvents),
      windowSamples(stats.windowSamples), hiddenMinutes(stats.hiddenMinutes), promptCounts(stats.promptCounts),
      promptTotal(stats.promptTotal()), fileChanges(stats.fileChanges), noisyDirectories(stats.noisyDirectories),
      isLive(isLive) {
    topApps.reserve(stats.topApps.size());
    for (const DayStats::AppStat& app : stats.topApps) topApps.emplace_back(app.name, app.bundleID, app.minutes);
    topDirectories.reserve(stats.topDirectories.size());
    for (const DayStats::DirectoryStat& directory : stats.topDirectories) {
        topDirectories.emplace_back(directory.path, directory.changes);
    }
    // A stored list longer than a day names no hour past the 24th.
    if (activeMinutesByHour.size() > 24) activeMinutesByHour.resize(24);
    auto top = std::max_element(activeMinutesByHour.begin(), activeMinutesByHour.end());
    if (top != activeMinutesByHour.end() && *top > 0) peakHour = top - activeMinutesByHour.begin();
}

AccessDayStats AccessDayStats::withoutPlaceNames() const {
    AccessDayStats copy = *this;
    copy.topApps = withoutNames(std::move(copy.topApps));
    copy.topDirectories = withoutNames(std::move(copy.topDirectories));
    return copy;
}

nlohmann::json AccessDayStats::json() const {
    AccessJSON::Fields fields;
    fields.set("date", date);
    fields.set("active_minutes", activeMinutes);
    fields.set("first_active_ts", firstActiveTs);
    fields.set("last_active_ts", lastActiveTs);
    fields.set("sessions", sessions);
    fields.set("longest_session_minutes", longestSessionMinutes);
    fields.set("window_events", windowEvents);
    fields.set("window_samples", windowSamples);
    fields.set("hidden_minutes", hiddenMinutes);
    fields.set("top_apps", topApps);
    fields.set("prompt_counts", promptCounts);
    fields.set("prompt_total", promptTotal);
    fields.set("file_changes", fileChanges);
    fields.set("top_directories", topDirectories);
    fields.set("noisy_directories", noisyDirectories);
    fields.set("peak_hour", peakHour);
    fields.set("is_live", isLive);
    nlohmann::json object = std::move(fields).json();
    object["active_minutes_by_hour"] = activeMinutesByHour;
    return object;
}

AccessDayStats AccessDayStats::fromJSON(const nlohmann::json& value) {
    AccessJSON::Reader reader(value);
    AccessDayStats day;
    day.date = reader.text("date");
    day.activeMinutes = reader.integer("active_minutes");
    day.activeMinutesByHour = integers(value, "active_minutes_by_hour");
    day.firstActiveTs = reader.optionalInteger("first_active_ts");
    day.lastActiveTs = reader.optionalInteger("last_active_ts");
    day.sessions = reader.integer("sessions");
    day.longestSessionMinutes = reader.integer("longest_session_minutes");
    day.windowEvents = reader.integer("window_events");
    day.windowSamples = reader.integer("window_samples");
    day.hiddenMinutes = reader.integer("hidden_minutes");
    day.topApps = reader.records<AccessAppStat>("top_apps");
    day.promptCounts = counts(value, "prompt_counts");
    day.promptTotal = reader.integer("prompt_total");
    day.fileChanges = reader.integer("file_changes");
    day.topDirectories = reader.records<AccessDirectoryStat>("top_directories");
    day.noisyDirectories = reader.integer("noisy_directories");
    day.peakHour = reader.optionalInteger("peak_hour");
    day.isLive = reader.boolean("is_live");
    return day;
}

AccessStatsAggregate::AccessStatsAggregate(const RangeGlance& glance, int64_t dayCount)
    : totalActiveMinutes(glance.totalActiveMinutes), activeDayCount(glance.activeDayCount),
      averageMinutesPerActiveDay(glance.averageMinutesPerActiveDay), activeMinutesByHour(glance.hourMinutes),
      promptCounts(glance.promptCounts), promptTotal(glance.promptTotal()), fileChanges(glance.fileChanges),
      noisyDirectories(glance.noisyDirectories), hiddenMinutes(glance.hiddenMinutes),
      daysWithStats(glance.daysWithStats), dayCount(dayCount) {
    topApps.reserve(glance.topApps.size());
    for (const DayStats::AppStat& app : glance.topApps) topApps.emplace_back(app.name, app.bundleID, app.minutes);
    topDirectories.reserve(glance.topDirectories.size());
    for (const DayStats::DirectoryStat& directory : glance.topDirectories) {
        topDirectories.emplace_back(directory.path, directory.changes);
    }
}

AccessStatsAggregate AccessStatsAggregate::withoutPlaceNames() const {
    AccessStatsAggregate copy = *this;
    copy.topApps = withoutNames(std::move(copy.topApps));
    copy.topDirectories = withoutNames(std::move(copy.topDirectories));
    return copy;
}

nlohmann::json AccessStatsAggregate::json() const {
    AccessJSON::Fields fields;
    fields.set("total_active_minutes", totalActiveMinutes);
    fields.set("active_day_count", activeDayCount);
    fields.set("average_minutes_per_active_day", averageMinutesPerActiveDay);
    fields.set("top_apps", topApps);
    fields.set("prompt_counts", promptCounts);
    fields.set("prompt_total", promptTotal);
    fields.set("file_changes", fileChanges);
    fields.set("top_directories", topDirectories);
    fields.set("noisy_directories", noisyDirectories);
    fields.set("hidden_minutes", hiddenMinutes);
    fields.set("days_with_stats", daysWithStats);
    fields.set("day_count", dayCount);
    nlohmann::json object = std::move(fields).json();
    object["active_minutes_by_hour"] = activeMinutesByHour;
    return object;
}

AccessStatsAggregate AccessStatsAggregate::fromJSON(const nlohmann::json& value) {
    AccessJSON::Reader reader(value);
    AccessStatsAggregate aggregate;
    aggregate.totalActiveMinutes = reader.integer("total_active_minutes");
    aggregate.activeDayCount = reader.integer("active_day_count");
    aggregate.averageMinutesPerActiveDay = reader.integer("average_minutes_per_active_day");
    aggregate.activeMinutesByHour = integers(value, "active_minutes_by_hour");
    aggregate.topApps = reader.records<AccessAppStat>("top_apps");
    aggregate.promptCounts = counts(value, "prompt_counts");
    aggregate.promptTotal = reader.integer("prompt_total");
    aggregate.fileChanges = reader.integer("file_changes");
    aggregate.topDirectories = reader.records<AccessDirectoryStat>("top_directories");
    aggregate.noisyDirectories = reader.integer("noisy_directories");
    aggregate.hiddenMinutes = reader.integer("hidden_minutes");
    aggregate.daysWithStats = reader.integer("days_with_stats");
    aggregate.dayCount = reader.integer("day_count");
    return aggregate;
}

AccessStatsResponse::AccessStatsResponse(int schemaVersion, std::string from, std::string to,
                                         AccessStatsAggregate aggregate, std::vector<AccessDayStats> days,
                                         std::vector<std::string> missingDays, std::vector<std::string> notes,
                                         std::vector<std::string> omitted)
    : schemaVersion(schemaVersion), from(std::move(from)), to(std::move(to)), aggregate(std::move(aggregate)),
      days(std::move(days)), missingDays(std::move(missingDays)), notes(std::move(notes)), omitted(std::move(omitted)) {}

nlohmann::json AccessStatsResponse::json() const {
    AccessJSON::Fields fields;
    fields.set("schema_version", schemaVersion);
    fields.set("from", from);
    fields.set("to", to);
    fields.set("aggregate", aggregate);
    fields.set("days", days);
    fields.set("missing_days", missingDays);
    fields.set("notes", notes);
    fields.set("omitted", omitted);
    return std::move(fields).json();
}

AccessStatsResponse AccessStatsResponse::fromJSON(const nlohmann::json& value) {
    AccessJSON::Reader reader(value);
    return AccessStatsResponse(static_cast<int>(reader.integer("schema_version")), reader.text("from"),
                               reader.text("to"), AccessStatsAggregate::fromJSON(member(value, "aggregate")),
                               reader.records<AccessDayStats>("days"), reader.texts("missing_days"),
                               reader.texts("notes"), reader.texts("omitted"));
}

}  // namespace morrowlake
