#pragma once

#include <QObject>
#include <QPointer>

#include <asio/any_io_executor.hpp>

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Capture/FeatureStores.hpp"
#include "App/Features/Activity/ActivityPageRules.hpp"
#include "App/Features/Activity/CancelFlag.hpp"
#include "App/Features/Activity/TrackerDiscoveryModel.hpp"
#include "App/Shell/KeyedTask.hpp"
#include "App/Shell/MainTask.hpp"
#include "App/Shell/Observed.hpp"

#include "App/Features/Activity/ActivityPageLoader.hpp"
#include "Core/Activity/DerivedDays.hpp"
#include "Core/Presentation/ActivityPeriodStore.hpp"
#include "Core/Calendar/HistoryRange.hpp"
#include "Core/Concurrency/TaskHandle.hpp"
#include "Core/Foundation/AppPaths.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Core/Foundation/Log.hpp"
#include "Core/Presentation/ActivityTimelinePresentation.hpp"
#include "Core/Presentation/DayLanesLoader.hpp"
#include "Core/Presentation/PlacesGlance.hpp"
#include "Core/Calendar/RangeNavigation.hpp"
#include "Core/Trackers/ActivityTimeline.hpp"
#include "Core/Trackers/ActivityTracker.hpp"
#include "Core/Trackers/TimelineScale.hpp"
#include "Core/Activity/TrackerEntry.hpp"

namespace morrowlake {

class Database;

// The Activity section's model, one per process, owned by the application model: the loaded
// period (its timeline and presentation, statistics, one-day lanes and retained grid), the
// user's trackers from trackers.json, the tracker editor's draft and the focus request.
//
// It takes the page's requests (the period, the chart width, whether the page is on screen) and
// the application's upkeep, waits for start-up itself, and runs its loads and renders through
// keyed tasks: a newer key cancels the older job and drops what it brings back. Main thread
// only; the jobs run on the pools with copies of their inputs. The views observe `changed`.
class ActivityModel : public QObject {
    Q_OBJECT
public:
    enum class Field {
        trackers, timeline, presentation, trackerRevision, range, isLoading, legacy, dayDetail, statistics,
        focusedTracker, focusRevision, error, saveError, editingTracker, draftName, draftEntries, isEditing, width,
        upkeep,
    };

    // What the application adds to the load key: start-up has ended, the history was cleared or
    // redacted, the refresh tick, the current day.
    struct Upkeep {
        bool ready = false;
        int historyRevision = 0;
        int refreshTick = 0;
        std::string dayKey;
        friend bool operator==(const Upkeep&, const Upkeep&) = default;
    };

    using Snapshot = ActivityPageLoader::Snapshot;
    using Records = std::map<std::string, ActivityPeriodStore::Slices>;
    // What a render is made from, taken on the main thread.
    struct RenderInput {
        int64_t revision = 0;
        Records records;
        RangeNavigation range;
        std::vector<ActivityTracker> trackers;
        double width = 0;
        std::optional<PlacesGlance> statistics;
    };
    using Presentation = std::shared_ptr<const ActivityTimelinePresentation>;
    // The jobs off the main thread, blocking; tests put latched ones here.
    using PageLoad = std::function<Snapshot(const FeatureStores&, const HistoryRange&,
                                            const std::shared_ptr<ActivityPeriodStore>&,
                                            const std::function<bool()>& isCancelled)>;
    using Render = std::function<Presentation(const RenderInput&, const std::function<bool()>& isCancelled)>;
    using PeriodStoreMaker = std::function<std::shared_ptr<ActivityPeriodStore>(std::shared_ptr<Database>)>;

