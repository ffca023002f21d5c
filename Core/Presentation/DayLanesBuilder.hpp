#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Core/Calendar/Calendar.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Events/WiFiHistory.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Core/Foundation/Locale.hpp"
#include "Core/Places/DayPlaces.hpp"
#include "Core/Presentation/DayLanes.hpp"

namespace morrowlake {

// One prompt given to a coding agent.
struct PromptMark {
    int64_t ts = 0;
    std::string source;  // "claude", "codex" or another source name
    std::string cwd;     // empty when the event names none

    friend bool operator==(const PromptMark&, const PromptMark&) = default;
};

// One day's places record, prompt marks and Wi-Fi history into the lanes the day view draws.
// Pure: the caller passes the current instant.
struct DayLanesBuilder {
    // (start, end) of the day's active spans, in presence order.
    using ActiveSpans = std::vector<std::pair<int64_t, int64_t>>;

    static constexpr int64_t slotSeconds = 900;

    DayLanesBuilder() = delete;

    // None only when the record's date gives no day range.
    static std::optional<DayLanes> build(const DayPlaces& places, Instant now, const std::vector<PromptMark>& prompts,
                                         const WiFiHistory& wifi, const std::vector<std::string>& roots, bool fromRawRows,
                                         const Calendar& calendar = Calendar::current(),
                                         const Locale& locale = Locale::current());

    // Spans with length, clipped to the day, sorted stably by start; idle stretches without
    // a reason are trimmed from both ends.
    static std::vector<DayLanes::PresenceBlock> presence(const std::vector<DayPlaces::Span>& spans,
                                                         LocalDay::Range dayRange);
    // One block per run of marked slots. With `dayEnd`, a run is cut there and slots past it
    // (a damaged record) give nothing.
    static std::vector<DayLanes::Block> blocks(std::string_view marks, int64_t dayStart, const ActiveSpans& activeSpans,
                                               std::optional<int64_t> dayEnd = std::nullopt);
    // The tree's raw name, "|", the row kind's stored name ("node_other"), "|", then the path
    // joined with U+001F or the label: the one row id of lanes, heat rows and grid rows.
    static std::string rowID(PlaceTreeKind kind, const DayPlaces::Place& place);
    // Each prompt goes to the agent lane of its tool whose block covers it, else to the one
    // whose second path part is its folder, else nowhere.
    static std::vector<DayLanes::Lane> attachPrompts(const std::vector<PromptMark>& prompts,
                                                     std::vector<DayLanes::Lane> lanes);
    static std::optional<int> firstMarkedSlot(const DayPlaces::Tree& tree);
    static std::optional<int> lastMarkedSlot(const DayPlaces::Tree& tree);
    static std::optional<int64_t> earliest(const std::vector<DayLanes::PresenceBlock>& presence,
                                           const std::vector<DayLanes::Lane>& lanes, const DayPlaces::Tree& tree,
                                           int64_t dayStart);
    // As `earliest` from the other end, never past `cap`.
    static std::optional<int64_t> latest(const std::vector<DayLanes::PresenceBlock>& presence,
                                         const std::vector<DayLanes::Lane>& lanes, const DayPlaces::Tree& tree,
                                         int64_t dayStart, int64_t cap);
    // A row per place with changes; a cell per hour holding the hour's largest slot mark.
    static std::vector<DayLanes::HeatRow> heatRows(const DayPlaces::Tree& tree, int64_t dayStart,
                                                   const std::vector<int>& hours, const ActiveSpans& activeSpans,
                                                   const std::vector<std::string>& roots,
                                                   const Locale& locale = Locale::current());
    // A lane per network and state, named networks first, then by observed time.
    static std::vector<DayLanes::Lane> wifiLanes(const WiFiHistory& wifi, LocalDay::Range dayRange,
                                                 const ActiveSpans& activeSpans);
    // "wifi|", the state's raw name, "|", then the network name or nothing.
    static std::string laneID(const WiFiPayload& network);
};

}  // namespace morrowlake
