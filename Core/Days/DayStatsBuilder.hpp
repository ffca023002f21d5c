#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Core/Calendar/Calendar.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Days/DayStats.hpp"
#include "Core/Events/ActiveSpan.hpp"
#include "Core/Events/DayFingerprint.hpp"
#include "Core/Foundation/Clock.hpp"

namespace morrowlake {

struct ChangeRow;
struct Event;
class WindowPayloads;

// The pure computations of a day's presence and statistics over its raw rows. Every figure
// of active time rests on `spans` (Core/Events/ActiveSpan.hpp).
namespace DayStatsBuilder {

inline constexpr int64_t defaultPollSeconds = 20;

// 24 entries: the minutes of each local hour, pieces cut at whole hours after the local
// midnight of each piece's day; seconds summed per hour first, then cut to minutes.
std::vector<int64_t> minutesByHour(const std::vector<ActiveSpan>& spans, const Calendar& calendar);

// What the statistics take of a day's change rows, summed once: a day whose change rows did
// not change is built again from these and its events alone.
struct ChangeTotals {
    using Folder = std::pair<std::string, std::string>;  // (watched root, folder below it)
    using FolderView = std::pair<std::string_view, std::string_view>;
    // Orders folders and views alike, so a row's folder is looked up without a copy.
    struct FolderOrder {
        using is_transparent = void;
        static FolderView view(const Folder& key) { return {key.first, key.second}; }
        static FolderView view(const FolderView& key) { return key; }
        template <class A, class B>
        bool operator()(const A& a, const B& b) const { return view(a) < view(b); }
    };

    bool any = false;  // the day has change rows
    DayFingerprint fingerprint;
    int64_t fileChanges = 0;
    std::map<Folder, int64_t, FolderOrder> folders;
    // The statistics' directory list as `folders` alone give it (`directories`), worked out
    // with them: a day's events seldom add folders, and a heavy day has thousands to label.
    // It follows from `folders`, so it is not compared.
    std::optional<std::vector<DayStats::DirectoryStat>> directories;

    friend bool operator==(const ChangeTotals& a, const ChangeTotals& b) {
        return a.any == b.any && a.fingerprint == b.fingerprint && a.fileChanges == b.fileChanges && a.folders == b.folders;
    }
};
ChangeTotals changeTotals(const std::vector<ChangeRow>& changes);
// The directory list the statistics give these folders: labelled, ranked, at most
// DayStats::maxListEntries.
std::vector<DayStats::DirectoryStat> directories(
    const std::map<ChangeTotals::Folder, int64_t, ChangeTotals::FolderOrder>& folders);

// `events` in the store's order (ts, then id); `changes` the day's change rows.
DayStats build(const std::vector<Event>& events, const std::vector<ChangeRow>& changes,
               const std::vector<ActiveSpan>& spans, int64_t pollSeconds, const Calendar& calendar);
// Window payloads are decoded through `payloads` when given; `eventsFingerprint`, when given,
// is what DayFingerprint::make gives `events` (as today's read forward works it out).
DayStats buildFromTotals(const std::vector<Event>& events, const ChangeTotals& changes,
                         const std::vector<ActiveSpan>& spans, int64_t pollSeconds, const Calendar& calendar,
                         WindowPayloads* payloads = nullptr, const DayFingerprint* eventsFingerprint = nullptr);
// DayStats::empty() for a key that is not a calendar day; otherwise the spans of the
// day at `now` (whole seconds) and the build above.
DayStats build(std::string_view dayKey, const std::vector<Event>& events, const std::vector<ChangeRow>& changes,
               Instant now, int64_t pollSeconds, const Calendar& calendar, std::optional<int64_t> heartbeat);

}  // namespace DayStatsBuilder

}  // namespace morrowlake