    struct Services {
        std::shared_ptr<Clock> clock = SystemClock::shared();
        // Period loads and the lane catalogue (database reads); empty: the process's blocking pool.
        std::function<asio::any_io_executor()> loads;
        // Timeline builds and lane searches; empty: the process's worker pool.
        std::function<asio::any_io_executor()> renders;
        // Empty: the live ones (the page loader, the timeline and presentation build, a period
        // store over the database with the live root rule).
        PageLoad loadPage;
        Render render;
        PeriodStoreMaker makePeriodStore;
        // Start-up, awaited before every load; empty: nothing to wait for.
        std::function<MainTask<void>()> started;
        // The open database's stores, asked for once start-up has ended; none: nothing loads.
        std::function<std::optional<FeatureStores>()> stores;
        // The data folder whose trackers.json the page shows; none: trackers are not read.
        std::optional<AppPaths> paths;
    };

private:
    // Before the fields, which are made from it.
    Services services_;

public:
    static constexpr std::size_t renderCacheSize = 8;
    static constexpr double initialWidth = 720;
    // A render asked for by a new width or tracker list waits this long, so resizing renders
    // once it pauses.
    static constexpr std::chrono::milliseconds renderPause{120};
    static constexpr const char* loadFailedPrefix = "Activity could not be loaded. ";
    static constexpr const char* savedTooEarlyMessage = "Trackers cannot be saved yet. Try again in a moment.";
    static constexpr const char* saveFailedPrefix = "Trackers could not be saved. ";

    explicit ActivityModel(Services services);
    ~ActivityModel() override;

    // The timeline and its presentation at the clock's current time; none when cancelled between.
    static Render liveRender(std::shared_ptr<Clock> clock);

    // Observed, in this order; an equal value notifies nobody, a new shared timeline,
    // presentation or retained grid always does.
    // A new list renders after `renderPause`.
    Observed<std::vector<ActivityTracker>> trackers{[this] {
        Q_EMIT changed(Field::trackers);
        startRender(renderPause);
    }};
    // The presentation's own timeline (its groups point into it).
    Observed<std::shared_ptr<const ActivityTimeline>> timeline{[this] { Q_EMIT changed(Field::timeline); }};
    Observed<Presentation> presentation{[this] { Q_EMIT changed(Field::presentation); }};
    Observed<int> trackerRevision{[this] { Q_EMIT changed(Field::trackerRevision); }, 0};
    // Today until a load applies its range.
    Observed<RangeNavigation> range;
    Observed<bool> isLoading{[this] { Q_EMIT changed(Field::isLoading); }, false};
    // Shared with the snapshot it came from.
    Observed<std::shared_ptr<const PlacesRangeLoaded>> legacy{[this] { Q_EMIT changed(Field::legacy); }};
    Observed<std::optional<DayLanesLoaded>> dayDetail{[this] { Q_EMIT changed(Field::dayDetail); }};
    Observed<std::optional<PlacesGlance>> statistics{[this] { Q_EMIT changed(Field::statistics); }};
    // A tracker id as upper-case UUID text, compared exactly with lane ids.
    Observed<std::optional<std::string>> focusedTracker{[this] { Q_EMIT changed(Field::focusedTracker); }};
    Observed<int> focusRevision{[this] { Q_EMIT changed(Field::focusRevision); }, 0};
    Observed<std::optional<std::string>> error{[this] { Q_EMIT changed(Field::error); }};
    Observed<std::optional<std::string>> saveError{[this] { Q_EMIT changed(Field::saveError); }};
    Observed<std::optional<std::string>> editingTracker{[this] { Q_EMIT changed(Field::editingTracker); }};
    Observed<std::string> draftName{[this] { Q_EMIT changed(Field::draftName); }};
    Observed<std::vector<TrackerEntry>> draftEntries{[this] { Q_EMIT changed(Field::draftEntries); }};
    Observed<bool> isEditing{[this] { Q_EMIT changed(Field::isEditing); }, false};
    // Points, as the page last asked for.
    Observed<double> width{[this] { Q_EMIT changed(Field::width); }, initialWidth};
    // Set by the application model.
    Observed<Upkeep> upkeep{[this] { upkeepChanged(); }};

    // The tracker editor's catalogue and search; made with the model, never replaced.
    TrackerDiscoveryModel discovery;

    // The page's requests.
    // The period to show; loads it once the page is on screen and start-up has ended.
    void showPeriod(const HistoryRange& period);
    // The chart column's width in points; a new one renders after `renderPause`.
    void setWidth(double points);
    // Loads and renders run only while the page is on screen; going off cancels them, coming back
    // starts them again from the current keys.
    void setOnScreen(bool onScreen);
    // Loads the period again whatever its key (the failure placeholder's button).
    void retry();
    // Forgets everything loaded and every store; trackers, the draft and `error` stay.
    void invalidate();
    // Makes every running load and render stale and clears `isLoading`.
    void cancelLoading();
    // On a load thread, stores what the period store derived of today and has not stored yet,
    // so the next start folds today from it: the application calls it as it quits.
    MainTask<void> storeToday();
    const Clock& clock() const { return *services_.clock; }

