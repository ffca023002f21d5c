#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Core/Activity/ActivitySlice.hpp"
#include "Core/Agents/AgentWork.hpp"
#include "Core/Calendar/Calendar.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Changes/ChangeRow.hpp"
#include "Core/Days/DayStatsBuilder.hpp"
#include "Core/Events/Event.hpp"
#include "Core/Events/WiFiHistory.hpp"
#include "Core/Events/WindowPayloads.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Core/Places/ProjectBoundaries.hpp"
#include "Core/Places/ProjectUnitResolver.hpp"

namespace morrowlake {

// Cutting one local day's raw rows into activity slices, and measuring slices. Pure apart
// from the project-boundary reads of the resolver lent to it. Stored times are not trusted:
// every addition to one saturates.
struct ActivityInvestigation {
    static constexpr int64_t windowTailSeconds = 20;
    static constexpr int64_t openAgentSeconds = 1800;

    ActivityInvestigation() = delete;

    // Focus, agent, microphone and camera, awake, passive and VPN, then change slices, each
    // group in its rows' order. Empty for a key that names no day. `units` keeps its caches
    // for the caller's next day; `calendar` is the one the caller cuts its days with.
    static std::vector<ActivitySlice> slices(std::string_view dayKey, const std::vector<Event>& events,
                                             const std::vector<ChangeRow>& changes,
                                             const std::vector<AgentWork>& agents, Instant now,
                                             std::optional<int64_t> heartbeat, ProjectUnitResolver& units,
                                             const Calendar& calendar = Calendar::current());
    // What the focus slices of windows take of them besides their times: their texts,
    // normalised, by window source and payload text (none for a window that gives no slice).
    // A cut of today keeps them for the next one, which meets mostly the same windows: their
    // attributions rest on the disk as the resolver read it, so they are kept as long as the
    // rest of today's derivation that rests on it.
    class FocusTexts {
    public:
        // The texts of `window`'s slices, worked out on the first meeting.
        const std::optional<ActivitySlice>& of(const Event& window, WindowPayloads& payloads, ProjectUnitResolver& units);
        // The memo for the next cut: the texts this one met, the others dropped.
        FocusTexts handedOn() &&;
        // Heap bytes held, as DayResult::approximateBytes counts them.
        size_t approximateBytes() const;

    private:
        using Map = std::unordered_map<std::string, std::optional<ActivitySlice>>;
        Map met_;      // met by this cut
        Map earlier_;  // met by the cut before, not met yet
        std::string key_;
    };

    // The focus to VPN slices of `slices`, texts normalised: everything but the change slices.
    // Window payloads are decoded through `payloads` when given; the focus slices' texts are
    // taken from `focus` when given.
    static std::vector<ActivitySlice> activitySlices(std::string_view dayKey, const std::vector<Event>& events,
                                                     const std::vector<AgentWork>& agents, Instant now,
                                                     std::optional<int64_t> heartbeat, ProjectUnitResolver& units,
                                                     const Calendar& calendar = Calendar::current(),
                                                     WindowPayloads* payloads = nullptr, FocusTexts* focus = nullptr);
    // The change slices of `slices`, texts normalised, in the rows' order.
    static std::vector<ActivitySlice> changeSlices(const std::vector<ChangeRow>& changes, ProjectUnitResolver& units);
    // The folder, unit and project a change row's file is credited to, texts normalised.
    struct FileAttribution {
        std::string path;
        std::string unit;
        std::string project;
    };
    static FileAttribution fileAttribution(const ChangeRow& row, ProjectUnitResolver& units);
    // The change slice of one row of the file; none for a row that counts no change.
    static std::optional<ActivitySlice> changeSlice(const ChangeRow& row, const FileAttribution& file);
    // The text that tells the files of change rows apart: root, path and kind.
    static void changeKey(const ChangeRow& row, std::string& key);
    // The same with a fresh resolver over `boundaries`.
    static std::vector<ActivitySlice> slices(std::string_view dayKey, const std::vector<Event>& events,
                                             const std::vector<ChangeRow>& changes,
                                             const std::vector<AgentWork>& agents, Instant now,
                                             std::optional<int64_t> heartbeat, ProjectBoundaries boundaries,
                                             const Calendar& calendar = Calendar::current());

    // Seconds covered by the union of the source's slices; points count 0.
    static int64_t duration(const std::vector<ActivitySlice>& slices, ActivitySlice::Source source);

    // Awake, passive (screen on minus presence) and VPN slices, clipped to start no earlier
    // than `range.start` and end no later than `cap`.
    static std::vector<ActivitySlice> contextSlices(const std::vector<Event>& events, LocalDay::Range range,
                                                    int64_t cap, const std::vector<ActiveSpan>& presence);
    // The parts of [start, end) that no span covers, in order, each of positive length.
    static std::vector<std::pair<int64_t, int64_t>> subtract(const std::vector<ActiveSpan>& spans, int64_t start,
                                                             int64_t end);

    // What a day's complete slice list appends to `slices`: one presence slice per span.
    static std::vector<ActivitySlice> presenceSlices(const std::vector<ActiveSpan>& spans);
    // Then one Wi-Fi slice per connected, named interval, clipped to the day and to now
    // (zero-length slices kept).
    static std::vector<ActivitySlice> wifiSlices(const WiFiHistory& wifi, LocalDay::Range dayRange, int64_t now);

    // a + b, held at the 64-bit limits.
    static int64_t saturatingAdd(int64_t a, int64_t b);
    // The path without its last component: "/" for a top-level path.
    static std::string parentFolder(std::string_view path);
    // The last component of a path; "/" for "/".
    static std::string lastComponent(std::string_view path);
};

}  // namespace morrowlake
