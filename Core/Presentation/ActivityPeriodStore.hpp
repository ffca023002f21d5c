#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <asio/any_io_executor.hpp>

#include "Core/Activity/ActivityPeriodInput.hpp"
#include "Core/Activity/ActivitySlice.hpp"
#include "Core/Activity/DayResult.hpp"
#include "Core/Activity/DayResultStore.hpp"
#include "Core/Activity/DayStamp.hpp"
#include "Core/Calendar/Calendar.hpp"
#include "Core/Calendar/RangeNavigation.hpp"
#include "Core/Concurrency/BootClock.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Core/Places/DayPlacesBuilder.hpp"
#include "Core/Places/RootAvailability.hpp"
#include "Core/Presentation/DayLanesLoader.hpp"
#include "Core/Presentation/PlacesGlance.hpp"
#include "Core/Trackers/ActivityTimelineDay.hpp"

namespace morrowlake {

class Database;

// Turns a range of days into what the activity window shows, rebuilding only the days whose
// stamp (DayStamp: the day's counters, agent work and stored records) changed since the store
// built them, and reusing a period's snapshot while none did: an unchanged day costs its
// counters, never a read of its rows. Today moves with the clock only while something in it is
// open, and folds forward: while its change rows stay as they were, it is built again from its
// other rows and what it kept of them. The day cache holds results, never raw rows, and is bounded by days and by bytes; the
// period cache by periods. A plain class: one mutex holds each whole load, which blocks and
// belongs off the UI thread, and frees what it evicts there; the caller cancels a load through
// `isCancelled`.
class ActivityPeriodStore {
public:
    static constexpr size_t maxCachedDays = 400;
    static constexpr size_t maxCachedPeriods = 8;
    // Counted with what renders keep of each day, a heavy fill's periods need more than 64 MiB
    // to revisit without rebuilding; the resident size barely moves with it.
    static constexpr size_t defaultCacheBytes = size_t(96) << 20;

    // A day's slices with the chart's per-day bin totals kept beside them.
    using Slices = std::shared_ptr<const ActivityTimelineDay>;

    struct Snapshot {
        int64_t revision = 0;  // a reused snapshot keeps its own
        RangeNavigation range;
        // The days that have slices; shared with the day cache, never copied.
        std::map<std::string, Slices> records;
        std::optional<DayLanesLoaded> detail;  // one-day ranges only
        PlacesGridModel grid;                  // the places grid over the whole range
        PlacesGlance statistics;
        std::optional<PlacesRangeLoaded> retained;  // the grid of the days without slices
    };

    // What the store does with the stored results of finished days and today's stored
    // derivation (DayResultStore): takes a day whose record holds for its current key from it
    // instead of its rows, and, where this process owns the database, stores each finished day
    // it derives from its rows and today's derivation (see storeToday).
    enum class StoredDays { ignored, read, readAndStored };

    // One calendar serves every build of this store. With `helpers`, a load shares the reading
    // and decoding of the days it takes from their stored results with jobs posted there; a
    // load never waits for a helper to start, so a busy pool leaves the work to it alone.
    ActivityPeriodStore(std::shared_ptr<Database> database, RootAvailability availableRoots,
                        Calendar calendar = Calendar::current(), DayPlacesBuilder::Services services = {},
                        size_t cacheBytes = defaultCacheBytes, StoredDays storedDays = StoredDays::read,
                        std::optional<asio::any_io_executor> helpers = std::nullopt);

    // The range's snapshot. Rethrows the read's errors before anything changes; cancellation
    // (CancellationError) is checked after the read and before each day, and leaves the days
    // built so far cached and no snapshot stored. `isCancelled` runs under the store's lock, so
    // it must not call back into the store, and, with helpers, on their threads too.
    std::shared_ptr<const Snapshot> load(const RangeNavigation& range, Instant now,
                                         const std::function<bool()>& isCancelled = {});