    // Trackers and the tracker draft.
    // Reads trackers.json of the data folder, once per process unless reading failed.
    void loadSaved(const AppPaths& paths);
    // Opens the editor on the tracker (none: a new one).
    void begin(const std::optional<ActivityTracker>& tracker = std::nullopt);
    // Removes every draft entry of the entry's identity, else appends it (naming an unnamed draft).
    void toggle(const TrackerEntry& entry);
    // Writes the draft into the list; on success closes the editor and focuses the tracker.
    void save();
    // Removes the tracker and writes the list; `delete` in the editor's words.
    void deleteTracker(const std::string& id);
    // Closes the editor and drops the draft.
    void cancelEditing();
    // Asks the discovery model for the whole-history catalogue while the editor is open and
    // stores are known.
    void requestCatalog();
    // The editor's search field: the discovery model's query.
    const std::string& search() const { return discovery.query(); }
    void setSearch(const std::string& text) { discovery.setQuery(text); }
    bool canSave() const;

    // What the last load adopted; none before it and after `invalidate`.
    const std::optional<FeatureStores>& sourceStores() const { return sourceStores_; }
    // The load task's generation, raised by every load, `invalidate` and `cancelLoading`.
    int64_t generation() const { return static_cast<int64_t>(loadTask_.generation()); }

Q_SIGNALS:
    void changed(morrowlake::ActivityModel::Field field);

private:
    // A render cache entry: the data revision, range and trackers it was made with, and the
    // presentation, which holds its timeline.
    struct CachedRender {
        int64_t revision = 0;
        RangeNavigation range;
        std::vector<ActivityTracker> trackers;
        Presentation presentation;
    };

    using LoadKey = ActivityPageRules::Request;
    // A render is keyed by the snapshot it draws, its scale and the trackers.
    struct RenderKey {
        int64_t snapshot = 0;
        TimelineScale scale;
        std::vector<ActivityTracker> trackers;
        friend bool operator==(const RenderKey&, const RenderKey&) = default;
    };

    void startLoad();
    // The one start of a render: at once after a load, after `renderPause` for a new width or trackers.
    void startRender(std::chrono::milliseconds pause);
    void upkeepChanged();
    static MainTask<void> runLoad(QPointer<ActivityModel> self, HistoryRange selection, KeyedTask<LoadKey>::Run run);
    static MainTask<void> runRender(QPointer<ActivityModel> self, KeyedTask<RenderKey>::Run run);
    // Forgets the database's period store, caches and outputs, leaving the tasks alone.
    void forgetDatabase();
    // The load is over; `isLoading` clears unless its render still runs.
    void endLoad();
    void show(const Presentation& shown);
    void applySnapshot(const Snapshot& snapshot, const HistoryRange& selection);
    void logApplied(const Snapshot& snapshot) const;
    // Writes the whole list; false (with `saveError`) when it was not written.
    bool persist(const std::vector<ActivityTracker>& list);

    const Logger log_{"activity"};

    Records records_;
    std::optional<std::filesystem::path> preferencesURL_;
    std::optional<HistoryRange> period_;
    bool onScreen_ = false;
    // A load runs; the render of the snapshot it applied runs. `isLoading` lasts through both.
    bool loadRunning_ = false;
    bool loadRendering_ = false;
    // Snapshots applied so far: each one renders.
    int64_t snapshots_ = 0;
    std::optional<HistoryRange> loadedSelection_;
    std::optional<FeatureStores> sourceStores_;
    std::shared_ptr<ActivityPeriodStore> periodStore_;
    // The catalogue's finished days, derived once for this database.
    std::shared_ptr<DerivedDays> derivedDays_;
    std::shared_ptr<Database> sourceDatabase_;
    int64_t dataRevision_ = 0;
    std::deque<CachedRender> rendered_;  // oldest first
    KeyedTask<LoadKey> loadTask_;
    KeyedTask<RenderKey> renderTask_;
};

}  // namespace morrowlake
