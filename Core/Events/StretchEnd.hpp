#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Core/Events/Event.hpp"

namespace morrowlake {

// What the readers of open-ended context stretches share: where a row ends and
// the order they are answered in.
struct StretchEnd {
    // `last_ts` when present and later than `ts`, else `ts`.
    static int64_t of(const Event& event) {
        return event.lastTs && *event.lastTs > event.ts ? *event.lastTs : event.ts;
    }

    // By start ascending, equal starts by id ascending.
    template <class Interval>
    static void sortByStart(std::vector<Interval>& intervals) {
        std::stable_sort(intervals.begin(), intervals.end(), [](const Interval& a, const Interval& b) {
            if (a.start != b.start) return a.start < b.start;
            return a.id < b.id;
        });
    }
};

}  // namespace morrowlake
