#include "Core/Events/HistoryRemovalRange.hpp"

namespace morrowlake {

std::optional<HistoryRemovalRange> HistoryRemovalRange::fromRawValue(std::string_view raw) {
    for (HistoryRemovalRange range : allCases())
        if (range.rawValue() == raw) return range;
    return std::nullopt;
}

std::string_view HistoryRemovalRange::rawValue() const {
    switch (value) {
        case fifteenMinutes: return "fifteenMinutes";
        case oneHour: return "oneHour";
        case oneDay: return "oneDay";
        case all: return "all";
    }
    return "all";
}

const std::array<HistoryRemovalRange, 4>& HistoryRemovalRange::allCases() {
    static constexpr std::array<HistoryRemovalRange, 4> cases{fifteenMinutes, oneHour, oneDay, all};
    return cases;
}

std::string_view HistoryRemovalRange::title() const {
    switch (value) {
        case fifteenMinutes: return "Last 15 minutes";
        case oneHour: return "Last hour";
        case oneDay: return "Last 24 hours";
        case all: return "All history";
    }
    return "All history";
}

int64_t HistoryRemovalRange::cutoff(Instant now) const {
    const int64_t seconds = unixSeconds(now);
    switch (value) {
        case fifteenMinutes: return seconds - 900;
        case oneHour: return seconds - 3600;
        case oneDay: return seconds - 86400;
        case all: return 0;
    }
    return 0;
}

}  // namespace morrowlake
