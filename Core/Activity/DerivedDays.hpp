#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Core/Activity/ActivitySlice.hpp"
#include "Core/Calendar/Calendar.hpp"
#include "Core/Days/DayStats.hpp"
#include "Core/Days/DayVersions.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Core/Places/DayPlaces.hpp"
#include "Core/Places/PlacesLoader.hpp"
#include "Core/Places/RootAvailability.hpp"

namespace morrowlake {

class Database;

// What was derived from the raw rows of finished days whose stored records are missing or
// stale, so that a day is derived once: kept for the process, keyed by everything the
// derivation read (the day's counters, the heartbeat it was cut at, the agent work and the
// roots it counted), and, where the owner may write, stored as the day's record too. A reader
// given the stored results takes a finished day's statistics and places from its stored
// result (DayResultStore) while that stands for the day, before any derivation. Shared by
// every copy of its owner; safe from any thread.
class DerivedDays : public DerivedPlaces {
public:
    using Key = DerivedDayKey;

    // Where the stored results are read, and what decides whether one stands for its day.
    struct StoredResults {
        std::shared_ptr<Database> database;
        std::shared_ptr<const Clock> clock;
        Calendar calendar;
        RootAvailability roots;
    };

    // In memory only: for readers that may not write (the tool, the MCP server).
    DerivedDays() = default;
    explicit DerivedDays(StoredResults stored);
    // Also stores each derived day's statistics and places record through the day stores.
    DerivedDays(std::shared_ptr<Database> writable, std::shared_ptr<const Clock> clock);

    // Whether what is derived is stored too: this process owns the database.
    bool stores() const { return writable_ != nullptr; }

    std::optional<DayStats> stats(const std::string& dayKey, const Key& key) const;
    void keepStats(const std::string& dayKey, const Key& key, const DayStats& stats);
    std::optional<DayPlaces> places(const std::string& dayKey, const Key& key) const override;
    void keepPlaces(const std::string& dayKey, const Key& key, const DayPlaces& places) override;
    // The distinct slice contexts of a finished day (ActivitySlice::context), what the lane
    // catalogue is made from; kept in memory only (the archive is the stored form).
    std::optional<std::vector<ActivitySlice>> contexts(const std::string& dayKey, const Key& key) const;
    void keepContexts(const std::string& dayKey, const Key& key, const std::vector<ActivitySlice>& contexts);

    // The distinct contexts (keyed by ActivityArchive::contextKey) of the archived days the lane catalogue read,
    // while the archives are those `identity` was made from; in memory only.
    std::shared_ptr<const std::map<std::string, ActivitySlice>> archivedContexts(size_t identity) const;
    void keepArchivedContexts(size_t identity, std::shared_ptr<const std::map<std::string, ActivitySlice>> contexts);

    // Days kept before the oldest are dropped.
    static constexpr size_t maximumDays = 800;

private:
    template <class Value>
    struct Entry {
        Key key;
        Value value;
    };
    template <class Value>
    static void keep(std::map<std::string, Entry<Value>>& entries, const std::string& dayKey, const Key& key,
                     const Value& value);
    // What a day's stored result gave, under the stored key it was read with.
    struct Stored {
        std::string key;
        std::optional<DayStats> stats;
        std::optional<DayPlaces> places;
        std::set<std::string> roots;
        std::set<std::string> unavailable;
    };
    // The record of the day's stored result while it stands for the day; none without one.
    std::optional<Stored> stored(const std::string& dayKey) const;

    std::shared_ptr<Database> writable_;
    std::shared_ptr<const Clock> clock_;
    std::optional<StoredResults> results_;
    mutable std::mutex mutex_;
    mutable std::map<std::string, Stored> stored_;
    std::map<std::string, Entry<DayStats>> stats_;
    std::map<std::string, Entry<DayPlaces>> places_;
    std::map<std::string, Entry<std::vector<ActivitySlice>>> contexts_;
    std::optional<std::pair<size_t, std::shared_ptr<const std::map<std::string, ActivitySlice>>>> archived_;
};

}  // namespace morrowlake
