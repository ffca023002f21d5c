#include "Core/Presentation/ActivityPeriodStore.hpp"

#include <algorithm>
#include <span>
#include <utility>

#include "Core/Calendar/LocalDay.hpp"
#include "Core/Concurrency/SharedWork.hpp"
#include "Core/Days/DayStatsBuilder.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Foundation/CancellationError.hpp"
#include "Core/Foundation/Log.hpp"
#include "Core/Places/PlaceRollup.hpp"
#include "Core/Places/ProjectUnitResolver.hpp"

namespace morrowlake {
namespace {

void checkCancelled(const std::function<bool()>& isCancelled) {
    if (isCancelled && isCancelled()) throw CancellationError();
}

// Jobs shared with the store's helpers when it has them; without, all run on this thread.
void shareWork(const std::optional<asio::any_io_executor>& executor, size_t count, const std::function<void(size_t)>& job) {
    SharedWork::run(count, job, executor, executor ? SharedWork::defaultHelpers : 0);
}

// Each part's bytes go to `counts`. A part that is one of `counted` (whose counts are
// `countedBytes`), as a fold's change slices are, keeps its count: its slices are as they were.
size_t partsBytes(const ActivityTimelineDay::SliceParts& parts, std::vector<size_t>& counts,
                  const ActivityTimelineDay::SliceParts& counted = {}, const std::vector<size_t>& countedBytes = {}) {
    size_t bytes = parts.capacity() * sizeof(ActivityTimelineDay::SliceList);
    counts.assign(parts.size(), 0);
    for (size_t n = 0; n < parts.size(); ++n) {
        const auto same = std::find(counted.begin(), counted.end(), parts[n]);
        const auto at = static_cast<size_t>(same - counted.begin());
        counts[n] = same != counted.end() && at < countedBytes.size() ? countedBytes[at]
                                                                     : DayResult::approximateBytes(*parts[n]);
        bytes += counts[n];
    }
    return bytes;
}

}  // namespace

ActivityPeriodStore::ActivityPeriodStore(std::shared_ptr<Database> database, RootAvailability availableRoots,
                                         Calendar calendar, DayPlacesBuilder::Services services, size_t cacheBytes,
                                         StoredDays storedDays, std::optional<asio::any_io_executor> helpers)
    : database_(std::move(database)),
      roots_(std::move(availableRoots)),
      calendar_(std::move(calendar)),
      services_(std::move(services)),
      cacheBytes_(cacheBytes),
      storedDays_(storedDays),
      helpers_(std::move(helpers)) {
    // Today is redrawn often: its changes tree is kept between loads.
    if (!services_.today) services_.today = std::make_shared<TodayChangesKeeper>();
}

std::vector<std::string> ActivityPeriodStore::lastRebuiltDays() const {
    std::lock_guard lock(mutex_);
    return lastRebuiltDays_;
}

std::vector<std::string> ActivityPeriodStore::lastFoldedDays() const {
    std::lock_guard lock(mutex_);
    return lastFoldedDays_;
}

std::vector<std::string> ActivityPeriodStore::lastStoredDays() const {
    std::lock_guard lock(mutex_);
    return lastStoredDays_;
}

size_t ActivityPeriodStore::cachedBytes() const {
    std::lock_guard lock(mutex_);
    return bytes_;
}

bool ActivityPeriodStore::rootsHold(const std::set<std::string>& roots, const std::set<std::string>& unavailable,
                                    std::map<std::string, bool>& available) const {
    // A load asks each root once, whichever of its days hold it.
    return DayResultStore::rootsHold(roots, unavailable, [&](const std::string& root) {
        auto [known, fresh] = available.try_emplace(root, true);
        if (fresh) known->second = roots_.includes(root);
        return known->second;
    });
}

ActivityPeriodStore::Fit ActivityPeriodStore::fit(const CachedDay& day, const DayStamp& stamp, bool today,
                                                  int64_t tick, std::map<std::string, bool>& available) const {
    if (day.today != today) return Fit::stale;
    if (!rootsHold(day.roots, day.unavailable, available)) return Fit::stale;
    DayStamp was = day.stamp, now = stamp;
    // Spans that all closed never read the heartbeat.
    if (!day.openStart) was.heartbeat = now.heartbeat = std::nullopt;
    if (was == now && !(today && (day.openStart || stamp.settling) && day.tick != tick)) return Fit::holds;
    if (!today || !day.result.kept || day.parts.size() != 3 || day.fileEvents || !day.result.trees) return Fit::stale;
    // What rests on the change rows holds as long as the boundary answers it used would.
    if (BootClock::now() - day.changesSince >= BoundaryMemo::lifetime) return Fit::stale;
    auto changes = [](const DayStamp& of) {
        return of.version ? std::pair(of.version->changes, of.version->changesID) : std::pair(DayFingerprint{}, int64_t{0});
    };
    return changes(day.stamp) == changes(stamp) ? Fit::folds : Fit::stale;
}

std::map<std::string, DayResultStore::Stored> ActivityPeriodStore::storedResults(
    const std::set<std::string>& stale, const std::map<std::string, DayStamp>& stamps, Instant now,
    std::map<std::string, bool>& available, const std::function<bool()>& isCancelled, ActivityPeriodInput& input) const {
    std::map<std::string, DayResultStore::Stored> results;
    if (storedDays_ == StoredDays::ignored) return results;
    struct Job {
        std::string day;
        std::string key;
        std::optional<DayResultStore::Stored> stored;
        ActivityPeriodInput rows;
    };
    std::vector<Job> jobs;
    for (const std::string& day : stale) {
        auto stamp = stamps.find(day);
        if (stamp == stamps.end() || !DayResultStore::settled(day, now, calendar_)) continue;
        if (std::optional<std::string> key = DayResultStore::key(stamp->second)) jobs.push_back({day, std::move(*key), {}, {}});
    }
    // Each day's record is read and decoded, and its other rows read, on its own: a heavy
    // week's stored days share that work between threads.
    shareWork(helpers_, jobs.size(), [&](size_t n) {
        Job& job = jobs[n];
        std::optional<DayResultStore::Record> record = database_->read([&](Connection& db) {
            std::map<std::string, DayResultStore::Record> records = DayResultStore::read(db, job.day, job.day);
            return records.empty() ? std::nullopt : std::optional(std::move(records.begin()->second));
        });
        if (!record) return;
        if (record->key != job.key) {
            Log::store().debug("The stored results of %{public}s are of other rows; deriving the day again", {job.day});
            return;
        }
        try {
            // The slices stay in their stored packed form: the day keeps them so.
            job.stored = DayResultStore::decode(record->bytes, DayResultStore::SliceForm::packed);
        } catch (...) {
            Log::store().failure("The stored results of %{public}s do not decode; deriving the day again", {job.day},
                                 std::current_exception(), LogLevel::notice);
            return;
        }
        record.reset();
        // What the window shows besides comes from the day's other rows.
        if (std::optional<RangeNavigation> one = RangeNavigation::make(job.day, job.day, calendar_))
            job.rows = ActivityPeriodInput::readWithoutChanges(*database_, *one, now, false, calendar_, isCancelled);
    });
    for (Job& job : jobs) {
        if (!job.stored) continue;
        // A root that counted then and not now, or the other way round, gives other results.
        if (!rootsHold(job.stored->roots, job.stored->unavailable, available)) continue;
        results.emplace(job.day, std::move(*job.stored));
        for (auto& [key, day] : job.rows.days) input.days.insert_or_assign(key, std::move(day));
    }
    return results;
}

std::optional<DayResultStore::Today> ActivityPeriodStore::storedToday(const std::string& today, const DayStamp& stamp,
                                                                     std::map<std::string, bool>& available,
                                                                     const std::function<void()>& meanwhile) const {
    if (storedDays_ == StoredDays::ignored) return std::nullopt;
    const std::optional<DayResultStore::Record> record =
        database_->read([](Connection& db) { return DayResultStore::readToday(db); });
    if (!record) return std::nullopt;
    if (record->key != DayResultStore::todayKey(today, stamp)) {
        Log::store().debug("The stored derivation of today is of another day or other change rows; building %{public}s "
                           "from its rows",
                           {today});
        return std::nullopt;
    }
    DayResultStore::Today stored;
    bool decoded = false;
    shareWork(helpers_, 2, [&](size_t n) {
        if (n == 1) {
            meanwhile();
            return;
        }
        try {
            stored = DayResultStore::decodeToday(record->bytes);
            decoded = true;
        } catch (...) {
            Log::store().failure("The stored derivation of today does not decode; building %{public}s from its rows",
                                 {today}, std::current_exception(), LogLevel::notice);
        }
    });
    if (!decoded) return std::nullopt;
    if (!rootsHold(stored.roots, stored.unavailable, available)) {
        Log::store().debug("The stored derivation of today counted other roots; building %{public}s from its rows", {today});
        return std::nullopt;
    }
    return stored;
}

void ActivityPeriodStore::keepToday(const std::string& today, const DayStamp& stamp, const DayResult& result,
                                    const std::set<std::string>& roots, const std::set<std::string>& unavailable) {
    if (storedDays_ != StoredDays::readAndStored || !result.kept || !result.kept->record.rows || !result.trees ||
        !result.slices)
        return;
    const std::string key = DayResultStore::todayKey(today, stamp);
    if (todayStored_ && todayStored_->first == key && todayStored_->second == unavailable) {
        todayPending_ = false;
        return;
    }
    if (todayStoredAt_ && BootClock::now() - *todayStoredAt_ < todayStoreInterval) {
        todayPending_ = true;
        return;
    }
    const std::span<const ActivitySlice> slices(*result.slices);
    const size_t first = std::min(result.kept->firstChangeSlice, slices.size());
    const size_t count = std::min(result.kept->changeSlices, slices.size() - first);
    writeToday(key, unavailable, [&] {
        return DayResultStore::encodeToday(result.kept->record, slices.subspan(first, count), result.trees->changes,
                                           roots, unavailable, todaySlices_.kept(today));
    });
}

void ActivityPeriodStore::writeToday(const std::string& key, const std::set<std::string>& unavailable,
                                     const std::function<std::string()>& encode) {
    try {
        const std::string bytes = encode();
        database_->write([&](Connection& db) { DayResultStore::write(db, DayResultStore::todayDate, key, bytes); });
        todayStored_ = std::pair(key, unavailable);
        todayStoredAt_ = BootClock::now();
        todayPending_ = false;
    } catch (...) {
        Log::store().failure("Could not store the derivation of today", std::current_exception(), LogLevel::notice);
    }
}

void ActivityPeriodStore::storeToday(Instant now) {
    std::lock_guard lock(mutex_);
    if (!todayPending_ || storedDays_ != StoredDays::readAndStored) return;
    const std::string today = LocalDay::dayKey(now, calendar_);
    auto cached = days_.find(today);
    // After midnight the day it kept is no longer today: the backlog step stores it as a finished day.
    if (cached == days_.end() || !cached->second.today) return;
    const CachedDay& day = cached->second;
    if (!day.result.kept || !day.result.kept->record.rows || !day.result.trees || day.parts.size() != 3) return;
    writeToday(DayResultStore::todayKey(today, day.stamp), day.unavailable, [&] {
        return DayResultStore::encodeToday(day.result.kept->record, *day.parts[1], day.result.trees->changes, day.roots,
                                           day.unavailable, todaySlices_.kept(today));
    });
}

std::string ActivityPeriodStore::periodKey(const RangeNavigation& range, const Calendar& calendar) {
    return range.firstDayKey(calendar) + "|" + range.lastDayKey();
}

std::shared_ptr<const ActivityPeriodStore::Snapshot> ActivityPeriodStore::load(
    const RangeNavigation& range, Instant now, const std::function<bool()>& isCancelled) {
    std::lock_guard lock(mutex_);
    const std::map<std::string, DayStamp> stamps = DayStamp::read(*database_, range, now, calendar_);
    const std::string today = LocalDay::dayKey(now, calendar_);
    const int64_t tick = unixSeconds(now) / ActivityPeriodInput::liveTickSeconds;
    const std::vector<std::string> keys = range.dayKeys(calendar_);
    // Whichever read reads today takes its events forward from the last one.
    if (!todayEvents_ || todayEvents_->key != today) {
        todayEvents_.emplace();
        todayEvents_->key = today;
    }
    auto keptEvents = [&](const std::string& first, const std::string& last) {
        return first <= today && today <= last ? &*todayEvents_ : nullptr;
    };

    // Only the days whose stamp moved read their rows, in runs of consecutive days; today,
    // while its change rows stayed as they were, reads the others alone.
    std::map<std::string, bool> available;
    std::set<std::string> stale, folding;
    for (const std::string& key : keys) {
        auto stamp = stamps.find(key);
        if (stamp == stamps.end()) continue;
        auto cached = days_.find(key);
        const Fit fits = cached == days_.end() ? Fit::stale : fit(cached->second, stamp->second, key == today, tick, available);
        if (fits == Fit::stale) stale.insert(key);
        if (fits == Fit::folds) folding.insert(key);
    }
    ActivityPeriodInput input;
    for (const std::string& key : folding) {
        if (std::optional<RangeNavigation> run = RangeNavigation::make(key, key, calendar_)) {
            ActivityPeriodInput read = ActivityPeriodInput::readWithoutChanges(*database_, *run, now, true, calendar_,
                                                                               isCancelled, keptEvents(key, key));
            for (auto& [day, rows] : read.days) {
                // Old file events feed the changes: such a day is read whole.
                if (rows.hasFileEvents()) {
                    stale.insert(day);
                } else {
                    input.days.insert_or_assign(day, std::move(rows));
                }
            }
        }
    }
    for (const std::string& key : stale) folding.erase(key);
    std::map<std::string, DayResultStore::Stored> stored = storedResults(stale, stamps, now, available, isCancelled, input);
    for (const auto& [key, result] : stored) stale.erase(key);
    // Today met first in this process folds from its stored derivation while that holds.
    std::optional<DayResultStore::Today> todayStored;
    if (stale.count(today) != 0 && days_.count(today) == 0) {
        std::optional<RangeNavigation> run = RangeNavigation::make(today, today, calendar_);
        std::optional<ActivityPeriodInput> read;
        // Today's other rows are read while its stored derivation decodes.
        if (run)
            todayStored = storedToday(today, stamps.at(today), available, [&] {
                read = ActivityPeriodInput::readWithoutChanges(*database_, *run, now, true, calendar_, isCancelled,
                                                               keptEvents(today, today));
            });
        if (todayStored && read) {
            auto rows = read->days.find(today);
            // Old file events feed the changes: such a day is read whole.
            if (rows != read->days.end() && !rows->second.hasFileEvents()) {
                input.days.insert_or_assign(today, std::move(rows->second));
                stale.erase(today);
            } else {
                todayStored.reset();
            }
        } else {
            todayStored.reset();
        }
    }
    for (size_t first = 0; first < keys.size();) {
        if (stale.count(keys[first]) == 0) {
            ++first;
            continue;
        }
        size_t last = first;
        while (last + 1 < keys.size() && stale.count(keys[last + 1])) ++last;
        if (std::optional<RangeNavigation> run = RangeNavigation::make(keys[first], keys[last], calendar_)) {
            ActivityPeriodInput read = ActivityPeriodInput::read(*database_, *run, now, roots_, true, calendar_, isCancelled,
                                                                 keptEvents(keys[first], keys[last]));
            for (auto& [key, day] : read.days) input.days.insert_or_assign(key, std::move(day));
        }
        first = last + 1;
    }
    checkCancelled(isCancelled);
    ++use_;
    lastRebuiltDays_.clear();
    lastFoldedDays_.clear();
    lastStoredDays_.clear();

    // One resolver for every day this load builds: they share its caches.
    ProjectUnitResolver units(services_.boundaries(), services_.mounts);
    std::map<std::string, const CachedDay*> used;
    std::vector<int64_t> revisions;
    for (const std::string& key : keys) {
        checkCancelled(isCancelled);
        auto stamp = stamps.find(key);
        if (stamp == stamps.end()) continue;
        auto cached = days_.find(key);
        auto day = input.days.find(key);
        const bool folds = folding.count(key) != 0;
        auto storedDay = stored.find(key);
        const bool fromStored = storedDay != stored.end();
        const bool fromStoredToday = todayStored && key == today;
        if ((stale.count(key) == 0 && !folds && !fromStored && !fromStoredToday) || day == input.days.end()) {
            if (cached == days_.end()) continue;
            cached->second.lastUse = use_;
            revisions.push_back(cached->second.revision);
            used[key] = &cached->second;
            continue;
        }
        CachedDay built;
        // The old day's parts and their counts, held until the new day's are counted.
        ActivityTimelineDay::SliceParts countedParts;
        std::vector<size_t> countedBytes;
        // Today's events read forward come with their fingerprint: the places build takes it.
        DayPlacesBuilder::Services services = services_;
        if (key == today && todayEvents_->fingerprint) services.eventsFingerprint = &*todayEvents_->fingerprint;
        if (folds) {
            // The kept parts move to the new day; until it is stored the day is not cached,
            // so a failure leaves it to be built in full.
            CachedDay was = std::move(cached->second);
            bytes_ -= was.bytes;
            days_.erase(cached);
            cached = days_.end();
            // Only today folds, and today's slices are kept in parts.
            const size_t firstChangeSlice = was.result.kept->firstChangeSlice;
            built.result = DayResult::fold(key, day->second, std::move(*was.result.kept), was.parts[1],
                                           std::move(was.result.trees->changes), now, units, roots_, calendar_, services);
            // The change slices' packed form is the old day's.
            if (built.result.parts.size() == 3 && was.slices)
                built.slices = std::make_shared<const ActivityTimelineDay>(built.result.parts, was.slices.get(), 1,
                                                                           firstChangeSlice);
            built.changesRevision = was.changesRevision;
            countedParts = was.parts;
            countedBytes = std::move(was.partBytes);
            built.roots = std::move(was.roots);
            built.unavailable = std::move(was.unavailable);
            built.changesSince = was.changesSince;
        } else if (fromStored) {
            built.result = std::move(storedDay->second.result);
            if (storedDay->second.packed)
                built.slices = std::make_shared<const ActivityTimelineDay>(std::move(*storedDay->second.packed));
            built.result.wifi = WiFiHistory::build(day->second.events);
            built.roots = std::move(storedDay->second.roots);
            built.unavailable = std::move(storedDay->second.unavailable);
            built.changesSince = BootClock::now();
        } else if (fromStoredToday) {
            DayResult::Kept kept;
            kept.record = std::move(todayStored->changes);
            built.result = DayResult::fold(
                key, day->second, std::move(kept),
                std::make_shared<const std::vector<ActivitySlice>>(std::move(todayStored->changeSlices)),
                std::move(todayStored->changesTree), now, units, roots_, calendar_, services);
            built.roots = std::move(todayStored->roots);
            built.unavailable = std::move(todayStored->unavailable);
            built.changesSince = BootClock::now();
            // The next new change row cuts only its new files' slices, as in the process that stored them.
            todaySlices_.restore(key, std::move(todayStored->files));
            // What is stored already: a build of today stores again once its change rows moved.
            todayStored_ = std::pair(DayResultStore::todayKey(key, stamp->second), built.unavailable);
        } else {
            built.result = DayResult::build(key, day->second, today, now, units, roots_, calendar_, services, &todaySlices_);
            for (const ChangeRow& change : day->second.changes) built.roots.insert(change.root);
            built.unavailable = day->second.unavailableRoots;
            built.changesSince = BootClock::now();
            if (key == today) keepToday(key, stamp->second, built.result, built.roots, built.unavailable);
            if (storedDays_ == StoredDays::readAndStored && key < today && DayResultStore::settled(key, now, calendar_)) {
                if (std::optional<std::string> derivedKey = DayResultStore::key(stamp->second)) {
                    DayResultStore::Stored kept;
                    kept.result.slices = std::move(built.result.slices);
                    kept.result.record = built.result.record;
                    kept.result.trees = std::move(built.result.trees);
                    kept.roots = built.roots;
                    kept.unavailable = built.unavailable;
                    DayResultStore::keep(*database_, key, *derivedKey, kept);
                    built.result.slices = std::move(kept.result.slices);
                    built.result.trees = std::move(kept.result.trees);
                }
            }
        }
        built.today = key == today;
        if (built.today && built.result.slices) {
            if (built.result.kept) {
                built.result.parts = DayResult::splitAtChanges(std::move(*built.result.slices), *built.result.kept);
            } else {
                built.result.parts = {std::make_shared<const std::vector<ActivitySlice>>(std::move(*built.result.slices))};
            }
            built.result.slices.reset();
        }
        if (built.result.slices) {
            built.slices = std::make_shared<const ActivityTimelineDay>(*built.result.slices);
            built.result.slices.reset();
        } else if (!built.result.parts.empty()) {
            if (!built.slices) built.slices = std::make_shared<const ActivityTimelineDay>(built.result.parts);
            if (built.today) built.parts = std::move(built.result.parts);
            built.result.parts.clear();
        }
        built.stamp = stamp->second;
        built.openStart = DayStatsBuilder::hasOpenStart(day->second.events);
        if (built.today) built.tick = tick;
        built.prompts = DayLanesLoader::promptMarks(day->second.events);
        // Read without its change rows, a stored day has none when it kept no roots of them.
        built.legacyChangesOnly = DayLanesLoaded::legacyChangesOnly(day->second) && built.roots.empty();
        built.fileEvents = day->second.hasFileEvents();
        built.slicesBytes = built.slices ? built.slices->approximateBytes() : 0;
        built.bytes = sizeof(CachedDay) + built.result.approximateBytes() + built.slicesBytes +
                      partsBytes(built.parts, built.partBytes, countedParts, countedBytes) +
                      built.prompts.capacity() * sizeof(PromptMark);
        for (const std::string& root : built.roots) built.bytes += root.capacity() + 48;
        built.revision = ++revision_;
        if (!folds) built.changesRevision = built.revision;
        built.lastUse = use_;
        // The rows are not kept: the cache holds what was derived from them, and today's
        // events wait for the next read of today to take them forward.
        if (key == today) todayEvents_->events = std::move(day->second.events);
        input.days.erase(day);
        if (cached != days_.end()) bytes_ -= cached->second.bytes;
        bytes_ += built.bytes;
        auto [stored, inserted] = days_.insert_or_assign(key, std::move(built));
        revisions.push_back(stored->second.revision);
        used[key] = &stored->second;
        lastRebuiltDays_.push_back(key);
        if (folds) lastFoldedDays_.push_back(key);
        if (fromStored || fromStoredToday) lastStoredDays_.push_back(key);
    }

    const std::string period = periodKey(range, calendar_);
    auto cached = periods_.find(period);
    if (cached != periods_.end() && cached->second.revisions == revisions && cached->second.snapshot->range == range) {
        cached->second.lastUse = use_;
        std::shared_ptr<const Snapshot> snapshot = cached->second.snapshot;
        trimCache(period);
        return snapshot;
    }
    std::optional<MergedChanges> changes;
    std::optional<PlacesGridModel::Walks> walks;
    if (cached != periods_.end()) {
        changes = std::move(cached->second.changes);
        walks = std::move(cached->second.walks);
    }
    // Only the period that holds today is built again while its finished days stay as they are.
    const bool holdsToday = std::find(keys.begin(), keys.end(), today) != keys.end();
    if (!holdsToday) {
        walks.reset();
    } else if (!walks) {
        walks.emplace();
    }
    std::shared_ptr<const Snapshot> snapshot = makeSnapshot(range, keys, used, now, changes, walks);
    if (!holdsToday) changes.reset();
    // One merged tree and one period's walks are kept, the ticking period's: a heavy range's are large.
    if (changes)
        for (auto& [key, other] : periods_) other.changes.reset();
    if (walks)
        for (auto& [key, other] : periods_) other.walks.reset();
    periods_.insert_or_assign(period,
                              CachedPeriod{std::move(revisions), snapshot, use_, std::move(changes), std::move(walks)});
    trimCache(period);
    return snapshot;
}

std::shared_ptr<const ActivityPeriodStore::Snapshot> ActivityPeriodStore::makeSnapshot(
    const RangeNavigation& range, const std::vector<std::string>& keys,
    const std::map<std::string, const CachedDay*>& days, Instant now, std::optional<MergedChanges>& changes,
    std::optional<PlacesGridModel::Walks>& walks) {
    auto snapshot = std::make_shared<Snapshot>();
    snapshot->range = range;
    PlacesGridModel::DayRecords places;
    std::vector<DaySummary> summaries;
    std::map<std::string, const DayResult*> results;
    std::map<std::string, const DayPlacesBuilder::Trees*> dayTrees;
    std::map<std::string, int64_t> changesRevisions, dayRevisions;
    if (walks) walks->revisions.clear();
    for (const std::string& key : keys) {
        auto found = days.find(key);
        if (found == days.end()) continue;
        const CachedDay& day = *found->second;
        const ActivityDayRecord& record = day.result.record;
        results[key] = &day.result;
        changesRevisions[key] = day.changesRevision;
        dayRevisions[key] = day.revision;
        if (day.slices) snapshot->records[key] = day.slices;
        if (record.places) places[key] = &*record.places;
        if (record.activeMinutes) {
            DaySummary summary;
            if (day.stamp.summary) {
                summary = *day.stamp.summary;
            } else {
                summary.date = key;
                summary.status = DayStatus::pending;
            }
            summary.activeMinutes = *record.activeMinutes;
            summaries.push_back(std::move(summary));
        }
        if (day.result.trees) {
            dayTrees[key] = &*day.result.trees;
            if (walks) {
                // A fold keeps the changes tree it had; every other tree is new with the day.
                for (PlaceTreeKind kind : PlaceTreeKind::allCases())
                    walks->revisions[{key, kind.value}] = kind == PlaceTreeKind::changes ? day.changesRevision : day.revision;
            }
        }
    }

    std::optional<DayPlacesBuilder::Trees> trees = rawTrees(keys, results, changesRevisions, changes, dayRevisions);
    snapshot->grid = PlacesGridModel::buildOver(range, places, summaries, trees, trees ? dayTrees : decltype(dayTrees){},
                                            {}, {}, PlaceRollup::Configuration::standard, now, calendar_,
                                            Locale::current(), walks ? &*walks : nullptr)
                         .grid;
    snapshot->statistics = PlacesGlance::buildOver(range, places, summaries, snapshot->grid, trees, now, calendar_);
    if (changes) changes->tree = trees ? std::move(trees->changes) : PlaceTree(PlaceTreeKind::changes);

    if (keys.size() == 1) {
        auto found = days.find(keys.front());
        if (found != days.end()) {
            const CachedDay& day = *found->second;
            snapshot->detail = DayLanesLoaded::make(day.prompts, day.legacyChangesOnly, day.result.record, day.result.wifi,
                                                    now, {}, calendar_);
        }
    }
    snapshot->retained = retainedGrid(keys, snapshot->records, places, summaries, now);
    snapshot->revision = ++revision_;
    return snapshot;
}

std::optional<PlacesRangeLoaded> ActivityPeriodStore::retainedGrid(const std::vector<std::string>& keys,
                                                                   const std::map<std::string, Slices>& records,
                                                                   const PlacesGridModel::DayRecords& places,
                                                                   const std::vector<DaySummary>& summaries,
                                                                   Instant now) const {
    std::vector<std::string> missing;
    for (const std::string& key : keys)
        if (records.count(key) == 0) missing.push_back(key);
    if (missing.empty()) return std::nullopt;
    std::optional<RangeNavigation> range = RangeNavigation::make(missing.front(), missing.back(), calendar_);
    if (!range) return std::nullopt;
    // The range may enclose days with slices; their places and summaries stay out of it.
    PlacesGridModel::DayRecords keptPlaces;
    for (const auto& [key, record] : places)
        if (records.count(key) == 0) keptPlaces.emplace(key, record);
    std::vector<DaySummary> keptSummaries;
    for (const DaySummary& summary : summaries)
        if (records.count(summary.date) == 0) keptSummaries.push_back(summary);
    if (keptPlaces.empty() && keptSummaries.empty()) return std::nullopt;
    PlacesRangeLoaded retained;
    retained.grid = PlacesGridModel::buildOver(*range, keptPlaces, keptSummaries, std::nullopt, {}, {}, {},
                                           PlaceRollup::Configuration::standard, now, calendar_)
                        .grid;
    retained.glance = PlacesGlance::buildOver(*range, keptPlaces, keptSummaries, retained.grid, std::nullopt, now, calendar_);
    return retained;
}

std::optional<DayPlacesBuilder::Trees> ActivityPeriodStore::rawTrees(
    const std::vector<std::string>& keys, const std::map<std::string, const DayResult*>& results) {
    std::optional<MergedChanges> none;
    return rawTrees(keys, results, {}, none);
}

std::optional<DayPlacesBuilder::Trees> ActivityPeriodStore::rawTrees(
    const std::vector<std::string>& keys, const std::map<std::string, const DayResult*>& results,
    const std::map<std::string, int64_t>& changesRevisions, std::optional<MergedChanges>& kept,
    const std::map<std::string, int64_t>& revisions) {
    std::vector<const DayResult*> merging;
    std::vector<std::pair<std::string, int64_t>> changed, before;
    for (const std::string& key : keys) {
        auto found = results.find(key);
        if (found == results.end() || found->second == nullptr || !found->second->record.places) continue;
        if (!found->second->trees) {
            kept.reset();
            return std::nullopt;
        }
        merging.push_back(found->second);
        auto revision = changesRevisions.find(key);
        changed.emplace_back(key, revision == changesRevisions.end() ? 0 : revision->second);
        auto own = revisions.find(key);
        before.emplace_back(key, own == revisions.end() ? 0 : own->second);
    }
    if (merging.empty()) {
        kept.reset();
        return std::nullopt;
    }
    before.pop_back();
    // Each kind merged in day order, the first day's copied, as a merge of whole trees would:
    // the days before the last merged first, then the last onto them.
    const bool reuse = kept && !changesRevisions.empty() && kept->days == changed;
    const bool keepsBefore = !changesRevisions.empty() && !revisions.empty() && !before.empty();
    const bool reuseBefore = keepsBefore && kept && kept->before == before;
    DayPlacesBuilder::Trees merged, others;
    for (PlaceTreeKind kind : PlaceTreeKind::allCases()) {
        if (kind == PlaceTreeKind::changes && reuse) {
            merged.changes = std::move(kept->tree);
            continue;
        }
        if (kind != PlaceTreeKind::changes && reuseBefore) {
            merged[kind] = kept->others[kind];
        } else {
            merged[kind] = (*merging.front()->trees)[kind];
            for (size_t n = 1; n + 1 < merging.size(); ++n) merged[kind].merge((*merging[n]->trees)[kind]);
            if (kind != PlaceTreeKind::changes && keepsBefore) others[kind] = merged[kind];
        }
        if (merging.size() > 1) merged[kind].merge((*merging.back()->trees)[kind]);
    }
    if (!changesRevisions.empty()) {
        MergedChanges next;
        next.days = std::move(changed);
        if (reuseBefore) {
            next.before = std::move(kept->before);
            next.others = std::move(kept->others);
        } else if (keepsBefore) {
            next.before = std::move(before);
            next.others = std::move(others);
        }
        kept = std::move(next);
    }
    return merged;
}

void ActivityPeriodStore::trimCache(const std::string& currentPeriod) {
    struct Entry {
        int64_t lastUse;
        std::string key;
    };
    // Today's events wait for its next read: they count as its days do, so the bound holds.
    const size_t eventsHeld = todayEvents_ ? todayEvents_->approximateBytes() : 0;
    bytes_ = bytes_ - todayEventsBytes_ + eventsHeld;
    todayEventsBytes_ = eventsHeld;
    // Renders keep what their lanes matched with the days: each day counts it as it grows.
    for (auto& [key, day] : days_) {
        if (!day.slices) continue;
        const size_t held = day.slices->approximateBytes();
        bytes_ = bytes_ - day.slicesBytes + held;
        day.bytes = day.bytes - day.slicesBytes + held;
        day.slicesBytes = held;
    }
    std::vector<Entry> order;
    for (const auto& [key, day] : days_) order.push_back({day.lastUse, key});
    std::sort(order.begin(), order.end(), [](const Entry& a, const Entry& b) {
        return a.lastUse != b.lastUse ? a.lastUse < b.lastUse : a.key < b.key;
    });
    for (const Entry& entry : order) {
        if (days_.size() <= maxCachedDays && bytes_ <= cacheBytes_) break;
        // The days of the load just made stay: dropping them would rebuild them on every tick.
        if (entry.lastUse == use_) break;
        auto day = days_.find(entry.key);
        bytes_ -= day->second.bytes;
        days_.erase(day);
    }

    // A period that holds a day's slices the day cache let go would keep them alive unbounded.
    auto holdsEvicted = [this](const CachedPeriod& period) {
        for (const auto& [key, slices] : period.snapshot->records) {
            auto day = days_.find(key);
            if (slices && (day == days_.end() || day->second.slices != slices)) return true;
        }
        return false;
    };
    for (auto it = periods_.begin(); it != periods_.end();) {
        it = it->first != currentPeriod && holdsEvicted(it->second) ? periods_.erase(it) : std::next(it);
    }
    while (periods_.size() > maxCachedPeriods) {
        auto oldest = periods_.end();
        for (auto it = periods_.begin(); it != periods_.end(); ++it) {
            if (it->first == currentPeriod) continue;
            if (oldest == periods_.end() || it->second.lastUse < oldest->second.lastUse) oldest = it;
        }
        // The period just loaded stays, alone if need be: the window shows it.
        if (oldest == periods_.end()) break;
        periods_.erase(oldest);
    }
}

}  // namespace morrowlake
