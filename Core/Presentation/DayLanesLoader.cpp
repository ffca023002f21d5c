#include "Core/Presentation/DayLanesLoader.hpp"

#include <algorithm>
#include <utility>

#include "Core/Activity/ActivityDayStats.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Places/TodayChanges.hpp"

namespace morrowlake {

std::optional<DayLanesSource> DayLanesSource::fromRawValue(std::string_view text) {
    for (DayLanesSource source : {DayLanesSource(raw), DayLanesSource(stored), DayLanesSource(none)})
        if (source.rawValue() == text) return source;
    return std::nullopt;
}

std::string_view DayLanesSource::rawValue() const {
    switch (value) {
        case raw: return "raw";
        case stored: return "stored";
        case none: return "none";
    }
    return "none";
}

bool DayLanesLoaded::isEmpty() const { return !lanes || lanes->isEmpty(); }

DayLanesLoaded DayLanesLoaded::make(const ActivityPeriodInput::Day& input, const ActivityDayRecord& record,
                                    const WiFiHistory& wifi, Instant now, const std::vector<std::string>& roots,
                                    const Calendar& calendar) {
    return make(DayLanesLoader::promptMarks(input.events), legacyChangesOnly(input), record, wifi, now, roots, calendar);
}

DayLanesLoaded DayLanesLoaded::make(const std::vector<PromptMark>& prompts, bool hasLegacyChangesOnly,
                                    const ActivityDayRecord& record, const WiFiHistory& wifi, Instant now,
                                    const std::vector<std::string>& roots, const Calendar& calendar) {
    DayLanesLoaded loaded;
    if (record.places) {
        loaded.lanes = DayLanesBuilder::build(*record.places, now, prompts, wifi, roots, record.isLive, calendar);
        loaded.attention = AttentionSummary::build(std::vector<DayPlaces>{*record.places});
    }
    loaded.source = record.isLive ? DayLanesSource::raw : record.places ? DayLanesSource::stored : DayLanesSource::none;
    loaded.stats = record.stats;
    loaded.activeMinutes = record.activeMinutes.value_or(0);
    loaded.hasLegacyChangesOnly = hasLegacyChangesOnly;
    loaded.wifi = wifi;
    return loaded;
}

bool DayLanesLoaded::legacyChangesOnly(const ActivityPeriodInput::Day& input) {
    return input.changes.empty() && input.hasFileEvents();
}

DayLanesLoader::DayLanesLoader(std::shared_ptr<Database> database, Calendar calendar,
                               PlaceRollup::Configuration configuration, RootAvailability availableRoots,
                               DayPlacesBuilder::Services services, std::shared_ptr<DerivedDays> derived)
    : database_(std::move(database)),
      calendar_(std::move(calendar)),
      configuration_(configuration),
      availableRoots_(std::move(availableRoots)),
      services_(std::move(services)),
      derived_(std::move(derived)) {
    if (!services_.today) services_.today = std::make_shared<TodayChangesKeeper>();
}

DayLanesLoaded DayLanesLoader::load(std::string_view dayKey, const std::vector<std::string>& roots, Instant now) const {
    // Only a key that writes itself back names the day the read files its rows under.
    if (!LocalDay::strictRange(dayKey, calendar_)) return {};
    const std::optional<RangeNavigation> range = RangeNavigation::make(dayKey, dayKey, calendar_);
    if (!range) return {};
    std::optional<ActivityDayRecord::Finished> finished;
    if (derived_) {
        finished = ActivityDayRecord::finished(*database_, dayKey, now, availableRoots_, calendar_, derived_.get());
        if (finished && finished->places) {
            if (std::optional<DayLanesLoaded> loaded = fromRecords(*finished, roots, now)) return std::move(*loaded);
        }
    }
    const ActivityPeriodInput input = ActivityPeriodInput::read(*database_, *range, now, availableRoots_, false, calendar_);
    auto day = input.days.find(std::string(dayKey));
    if (day == input.days.end()) return {};
    const ActivityDayRecord::Built built = ActivityDayRecord::buildWithTrees(dayKey, day->second, now, availableRoots_,
                                                                             calendar_, services_, configuration_);
    if (finished) finished->keep(*derived_, built.record);
    return DayLanesLoaded::make(day->second, built.record, WiFiHistory::build(day->second.events), now, roots, calendar_);
}

std::optional<DayLanesLoaded> DayLanesLoader::fromRecords(const ActivityDayRecord::Finished& day,
                                                          const std::vector<std::string>& roots, Instant now) const {
    const std::map<std::string, ActivityDayStats> stats =
        ActivityDayStats::load(*database_, day.day, day.day, now, calendar_, derived_.get());
    auto found = stats.find(day.day);
    if (found == stats.end() || !found->second.isLive || !found->second.stats) return std::nullopt;
    const std::optional<LocalDay::Range> bounds = LocalDay::range(day.day, calendar_);
    if (!bounds) return std::nullopt;
    // Only the rows the lanes draw beside the places: prompts and Wi-Fi, in the order a full read gives.
    std::vector<Event> events;
    bool fileEvents = false;
    database_->read([&](Connection& db) {
        db.forEach("SELECT * FROM events WHERE kind IN ('prompt', 'wifi') AND ts >= ? AND ts < ? ORDER BY ts, id",
                   {bounds->start, bounds->end}, [&](const Row& row) { events.push_back(Event::fromRow(row)); });
        if (!day.key.version.hasChanges()) {
            fileEvents = db.row("SELECT 1 FROM events WHERE kind = 'file' AND ts >= ? AND ts < ? LIMIT 1",
                                {bounds->start, bounds->end})
                             .has_value();
        }
    });
    ActivityDayRecord record;
    record.places = day.places;
    record.stats = found->second.stats;
    record.activeMinutes = found->second.activeMinutes;
    record.isLive = true;
    return DayLanesLoaded::make(promptMarks(events), fileEvents, record, WiFiHistory::build(events), now, roots,
                                calendar_);
}

std::vector<PromptMark> DayLanesLoader::promptMarks(const std::vector<Event>& events) {
    std::vector<PromptMark> marks;
    for (const Event& event : events)
        if (event.kind == EventKind::prompt) marks.push_back(PromptMark{event.ts, event.source, event.key.value_or("")});
    return marks;
}

}  // namespace morrowlake
