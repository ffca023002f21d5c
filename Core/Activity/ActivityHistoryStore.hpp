#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Activity/ActivitySlice.hpp"
#include "Core/Activity/TrackerEntry.hpp"
#include "Core/Calendar/Calendar.hpp"
#include "Core/Calendar/RangeNavigation.hpp"
#include "Core/Events/DayFingerprint.hpp"
#include "Core/Foundation/Clock.hpp"

namespace morrowlake {

class Database;
class DerivedDays;
class EventStore;

// The per-day archive of activity slices in activity_days, so a day still shows once its raw
// rows are purged. Readers get a day from raw rows while it has any and from the archive
// after, except that a finished day whose archive carries the day's current stamp (its
// counters, agent work and heartbeat, read without its rows) is read from the archive. Keeps
// no cache of its own: with `derived`, the catalogue's contexts of a finished raw day are kept
// there while the day's counters and agent work stay, and where `derived` may store (the
// owner process), a finished day a reader slices is archived with its stamp, and the contexts
// of the archives are stored as one catalogue record (activity_catalog) that later processes
// start from. Calls on one
// store run one at a time, several stores may coexist.
class ActivityHistoryStore {
public:
    static constexpr const char* fingerprintPrefix = "a2:";
    static constexpr const char* upsertSQL =
        "INSERT INTO activity_days (date, records_json, fingerprint) VALUES (?, ?, ?)\n"
        "ON CONFLICT(date) DO UPDATE SET records_json = excluded.records_json, fingerprint = excluded.fingerprint";
    // Bumped whenever slicing a day's rows would give other slices: older stamps are stale.
    static constexpr const char* stampPrefix = "s2:";

    ActivityHistoryStore(std::shared_ptr<Database> database, std::shared_ptr<EventStore> events,
                         Calendar calendar = Calendar::current(), std::shared_ptr<DerivedDays> derived = nullptr);

    // The first day with any stored history; none for an empty database.
    std::optional<std::string> earliestDay();
    // The slices of every day of `range` up to today: raw days rebuilt, others archived or absent.
    // An archive row that does not decode is logged and its day left out. `isCancelled` is asked
    // before each rebuilt day; true throws CancellationError.
    std::map<std::string, std::vector<ActivitySlice>> load(const RangeNavigation& range, Instant now,
                                                          const std::function<bool()>& isCancelled = {});
    // The distinct slice contexts (start, end, changes 0) of all history, what a tracker catalog
    // is made from. Archives that do not decode are logged and skipped.
    std::vector<ActivitySlice> catalogContexts(Instant now, const std::function<bool()>& isCancelled = {});
    // The tracker candidates seen in all history: the catalog of those contexts.
    std::vector<TrackerEntry> catalog(Instant now, const std::function<bool()>& isCancelled = {});
    // Archives every past raw day whose raw rows changed since its last archive. `shouldContinue`
    // is asked before each day; false throws CancellationError, days written stay written. A day
    // whose slicing or encoding fails is logged and skipped; database errors end the pass.
    void backfill(Instant now, const std::function<bool()>& shouldContinue);

    std::set<std::string> rawDayKeys(std::string_view today);
    std::map<std::string, DayFingerprint> currentFingerprints();
    std::map<std::string, std::string> storedFingerprints();
    // The stamp of each of `days` (day keys in order), from the counters only: what its archive
    // must carry to stand for slicing its rows again.
    std::map<std::string, std::string> currentStamps(const std::vector<std::string>& days, Instant now);
    // The day's complete slice list from its raw rows.
    std::vector<ActivitySlice> build(std::string_view dayKey, Instant now);
    static std::string encodeFingerprint(const DayFingerprint& fingerprint);

private:
    std::shared_ptr<Database> database_;
    std::shared_ptr<EventStore> events_;
    Calendar calendar_;
    std::shared_ptr<DerivedDays> derived_;
    std::mutex mutex_;

    struct Archived {
        std::optional<std::string> fingerprint;
        std::optional<std::string> stamp;
    };

    // The days with raw rows.
    std::set<std::string> rawDayKeysLocked(std::string_view today);
    std::vector<ActivitySlice> buildLocked(std::string_view dayKey, Instant now);
    std::map<std::string, std::string> stampsLocked(const std::vector<std::string>& days, Instant now);
    std::map<std::string, Archived> archivedLocked(std::string_view from, std::string_view to);
    // Past its end by more than an open span lives: slicing it no longer depends on now.
    bool settled(std::string_view dayKey, Instant now) const;
    // An archive that stands for slicing its settled day's rows again.
    bool isCurrent(const std::string& dayKey, const std::map<std::string, Archived>& archived,
                   const std::map<std::string, std::string>& stamps, Instant now) const;
    // encodeFingerprint of one day's raw rows, read from them.
    std::string rowFingerprint(const std::string& dayKey);
    // A finished day's slices as a reader sliced them, archived for the next reader when this
    // process owns the database.
    void keepSliced(const std::string& dayKey, const std::vector<ActivitySlice>& slices,
                    const std::map<std::string, std::string>& stamps, Instant now);

    // The distinct contexts of the archived days, as stored for the next process: the days it
    // was made from, each with its archive's identity, and the contexts as one context set
    // (ActivityArchive::decodeContextSet), keyed by their context keys.
    struct CatalogRecord {
        std::map<std::string, std::string> days;
        std::map<std::string, ActivitySlice> contexts;
    };
    std::optional<CatalogRecord> readCatalogLocked();
    // The catalogue's contexts: the archived days' as kept (shared with the derived days) and
    // the raw days' that those lack, both keyed by their context keys.
    struct CatalogContexts {
        std::shared_ptr<const std::map<std::string, ActivitySlice>> archived;
        std::map<std::string, ActivitySlice> added;
        // Both in key order.
        std::vector<const ActivitySlice*> inOrder() const;
    };
    CatalogContexts catalogContextsLocked(Instant now, const std::function<bool()>& isCancelled);
    // A failed write is logged: the record is only a shortcut.
    void writeCatalogLocked(const std::map<std::string, std::string>& days,
                            const std::map<std::string, ActivitySlice>& contexts);
};

}  // namespace morrowlake