    // The keys the latest load rebuilt, in key order; of them, those it folded forward, and
    // those it took from their stored results.
    std::vector<std::string> lastRebuiltDays() const;
    std::vector<std::string> lastFoldedDays() const;
    std::vector<std::string> lastStoredDays() const;
    // What the day cache holds now, as DayResult::approximateBytes counts it, with the
    // events of today kept for its next read.
    size_t cachedBytes() const;
    // The attributions today's change slices are cut on.
    const TodaySlices& todaySlices() const { return todaySlices_; }

    // Where this process owns the database, a build of today stores what a fold of today
    // starts from (DayResultStore::Today) when it changed, at most once a `todayStoreInterval`;
    // the first load of today in a later process folds from it while it holds. This stores the
    // one a build left unstored, if it is still today's: the owner calls it as it quits. A
    // failed write is logged.
    static constexpr std::chrono::minutes todayStoreInterval{5};
    void storeToday(Instant now);

    // The period key: first day key, "|", last day key.
    static std::string periodKey(const RangeNavigation& range, const Calendar& calendar);
    // The merged unrolled trees of the range's days with places; none when one of them has no
    // trees (it was assembled from stored records) or no day has places.
    // A period's merged changes tree, kept for its next snapshot: while every day's changes tree
    // is the one it was merged from (as today's is while it folds forward), it is taken instead
    // of merged again.
    struct MergedChanges {
        std::vector<std::pair<std::string, int64_t>> days;  // each day with places, and its changes tree's revision
        PlaceTree tree{PlaceTreeKind::changes};
        // The other kinds merged over every day with places but the last, with those days'
        // revisions: while only the last one (today, folding forward) is new, its trees are
        // merged onto a copy of these. The changes tree of `others` is left empty.
        std::vector<std::pair<std::string, int64_t>> before;
        DayPlacesBuilder::Trees others;
    };
    static std::optional<DayPlacesBuilder::Trees> rawTrees(const std::vector<std::string>& keys,
                                                           const std::map<std::string, const DayResult*>& results);
    // The same, taking the changes tree from `kept` when it was merged from the days' changes
    // trees of these revisions; `kept` is left without it, to be given it back. With the days'
    // revisions (`revisions`), the other kinds are merged onto what `kept` holds of the days
    // before the last while those are the same.
    static std::optional<DayPlacesBuilder::Trees> rawTrees(const std::vector<std::string>& keys,
                                                           const std::map<std::string, const DayResult*>& results,
                                                           const std::map<std::string, int64_t>& changesRevisions,
                                                           std::optional<MergedChanges>& kept,
                                                           const std::map<std::string, int64_t>& revisions = {});

private:
    struct CachedDay {
        DayStamp stamp;
        bool today = false;
        bool openStart = false;              // its spans rest on the heartbeat and the clock
        std::optional<int64_t> tick;         // today: the clock's tick it was built at
        std::set<std::string> roots;         // of its change rows
        std::set<std::string> unavailable;   // of `roots`, when it was built
        std::vector<PromptMark> prompts;     // what the one-day detail reads of its rows
        bool legacyChangesOnly = false;
        bool fileEvents = false;             // old file events feed its changes
        BootClock::time_point changesSince{};  // when what rests on its change rows was built
        // Today: its slices unpacked, which renders share, in the parts a fold gives: the change
        // slices in the middle part, which the next fold keeps as they are.
        ActivityTimelineDay::SliceParts parts;
        DayResult result;  // its slices moved to `slices`
        Slices slices;     // null: the day has no slices
        size_t bytes = 0;
        size_t slicesBytes = 0;  // of `bytes`, what `slices` held when last counted
        std::vector<size_t> partBytes;  // of `bytes`, each of `parts`' as counted
        int64_t revision = 0;
        int64_t changesRevision = 0;  // of its changes tree: a fold keeps the one it had
        int64_t lastUse = 0;
    };
    struct CachedPeriod {
        std::vector<int64_t> revisions;
        std::shared_ptr<const Snapshot> snapshot;
        int64_t lastUse = 0;
        // Periods that hold today: their next snapshot comes at a tick.
        std::optional<MergedChanges> changes;
        std::optional<PlacesGridModel::Walks> walks;  // the grid's walks over the days' trees
    };

