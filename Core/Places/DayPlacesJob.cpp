#include "Core/Places/DayPlacesJob.hpp"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>

#include "Core/Agents/AgentWorkStore.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Changes/ChangeStore.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Days/DayRecordError.hpp"
#include "Core/Events/EventStore.hpp"
#include "Core/Foundation/Log.hpp"
#include "Core/Places/DayPlacesStore.hpp"
#include "Core/Places/PlacesLoader.hpp"

namespace morrowlake {

DayPlacesJob::DayPlacesJob(std::shared_ptr<EventStore> eventStore, std::shared_ptr<ChangeStore> changeStore,
                           std::shared_ptr<AgentWorkStore> agentWork, std::shared_ptr<DayPlacesStore> places,
                           std::shared_ptr<const Clock> clock, Calendar calendar,
                           PlaceRollup::Configuration configuration, RootAvailability availableRoots,
                           DayPlacesBuilder::Services services)
    : eventStore_(std::move(eventStore)),
      changeStore_(std::move(changeStore)),
      agentWork_(std::move(agentWork)),
      places_(std::move(places)),
      clock_(std::move(clock)),
      calendar_(std::move(calendar)),
      configuration_(configuration),
      availableRoots_(std::move(availableRoots)),
      services_(std::move(services)) {
    if (!eventStore_ || !changeStore_ || !agentWork_ || !places_ || !clock_) {
        throw std::invalid_argument("DayPlacesJob needs its stores and clock");
    }
    // Two zones would make every day look stale, or split one day's rows over two keys.
    if (eventStore_->calendar() != calendar_ || changeStore_->calendar() != calendar_ ||
        agentWork_->calendar() != calendar_) {
        throw std::invalid_argument("DayPlacesJob needs stores that count days in its own calendar");
    }
}

std::optional<DayPlaces> DayPlacesJob::write(std::string_view dayKey) {
    std::lock_guard lock(mutex_);
    return writeDay(dayKey);
}

std::set<std::string> DayPlacesJob::youngDays() const {
    const std::string today = LocalDay::dayKey(clock_->now(), calendar_);
    std::set<std::string> days{today};
    if (std::optional<std::string> yesterday = LocalDay::dayKey(-1, today, calendar_)) days.insert(*yesterday);
    return days;
}

bool DayPlacesJob::hasStoredPlaces(std::string_view dayKey) {
    try {
        return places_->places(dayKey).has_value();
    } catch (const std::exception& error) {
        Log::retention().error("Stored places of %{public}s unreadable: %{private}s", {dayKey, error.what()});
        return false;
    }
}

std::optional<DayPlaces> DayPlacesJob::writeDay(std::string_view dayKey) {
    const std::vector<Event> events = eventStore_->events(dayKey);
    const std::vector<ChangeRow> changes = changeStore_->changes(dayKey);
    const std::vector<AgentWork> work = agentWork_->work(dayKey);
    if (events.empty() && changes.empty()) {
        if (work.empty()) return std::nullopt;
        // An older day with only agent work left keeps what it was built from while its
        // events and changes were still there.
        if (!youngDays().contains(std::string(dayKey)) && hasStoredPlaces(dayKey)) return std::nullopt;
    }

    std::optional<DayPlaces> previous;
    const std::string previousKey = LocalDay::dayKey(-1, dayKey, calendar_).value_or(std::string(dayKey));
    try {
        previous = places_->places(previousKey);
    } catch (const std::exception& error) {
        Log::retention().error("Places of %{public}s unreadable, no hysteresis: %{private}s",
                               {previousKey, error.what()});
    }
    std::optional<int64_t> heartbeat;
    try {
        heartbeat = eventStore_->sessionHeartbeat();
    } catch (const std::exception& error) {
        Log::retention().error("Heartbeat read failed, day places go without it: %{private}s", {error.what()});
    }

    DayPlaces record = DayPlacesBuilder::build(dayKey, events, changes, work, clock_->now(), configuration_, previous,
                                               pollSeconds, calendar_, availableRoots_, heartbeat, services_);
    places_->store(record, dayKey);
    return record;
}

std::pair<std::string, std::string> DayPlacesJob::rawDays() {
    std::optional<std::pair<int64_t, int64_t>> bounds = eventStore_->tsBounds(EventKindFilter::activity);
    auto widen = [&](int64_t first, int64_t last) {
        bounds = bounds ? std::pair{std::min(bounds->first, first), std::max(bounds->second, last)}
                        : std::pair{first, last};
    };
    if (std::optional<std::pair<int64_t, int64_t>> buckets = changeStore_->bucketBounds()) {
        widen(buckets->first, buckets->second);
    }
    // Agent work reaches at most today; the young days below cover that end.
    if (std::optional<int64_t> start = agentWork_->earliestStart()) widen(*start, *start);

    const std::set<std::string> young = youngDays();
    std::string from = *young.begin(), to = *young.rbegin();
    if (bounds) {
        from = std::min(from, LocalDay::dayKey(Instant(std::chrono::seconds(bounds->first)), calendar_));
        to = std::max(to, LocalDay::dayKey(Instant(std::chrono::seconds(bounds->second)), calendar_));
    }
    return {from, to};
}

std::vector<std::string> DayPlacesJob::backfill() {
    std::lock_guard lock(mutex_);
    auto [from, to] = rawDays();
    return backfillDays(from, to);
}

std::vector<std::string> DayPlacesJob::backfillBefore(std::string_view dayKey) {
    std::lock_guard lock(mutex_);
    std::optional<std::string> last = LocalDay::strictRange(dayKey, calendar_) ? LocalDay::dayKey(-1, dayKey, calendar_)
                                                                                : std::nullopt;
    if (!last) throw DayRecordError::invalidDayKey(dayKey);
    auto [from, to] = rawDays();
    if (from > *last) return {};
    return backfillDays(from, std::min(to, *last));
}

std::vector<std::string> DayPlacesJob::backfill(std::string_view fromDayKey, std::string_view toDayKey) {
    std::lock_guard lock(mutex_);
    for (std::string_view key : {fromDayKey, toDayKey}) {
        if (!LocalDay::strictRange(key, calendar_)) throw DayRecordError::invalidDayKey(key);
    }
    if (fromDayKey > toDayKey) return {};
    return backfillDays(std::string(fromDayKey), std::string(toDayKey));
}

std::map<std::string, DayFingerprint> DayPlacesJob::currentFingerprints(const std::string& fromDayKey,
                                                                        const std::string& toDayKey,
                                                                        std::set<std::string>& withRows) {
    // From the day counters, not the rows: a pass with nothing to do reads no raw row.
    const std::vector<std::string> days = PlacesLoader::dayKeys(fromDayKey, toDayKey, calendar_);
    const PlacesLoader::CurrentRows rows = eventStore_->database()->read(
        [&](Connection& db) { return PlacesLoader::currentRows(db, days, calendar_, availableRoots_); });
    for (const auto& [key, version] : rows.versions)
        if (version.statistics().events > 0) withRows.insert(key);
    return rows.fingerprints;
}

std::vector<std::string> DayPlacesJob::backfillDays(const std::string& fromDayKey, const std::string& toDayKey) {
    std::set<std::string> withRows;
    const std::map<std::string, DayFingerprint> current = currentFingerprints(fromDayKey, toDayKey, withRows);
    std::set<std::string> young;
    for (const std::string& day : youngDays())
        if (fromDayKey <= day && day <= toDayKey) young.insert(day);
    std::set<std::string> days = young;
    for (const auto& [key, print] : current) days.insert(key);
    if (days.empty()) return {};

    // The records' stamps only: decoding every record would cost more than the rest of the pass.
    const std::map<std::string, DayPlacesStore::Stamp> stored = places_->stamps(*days.begin(), *days.rbegin());
    std::vector<std::string> written;
    std::exception_ptr firstFailure;
    for (const std::string& day : days) {
        auto found = current.find(day);
        const DayFingerprint print = found == current.end() ? DayFingerprint{} : found->second;
        auto record = stored.find(day);
        const bool hasRecord = record != stored.end();
        if (hasRecord && record->second.schema == DayPlaces::currentSchema && record->second.fingerprint == print) {
            continue;
        }
        if (!hasRecord && print == DayFingerprint{}) continue;
        // Only agent work left on an older day: write would read its rows to leave it as it is.
        if (hasRecord && !young.contains(day) && !withRows.contains(day)) continue;
        try {
            if (writeDay(day)) {
                written.push_back(day);
            } else if (hasRecord && young.contains(day) && places_->deletePlaces(day)) {
                Log::retention().notice("%{public}s has no rows left; dropped its stale places record", {day});
            }
        } catch (...) {
            // One bad day must not keep the later ones from their places before the purge.
            Log::retention().failure("Day places for %{public}s not written", {day}, std::current_exception());
            if (!firstFailure) firstFailure = std::current_exception();
        }
    }
    if (!written.empty()) {
        Log::retention().notice("Rolled up places for %{public}ld day(s) before the purge",
                                {static_cast<long>(written.size())});
    }
    if (firstFailure) std::rethrow_exception(firstFailure);
    return written;
}

}  // namespace morrowlake
