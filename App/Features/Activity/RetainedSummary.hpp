#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Core/Foundation/Locale.hpp"
#include "Core/Presentation/PlacesGlance.hpp"

namespace morrowlake {

// The body of the "Older daily summaries" section: days of the period that keep only their
// stored daily summaries, with the time at the computer on them and one line per retained place.
struct RetainedSummary {
    static constexpr std::string_view explanation =
        "These days retain summary totals but no precise intervals. They are separate from the timeline and "
        "tracker totals above.";

    struct Line {
        std::string label;  // a place's name: outside text, never markup
        std::string value;

        bool operator==(const Line&) const = default;
    };

    std::string atYourComputer;  // "At your computer: 3 h 20 m"
    std::vector<Line> lines;     // every row of every group, in order; groups have no title line

    bool operator==(const RetainedSummary&) const = default;
};

// A change row counts changes in the locale's grouping, any other row its seconds.
RetainedSummary retainedSummary(const PlacesRangeLoaded& legacy, const Locale& locale = Locale::current());

}  // namespace morrowlake