    // `changes` is what the period kept of its last snapshot's merge, and is given this one's;
    // `walks` the same of its grid's walks.
    std::shared_ptr<const Snapshot> makeSnapshot(const RangeNavigation& range, const std::vector<std::string>& keys,
                                                 const std::map<std::string, const CachedDay*>& days, Instant now,
                                                 std::optional<MergedChanges>& changes,
                                                 std::optional<PlacesGridModel::Walks>& walks);
    std::optional<PlacesRangeLoaded> retainedGrid(const std::vector<std::string>& keys,
                                                  const std::map<std::string, Slices>& records,
                                                  const PlacesGridModel::DayRecords& places,
                                                  const std::vector<DaySummary>& summaries, Instant now) const;
    // Whether a cached day still holds for its stamp now, or, for today, may be folded
    // forward: its change rows are what it was built from.
    enum class Fit { holds, folds, stale };
    // Whether a record's roots count as they did, each root asked once per load (`available`).
    bool rootsHold(const std::set<std::string>& roots, const std::set<std::string>& unavailable,
                   std::map<std::string, bool>& available) const;
    Fit fit(const CachedDay& day, const DayStamp& stamp, bool today, int64_t tick,
            std::map<std::string, bool>& available) const;
    // Keeps what the current load (`use_`) needs: its days and its period stay.
    void trimCache(const std::string& currentPeriod);
    // Of the `stale` days, the settled finished ones whose stored results hold for their
    // stamps now, decoded, with their other rows (what the window shows besides) put in
    // `input`; a record that does not decode is logged and left out.
    std::map<std::string, DayResultStore::Stored> storedResults(const std::set<std::string>& stale,
                                                                const std::map<std::string, DayStamp>& stamps,
                                                                Instant now, std::map<std::string, bool>& available,
                                                                const std::function<bool()>& isCancelled,
                                                                ActivityPeriodInput& input) const;

    // Today's stored derivation, when it holds for today's change rows and roots now; a
    // record that does not, or does not decode, is logged and gives none. Where the record
    // names today's change rows, `meanwhile` runs while it decodes (on a helper, if one comes).
    std::optional<DayResultStore::Today> storedToday(const std::string& today, const DayStamp& stamp,
                                                     std::map<std::string, bool>& available,
                                                     const std::function<void()>& meanwhile) const;
    // Stores the derivation of today a build just gave, unless it is what was stored last or
    // the last store is too recent: then it is left to storeToday.
    void keepToday(const std::string& today, const DayStamp& stamp, const DayResult& result,
                   const std::set<std::string>& roots, const std::set<std::string>& unavailable);
    void writeToday(const std::string& key, const std::set<std::string>& unavailable,
                    const std::function<std::string()>& encode);

    std::shared_ptr<Database> database_;
    RootAvailability roots_;
    Calendar calendar_;
    DayPlacesBuilder::Services services_;
    size_t cacheBytes_;
    StoredDays storedDays_;
    std::optional<asio::any_io_executor> helpers_;
    // Today is cut often: the attributions of its files are kept between loads.
    TodaySlices todaySlices_;

    mutable std::mutex mutex_;
    std::map<std::string, CachedDay> days_;
    size_t bytes_ = 0;
    std::map<std::string, CachedPeriod> periods_;
    int64_t revision_ = 0;
    int64_t use_ = 0;
    std::vector<std::string> lastRebuiltDays_;
    std::vector<std::string> lastFoldedDays_;
    std::vector<std::string> lastStoredDays_;
    // Today's derivation as stored last (its key and the roots that did not count), when, and
    // whether a newer one waits for storeToday.
    // Today's events as its latest build read them.
    std::optional<ActivityPeriodInput::KeptEvents> todayEvents_;
    size_t todayEventsBytes_ = 0;  // of bytes_, what todayEvents_ held when last counted
    std::optional<std::pair<std::string, std::set<std::string>>> todayStored_;
    std::optional<BootClock::time_point> todayStoredAt_;
    bool todayPending_ = false;
};

}  // namespace morrowlake
