#pragma once

#include <optional>
#include <string>
#include <utility>

#include "Core/Calendar/Calendar.hpp"
#include "Core/Calendar/HistoryPaging.hpp"
#include "Core/Calendar/HistoryRangePreset.hpp"
#include "Core/Calendar/RangeNavigation.hpp"
#include "Core/Foundation/Clock.hpp"

namespace morrowlake {

// A period of the history: a preset, or custom day keys `from` and `to`.
struct HistoryRange {
    HistoryRangePreset preset = HistoryRangePreset::today;
    std::string from;  // read for `custom` only; empty for the named presets
    std::string to;
    std::optional<HistoryPaging> paging;

    HistoryRange() = default;
    explicit HistoryRange(HistoryRangePreset preset, std::string from = {}, std::string to = {},
                          std::optional<HistoryPaging> paging = std::nullopt)
        : preset(preset), from(std::move(from)), to(std::move(to)), paging(std::move(paging)) {}

    // None for `all`; a custom range pages by its own paging, else by its length in days.
    std::optional<HistoryPaging> pageSize(Instant now, const Calendar& calendar) const;
    // The custom period one page back (-1) or forward (+1), carrying its page size
    // as paging. None for other steps, without a page size, and forward from a
    // period that already reaches today.
    std::optional<HistoryRange> page(int step, Instant now, const Calendar& calendar) const;
    // The displayed days, always with explicit first and last keys (normalised
    // "%04d-%02d-%02d"); a key that does not parse counts as today.
    RangeNavigation resolve(Instant now, const std::optional<std::string>& earliest, const Calendar& calendar) const;

    bool operator==(const HistoryRange&) const = default;
};

}  // namespace morrowlake
