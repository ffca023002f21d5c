#include "Core/Presentation/ActivityPeriodStore.hpp"

#include <algorithm>
#include <utility>

#include "Core/Calendar/LocalDay.hpp"
#include "Core/Foundation/CancellationError.hpp"
#include "Core/Places/PlaceRollup.hpp"
#include "Core/Places/ProjectUnitResolver.hpp"

namespace morrowlake {
namespace {

void checkCancelled(const std::function<bool()>& isCancelled) {
    if (isCancelled && isCancelled()) throw CancellationError();
}

int64_t sliceCount(const ActivityPeriodStore::Snapshot& snapshot) {
    int64_t count = 0;
    for (const auto& [key, slices] : snapshot.records) count += slices ? static_cast<int64_t>(slices->size()) : 0;
    return count;
}

}  // namespace

ActivityPeriodStore::ActivityPeriodStore(std::shared_ptr<Database> database, RootAvailability availableRoots,
                                         Calendar calendar, DayPlacesBuilder::Services services)
    : database_(std::move(database)),
      roots_(std::move(availableRoots)),
      calendar_(std::move(calendar)),
      services_(std::move(services)) {
    // Today is redrawn often: its changes tree is kept between loads.
    if (!services_.today) services_.today = std::make_shared<TodayChangesKeeper>();
}

std::vector<std::string> ActivityPeriodStore::lastRebuiltDays() const {
    std::lock_guard lock(mutex_);
    return lastRebuiltDays_;
}

std::string ActivityPeriodStore::periodKey(const RangeNavigation& range, const Calendar& calendar) {
    return range.firstDayKey(calendar) + "|" + range.lastDayKey();
}

std::shared_ptr<const ActivityPeriodStore::Snapshot> ActivityPeriodStore::load(
    const RangeNavigation& range, Instant now, const std::function<bool()>& isCancelled) {
    std::lock_guard lock(mutex_);
    ActivityPeriodInput input =
        ActivityPeriodInput::read(*database_, range, now, roots_, true, calendar_, isCancelled);
    checkCancelled(isCancelled);
    const std::string today = LocalDay::dayKey(now, calendar_);
    const std::vector<std::string> keys = range.dayKeys(calendar_);
    ++use_;
    lastRebuiltDays_.clear();

    // One resolver for every day this load builds: they share its caches.
    ProjectUnitResolver units(services_.boundaries(), services_.mounts);
    std::map<std::string, const CachedDay*> used;
    std::vector<int64_t> revisions;
    for (const std::string& key : keys) {
        checkCancelled(isCancelled);
        auto day = input.days.find(key);
        if (day == input.days.end()) continue;
        auto cached = days_.find(key);
        if (cached != days_.end() && cached->second.input == day->second) {
            cached->second.lastUse = use_;
            revisions.push_back(cached->second.revision);
            used[key] = &cached->second;
            continue;
        }
        CachedDay built;
        built.result = DayResult::build(key, day->second, today, now, units, roots_, calendar_, services_);
        if (built.result.slices) {
            built.slices = std::make_shared<const std::vector<ActivitySlice>>(std::move(*built.result.slices));
            built.result.slices.reset();
        }
        built.input = std::move(day->second);
        built.revision = ++revision_;
        built.lastUse = use_;
        auto [stored, inserted] = days_.insert_or_assign(key, std::move(built));
        revisions.push_back(stored->second.revision);
        used[key] = &stored->second;
        lastRebuiltDays_.push_back(key);
    }

    const std::string period = periodKey(range, calendar_);
    auto cached = periods_.find(period);
    if (cached != periods_.end() && cached->second.revisions == revisions && cached->second.snapshot->range == range) {
        cached->second.lastUse = use_;
        std::shared_ptr<const Snapshot> snapshot = cached->second.snapshot;
        trimCache(period);
        return snapshot;
    }
    std::shared_ptr<const Snapshot> snapshot = makeSnapshot(range, keys, used, now);
    periods_.insert_or_assign(period, CachedPeriod{std::move(revisions), snapshot, use_});
    trimCache(period);
    return snapshot;
}

std::shared_ptr<const ActivityPeriodStore::Snapshot> ActivityPeriodStore::makeSnapshot(
    const RangeNavigation& range, const std::vector<std::string>& keys,
    const std::map<std::string, const CachedDay*>& days, Instant now) {
    auto snapshot = std::make_shared<Snapshot>();
    snapshot->range = range;
    std::map<std::string, DayPlaces> places;
    std::vector<DaySummary> summaries;
    std::map<std::string, const DayResult*> results;
    std::map<std::string, const DayPlacesBuilder::Trees*> dayTrees;
    for (const std::string& key : keys) {
        auto found = days.find(key);
        if (found == days.end()) continue;
        const CachedDay& day = *found->second;
        const ActivityDayRecord& record = day.result.record;
        results[key] = &day.result;
        if (day.slices) snapshot->records[key] = day.slices;
        if (record.places) places[key] = *record.places;
        if (record.activeMinutes) {
            DaySummary summary;
            if (day.input.summary) {
                summary = *day.input.summary;
            } else {
                summary.date = key;
                summary.status = DayStatus::pending;
            }
            summary.activeMinutes = *record.activeMinutes;
            summaries.push_back(std::move(summary));
        }
        if (day.result.trees) dayTrees[key] = &*day.result.trees;
    }

    const std::optional<DayPlacesBuilder::Trees> trees = rawTrees(keys, results);
    snapshot->grid = PlacesGridModel::build(range, places, summaries, trees, trees ? dayTrees : decltype(dayTrees){},
                                            {}, {}, PlaceRollup::Configuration::standard, now, calendar_)
                         .grid;
    snapshot->statistics = PlacesGlance::build(range, places, summaries, snapshot->grid, trees, now, calendar_);

    if (keys.size() == 1) {
        auto found = days.find(keys.front());
        if (found != days.end()) {
            const CachedDay& day = *found->second;
            snapshot->detail = DayLanesLoaded::make(day.input, day.result.record, day.result.wifi, now, {}, calendar_);
        }
    }
    snapshot->retained = retainedGrid(keys, snapshot->records, places, summaries, now);
    snapshot->revision = ++revision_;
    return snapshot;
}

std::optional<PlacesRangeLoaded> ActivityPeriodStore::retainedGrid(const std::vector<std::string>& keys,
                                                                   const std::map<std::string, Slices>& records,
                                                                   const std::map<std::string, DayPlaces>& places,
                                                                   const std::vector<DaySummary>& summaries,
                                                                   Instant now) const {
    std::vector<std::string> missing;
    for (const std::string& key : keys)
        if (records.count(key) == 0) missing.push_back(key);
    if (missing.empty()) return std::nullopt;
    std::optional<RangeNavigation> range = RangeNavigation::make(missing.front(), missing.back(), calendar_);
    if (!range) return std::nullopt;
    // The range may enclose days with slices; their places and summaries stay out of it.
    std::map<std::string, DayPlaces> keptPlaces;
    for (const auto& [key, record] : places)
        if (records.count(key) == 0) keptPlaces.emplace(key, record);
    std::vector<DaySummary> keptSummaries;
    for (const DaySummary& summary : summaries)
        if (records.count(summary.date) == 0) keptSummaries.push_back(summary);
    if (keptPlaces.empty() && keptSummaries.empty()) return std::nullopt;
    PlacesRangeLoaded retained;
    retained.grid = PlacesGridModel::build(*range, keptPlaces, keptSummaries, std::nullopt, {}, {}, {},
                                           PlaceRollup::Configuration::standard, now, calendar_)
                        .grid;
    retained.glance = PlacesGlance::build(*range, keptPlaces, keptSummaries, retained.grid, std::nullopt, now, calendar_);
    return retained;
}

std::optional<DayPlacesBuilder::Trees> ActivityPeriodStore::rawTrees(
    const std::vector<std::string>& keys, const std::map<std::string, const DayResult*>& results) {
    std::optional<DayPlacesBuilder::Trees> merged;
    for (const std::string& key : keys) {
        auto found = results.find(key);
        if (found == results.end() || found->second == nullptr || !found->second->record.places) continue;
        const DayResult& result = *found->second;
        if (!result.trees) return std::nullopt;
        if (!merged) {
            merged = *result.trees;
        } else {
            merged->merge(*result.trees);
        }
    }
    return merged;
}

void ActivityPeriodStore::trimCache(const std::string& currentPeriod) {
    int64_t slices = 0;
    for (const auto& [key, period] : periods_) slices += sliceCount(*period.snapshot);
    while (periods_.size() > maxCachedPeriods || slices > maxCachedItems) {
        auto oldest = periods_.end();
        for (auto it = periods_.begin(); it != periods_.end(); ++it) {
            if (it->first == currentPeriod) continue;
            if (oldest == periods_.end() || it->second.lastUse < oldest->second.lastUse) oldest = it;
        }
        // The period just loaded stays, alone if need be: the window shows it.
        if (oldest == periods_.end()) break;
        slices -= sliceCount(*oldest->second.snapshot);
        periods_.erase(oldest);
    }

    struct Entry {
        int64_t lastUse;
        std::string key;
        int64_t size;
    };
    std::vector<Entry> order;
    int64_t size = 0;
    for (const auto& [key, day] : days_) {
        const int64_t items = static_cast<int64_t>(day.input.events.size() + day.input.changes.size() +
                                                   day.input.agents.size() + (day.slices ? day.slices->size() : 0));
        size += items;
        order.push_back({day.lastUse, key, items});
    }
    std::sort(order.begin(), order.end(), [](const Entry& a, const Entry& b) {
        return a.lastUse != b.lastUse ? a.lastUse < b.lastUse : a.key < b.key;
    });
    for (const Entry& entry : order) {
        if (days_.size() <= maxCachedDays && size <= maxCachedItems) break;
        // The days of the load just made stay: dropping them would rebuild them on every tick.
        if (entry.lastUse == use_) break;
        days_.erase(entry.key);
        size -= entry.size;
    }
}

}  // namespace morrowlake
