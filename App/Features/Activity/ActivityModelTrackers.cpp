// The activity model's trackers: trackers.json, the tracker draft and the focus request.
#include "App/Features/Activity/ActivityModel.hpp"

#include <algorithm>
#include <exception>

#include "Core/Activity/ActivityHistoryStore.hpp"
#include "Core/Activity/DerivedDays.hpp"
#include "Core/Foundation/MorrowlakeError.hpp"
#include "Core/Foundation/UnicodeTrim.hpp"
#include "Core/Trackers/ActivityTrackerFile.hpp"

namespace morrowlake {

void ActivityModel::loadSaved(const AppPaths& paths) {
    if (preferencesURL_) return;
    const std::filesystem::path file = ActivityTrackerFile::url(paths.container());
    ActivityTrackerFile::LoadResult result = ActivityTrackerFile::load(file, services_.clock->now());
    switch (result.status) {
        case ActivityTrackerFile::LoadResult::Status::loaded:
            trackers = std::move(result.trackers);
            preferencesURL_ = file;
            break;
        case ActivityTrackerFile::LoadResult::Status::missing: preferencesURL_ = file; break;
        case ActivityTrackerFile::LoadResult::Status::damaged:
            if (result.keptAt) {
                // A fresh file may be written where the damaged one was.
                preferencesURL_ = file;
                saveError = "Trackers could not be opened (" + result.reason + "). The file was kept as " +
                            result.keptAt->filename().string() + ".";
            } else {
                saveError = "Trackers could not be opened (" + result.reason +
                            "). New trackers are not saved until trackers.json can be read.";
            }
            break;
    }
}

void ActivityModel::begin(const std::optional<ActivityTracker>& tracker) {
    editingTracker = tracker ? std::optional<std::string>(tracker->id) : std::nullopt;
    draftName = tracker ? tracker->name : std::string();
    draftEntries = tracker ? tracker->entries : std::vector<TrackerEntry>();
    discovery.setQuery("");
    isEditing = true;
    requestCatalog();
}

void ActivityModel::requestCatalog() {
    if (!isEditing || !sourceStores_) return;
    auto loader = [stores = *sourceStores_, clock = services_.clock,
                   derived = derivedDays_](const std::function<bool()>& isCancelled) {
        return ActivityHistoryStore(stores.database, stores.events, Calendar::current(), derived)
            .catalog(clock->now(), isCancelled);
    };
    discovery.refresh(std::move(loader));
}

void ActivityModel::toggle(const TrackerEntry& entry) {
    const std::string id = entry.id();
    std::vector<TrackerEntry> entries = draftEntries;
    const auto removed = std::remove_if(entries.begin(), entries.end(),
                                        [&id](const TrackerEntry& drafted) { return drafted.id() == id; });
    if (removed != entries.end()) {
        entries.erase(removed, entries.end());
        draftEntries = std::move(entries);
        return;
    }
    entries.push_back(entry);
    draftEntries = std::move(entries);
    // Only a truly empty name: spaces are the user's.
    if (draftName.get().empty()) draftName = entry.shownLabel();
}

bool ActivityModel::canSave() const {
    return !UnicodeTrim::trimmingWhitespaceAndNewlines(draftName.get()).empty() && !draftEntries.get().empty();
}

void ActivityModel::save() {
    if (!canSave()) return;
    const std::string id = editingTracker.get().value_or(ActivityTracker::makeID());
    const ActivityTracker tracker(id, UnicodeTrim::trimmingWhitespaceAndNewlines(draftName.get()), draftEntries.get());
    std::vector<ActivityTracker> list = trackers;
    auto same = std::find_if(list.begin(), list.end(), [&](const ActivityTracker& saved) { return saved.id == tracker.id; });
    if (same != list.end()) {
        *same = tracker;
    } else {
        list.push_back(tracker);
    }
    if (!persist(list)) return;
    cancelEditing();
    focusedTracker = tracker.id;
    focusRevision = focusRevision + 1;
}

void ActivityModel::deleteTracker(const std::string& id) {
    std::vector<ActivityTracker> list = trackers;
    std::erase_if(list, [&id](const ActivityTracker& saved) { return saved.id == id; });
    if (!persist(list)) return;
    if (editingTracker.get() == id) cancelEditing();
    if (focusedTracker.get() == id) {
        focusedTracker = std::nullopt;
        focusRevision = focusRevision + 1;
    }
}

void ActivityModel::cancelEditing() {
    isEditing = false;
    editingTracker = std::nullopt;
    draftName.reset();
    draftEntries.reset();
    discovery.setQuery("");
    discovery.cancel();
}

bool ActivityModel::persist(const std::vector<ActivityTracker>& list) {
    if (!preferencesURL_) {
        // A message about the file already says more.
        if (!saveError.get()) saveError = std::string(savedTooEarlyMessage);
        return false;
    }
    try {
        ActivityTrackerFile::save(list, *preferencesURL_);
    } catch (...) {
        log_.failure("The trackers could not be saved", std::current_exception());
        saveError = std::string(saveFailedPrefix) + describe(std::current_exception());
        return false;
    }
    trackers = list;
    trackerRevision = trackerRevision + 1;
    saveError = std::nullopt;
    return true;
}

}  // namespace morrowlake
