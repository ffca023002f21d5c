#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Core/Calendar/Calendar.hpp"
#include "Core/Foundation/Clock.hpp"

namespace morrowlake {

// Local days keyed "%04d-%02d-%02d" and ISO weeks keyed "%04d-W%02d". A day is
// [local midnight, next local midnight): 23 or 25 hours across a clock change,
// and it starts at the first instant after midnight where midnight is skipped.
struct LocalDay {
    // Whole seconds since 1970, end exclusive.
    struct Range {
        int64_t start = 0;
        int64_t end = 0;
        bool operator==(const Range&) const = default;
    };

    static std::string dayKey(Instant instant, const Calendar& calendar);
    // Split at "-" with empty pieces dropped into three base-10 integers; lenient,
    // so "2024-02-30" is 1 March.
    static std::optional<Instant> date(std::string_view dayKey, const Calendar& calendar);
    static Range range(Instant instant, const Calendar& calendar);
    static std::optional<Range> range(std::string_view dayKey, const Calendar& calendar);
    // The stores' parse: only a key that reproduces itself (a real date written as dayKey
    // writes it) has a range; "2024-02-30" and "2024-2-3" have none.
    static std::optional<Range> strictRange(std::string_view dayKey, const Calendar& calendar);
    // [start of the first day, end of the last day); none when either key has no strict range
    // or the span is empty.
    static std::optional<Range> strictRange(std::string_view firstDayKey, std::string_view lastDayKey,
                                            const Calendar& calendar);
    static std::optional<std::string> dayKey(int byAdding, std::string_view dayKey, const Calendar& calendar);
    // Signed count of calendar days from the first key's day to the second's.
    static std::optional<int> dayCount(std::string_view from, std::string_view to, const Calendar& calendar);
    static std::string weekKey(Instant instant, const Calendar& calendar = Calendar::current());
    static std::optional<std::string> weekKey(std::string_view dayKey, const Calendar& calendar = Calendar::current());

    // Day keys of many moments in a row: moments of the day last asked share one calendar
    // lookup. Holds the calendar by reference.
    class KeyCache {
    public:
        explicit KeyCache(const Calendar& calendar) : calendar_(calendar) {}
        const std::string& key(int64_t seconds);

    private:
        const Calendar& calendar_;
        int64_t start_ = 1;
        int64_t end_ = 0;
        std::string key_;
    };
};

}  // namespace morrowlake
