#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Calendar/DayAxis.hpp"
#include "Core/Changes/ChangeFlags.hpp"
#include "Core/Foundation/HashCombine.hpp"
#include "Core/Places/DayPlaces.hpp"
#include "Core/Places/PlaceAppearance.hpp"
#include "Core/Presentation/DayLaneWording.hpp"

namespace morrowlake {

// One day as the day view draws it: the visible hours, the presence strip, a lane of time
// blocks per application, website, agent and Wi-Fi network, an hourly row per changed place
// and the day's totals. Every instant is whole seconds since 1970, in absolute time.
struct DayLanes {
    // " · ": between a label and its suffix.
    static constexpr const char* suffixSeparator = " \u00B7 ";

    struct PresenceBlock {
        int64_t start = 0;
        int64_t end = 0;
        PresenceState state;
        std::optional<std::string> reason;

        friend bool operator==(const PresenceBlock&, const PresenceBlock&) = default;
    };

    struct Block {
        int index = 0;  // position within its lane
        int64_t start = 0;
        int64_t end = 0;  // exclusive
        int level = 0;    // the run's largest slot mark; 3 for Wi-Fi
        bool isAway = false;  // overlaps no active span
        std::optional<int64_t> samples;  // Wi-Fi observations

        int64_t seconds() const { return end > start ? end - start : 0; }

        friend bool operator==(const Block&, const Block&) = default;
    };

    struct Header {
        std::string label;  // possibly ending in " · " and the suffix
        std::optional<std::string> suffix;
        PlaceKind placeKind;
        std::vector<std::string> path;  // empty for Wi-Fi lanes
        DayPlaces::Place::Kind rowKind = DayPlaces::Place::Kind::place;
        int64_t here = 0;  // seconds, or changes for heat rows
        int64_t away = 0;
        int64_t agent = 0;
        int64_t folded = 0;
        double share = 0;  // of the whole tree
        std::optional<std::string> absolutePath;  // heat rows only
        std::vector<DayPlaces::Place::Member> members;
        ChangeFlags flags;

        Header() = default;
        // The suffix is kept only when the label ends with " · " and it.
        Header(std::string label, std::optional<std::string> suffix, PlaceKind placeKind, std::vector<std::string> path,
               DayPlaces::Place::Kind rowKind, int64_t here, int64_t away, int64_t agent, int64_t folded, double share,
               std::optional<std::string> absolutePath, std::vector<DayPlaces::Place::Member> members, ChangeFlags flags);

        int64_t total() const { return here + away; }
        // The label without " · " and the suffix, unless nothing would be left.
        std::string name() const;
        std::string_view symbol() const { return placeKind.symbol(); }
        std::string_view kindLabel() const { return placeKind.label(); }
        bool isExpandable() const { return placeKind == PlaceKind::cluster && !members.empty(); }
        bool isFlood() const { return flags.isFlood(); }
        bool isNamed() const { return DayPlaces::Place::isNamed(rowKind) && placeKind.isNamed(); }
        // A flood or bulk row shows its suffix as a burst note instead of in its title.
        std::optional<std::string> titleSuffix() const { return isFlood() ? std::nullopt : suffix; }
        std::optional<std::string> burstSuffix() const { return isFlood() ? suffix : std::nullopt; }
        // Long folder and file labels are shortened in the middle.
        bool truncatesMiddle() const;

        friend bool operator==(const Header&, const Header&) = default;
    };

    struct Lane {
        std::string id;
        DayRowGroup group;
        Header header;
        std::vector<Block> blocks;
        std::vector<int64_t> prompts;  // agent lanes only; ascending, duplicates kept
        bool isOutlined = false;       // agent lanes

        int64_t seconds() const;

        friend bool operator==(const Lane&, const Lane&) = default;
    };

    struct HeatCell {
        int hour = 0;   // hours after dayStart
        int level = 0;  // 0: no change in the hour
        bool isAway = false;

        friend bool operator==(const HeatCell&, const HeatCell&) = default;
    };

    struct HeatRow {
        std::string id;
        Header header;
        std::vector<HeatCell> cells;  // one per hour of the axis

        // No cell above level 0.
        bool isCountOnly() const;

        friend bool operator==(const HeatRow&, const HeatRow&) = default;
    };

    // A row, or one block of it.
    struct Selection {
        std::string rowID;
        std::optional<int> index;

        friend bool operator==(const Selection&, const Selection&) = default;
    };

    std::string dayKey;
    DayAxis axis;
    std::vector<PresenceBlock> presence;
    std::vector<Lane> websites;
    std::vector<Lane> attention;
    std::vector<Lane> agents;
    std::vector<Lane> wifi;
    std::vector<HeatRow> changes;
    DayPlaces::Totals totals;
    int64_t unlockedSeconds = 0;  // active or idle presence
    std::optional<int64_t> firstActivity;
    std::optional<int64_t> lastActivity;
    bool fromRawRows = false;

    DayLanes() = default;
    DayLanes(std::string dayKey, DayAxis axis, std::vector<PresenceBlock> presence, std::vector<Lane> attention,
             std::vector<Lane> websites, std::vector<Lane> agents, std::vector<Lane> wifi, std::vector<HeatRow> changes,
             DayPlaces::Totals totals, int64_t unlockedSeconds, std::optional<int64_t> firstActivity,
             std::optional<int64_t> lastActivity, bool fromRawRows);

    // Applications, websites, agents, then Wi-Fi.
    std::vector<Lane> lanes() const;
    // The lanes' ids in that order, then the heat rows'.
    std::vector<std::string> rowIDs() const;
    const Lane* lane(std::string_view id) const;
    const HeatRow* heatRow(std::string_view id) const;
    // A lane's header before a heat row's.
    std::optional<Header> header(std::string_view id) const;
    // No place lane, no heat row and no active presence; Wi-Fi alone does not count.
    bool isEmpty() const;

    // The row's path under the home folder's "~", or its components joined ("/" for changes,
    // " · " otherwise); none when that only repeats the name.
    static std::optional<std::string> pathText(const Header& header, std::optional<PlaceTreeKind> group);
    // "42 %", and "< 1 %" for anything that rounds to 0 (negative and NaN included).
    static std::string percent(double share);
    // The sentence under a row that says when it happened.
    static std::string presenceLine(const Header& header, DayRowGroup group, std::optional<bool> isAway);
    // "~" for the home folder itself and "~/…" below it; the home is read without trailing
    // slashes, and a home of "/" abbreviates nothing.
    static std::string abbreviatingHome(std::string_view path);

    friend bool operator==(const DayLanes&, const DayLanes&) = default;
};

}  // namespace morrowlake

template <>
struct std::hash<morrowlake::DayLanes::Selection> {
    std::size_t operator()(const morrowlake::DayLanes::Selection& selection) const noexcept {
        const std::size_t index = selection.index ? std::hash<int>{}(*selection.index) + 1 : 0;
        return morrowlake::hashCombine(std::hash<std::string>{}(selection.rowID), index);
    }
};
