#include "Core/Activity/DerivedDays.hpp"

#include <exception>
#include <utility>

#include "Core/Activity/DayResultStore.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Days/DayStore.hpp"
#include "Core/Foundation/Log.hpp"
#include "Core/Places/DayPlacesStore.hpp"

namespace morrowlake {

namespace {

void logStoreFailure(const std::string& dayKey) {
    Log::store().failure("Could not store the records derived for %{public}s", {dayKey}, std::current_exception(),
                         LogLevel::notice);
}

}  // namespace

DerivedDays::DerivedDays(std::shared_ptr<Database> writable, std::shared_ptr<const Clock> clock)
    : writable_(std::move(writable)), clock_(std::move(clock)) {}

DerivedDays::DerivedDays(StoredResults stored) : results_(std::move(stored)) {}

std::optional<DerivedDays::Stored> DerivedDays::stored(const std::string& dayKey) const {
    if (!results_) return std::nullopt;
    std::optional<Stored> found;
    try {
        const Instant now = results_->clock->now();
        std::optional<std::string> key;
        std::optional<DayResultStore::Record> record;
        results_->database->read([&](Connection& db) {
            key = DayResultStore::currentKey(db, dayKey, now, results_->calendar);
            if (!key) return;
            {
                std::lock_guard lock(mutex_);
                auto known = stored_.find(dayKey);
                if (known != stored_.end() && known->second.key == *key) {
                    found = known->second;
                    return;
                }
            }
            std::map<std::string, DayResultStore::Record> records = DayResultStore::read(db, dayKey, dayKey);
            if (auto it = records.find(dayKey); it != records.end() && it->second.key == *key) record = std::move(it->second);
        });
        if (record) {
            DayResultStore::Stored decoded = DayResultStore::decode(record->bytes);
            found = Stored{*key, std::move(decoded.result.record.stats), std::move(decoded.result.record.places),
                           std::move(decoded.roots), std::move(decoded.unavailable)};
            std::lock_guard lock(mutex_);
            stored_.insert_or_assign(dayKey, *found);
            while (stored_.size() > maximumDays) stored_.erase(stored_.begin());
        }
    } catch (...) {
        Log::store().failure("The stored results of %{public}s could not be read; deriving the day", {dayKey},
                             std::current_exception(), LogLevel::notice);
        return std::nullopt;
    }
    if (!found || !DayResultStore::rootsHold(found->roots, found->unavailable, results_->roots)) return std::nullopt;
    return found;
}

template <class Value>
void DerivedDays::keep(std::map<std::string, Entry<Value>>& entries, const std::string& dayKey, const Key& key,
                       const Value& value) {
    entries.insert_or_assign(dayKey, Entry<Value>{key, value});
    while (entries.size() > maximumDays) entries.erase(entries.begin());
}

std::optional<DayStats> DerivedDays::stats(const std::string& dayKey, const Key& key) const {
    {
        std::lock_guard lock(mutex_);
        auto found = stats_.find(dayKey);
        if (found != stats_.end() && found->second.key == key) return found->second.value;
    }
    if (std::optional<Stored> kept = stored(dayKey)) return std::move(kept->stats);
    return std::nullopt;
}

void DerivedDays::keepStats(const std::string& dayKey, const Key& key, const DayStats& stats) {
    {
        std::lock_guard lock(mutex_);
        keep(stats_, dayKey, key, stats);
    }
    if (!writable_) return;
    try {
        DayStore(writable_, clock_).setStats(stats, dayKey);
    } catch (...) {
        logStoreFailure(dayKey);
    }
}

std::optional<DayPlaces> DerivedDays::places(const std::string& dayKey, const Key& key) const {
    {
        std::lock_guard lock(mutex_);
        auto found = places_.find(dayKey);
        if (found != places_.end() && found->second.key == key) return found->second.value;
    }
    if (std::optional<Stored> kept = stored(dayKey)) return std::move(kept->places);
    return std::nullopt;
}

void DerivedDays::keepPlaces(const std::string& dayKey, const Key& key, const DayPlaces& places) {
    {
        std::lock_guard lock(mutex_);
        keep(places_, dayKey, key, places);
    }
    if (!writable_) return;
    try {
        DayPlacesStore(writable_, clock_).store(places, dayKey);
    } catch (...) {
        logStoreFailure(dayKey);
    }
}

std::optional<std::vector<ActivitySlice>> DerivedDays::contexts(const std::string& dayKey, const Key& key) const {
    std::lock_guard lock(mutex_);
    auto found = contexts_.find(dayKey);
    if (found == contexts_.end() || !(found->second.key == key)) return std::nullopt;
    return found->second.value;
}

void DerivedDays::keepContexts(const std::string& dayKey, const Key& key, const std::vector<ActivitySlice>& contexts) {
    std::lock_guard lock(mutex_);
    keep(contexts_, dayKey, key, contexts);
}

std::shared_ptr<const std::map<std::string, ActivitySlice>> DerivedDays::archivedContexts(size_t identity) const {
    std::lock_guard lock(mutex_);
    if (!archived_ || archived_->first != identity) return nullptr;
    return archived_->second;
}

void DerivedDays::keepArchivedContexts(size_t identity,
                                       std::shared_ptr<const std::map<std::string, ActivitySlice>> contexts) {
    std::lock_guard lock(mutex_);
    archived_.emplace(identity, std::move(contexts));
}

}  // namespace morrowlake
