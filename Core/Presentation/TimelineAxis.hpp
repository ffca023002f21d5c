#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Core/Calendar/Calendar.hpp"
#include "Core/Trackers/TimelineScale.hpp"

namespace morrowlake {

// The labelled marks of a timeline scale, one per bin, and which of them fit as ticks.
struct TimelineAxis {
    struct Mark {
        std::string label;
        bool isMajor = false;
        int64_t slot = 0;  // the position the strides divide: hour of day, bin, month count or year
        friend bool operator==(const Mark&, const Mark&) = default;
    };
    struct Tick {
        int64_t index = 0;  // into `marks`
        std::string label;
        bool isMajor = false;
        friend bool operator==(const Tick&, const Tick&) = default;
    };

    // A label's room: 6.2 points per character plus 8 points of padding.
    static constexpr double pointsPerCharacter = 6.2;
    static constexpr double labelPadding = 8;

    std::vector<Mark> marks;
    std::vector<int64_t> steps;  // candidate strides, ascending

    TimelineAxis() = default;
    TimelineAxis(const TimelineScale& scale, const Calendar& calendar);

    // The marks to draw at `width` points, ascending by index, so that no labels collide.
    std::vector<Tick> ticks(double width) const;

    friend bool operator==(const TimelineAxis&, const TimelineAxis&) = default;

private:
    bool fits(const std::vector<int64_t>& indices, double column) const;
};

// The pointer over the timeline: its instant and caption.
struct TimelinePointer {
    // from + ⌊fraction × (to − from)⌋, the fraction clamped to 0…1 (not finite counts as 0);
    // a span that runs backwards counts as empty.
    static int64_t timestamp(double fraction, int64_t from, int64_t to);
    // "At pointer: 14:05 · CET": the zone's abbreviation from the system's zone files, or its
    // identifier when it has none.
    static std::string label(int64_t timestamp, const Calendar& calendar);
    // "At pointer: 09:59 · local time" on the hour ribbon.
    static std::string hourLabel(int hour, double fraction);
};

// A row of `count` equal cells with `gap` points between neighbours.
struct TimelineRowLayout {
    int64_t count = 0;
    double width = 0;
    double gap = 0;

    double cellWidth() const;
    double origin(int64_t index) const;
    // The cell under x; none in a gap, past the last cell or outside the row.
    std::optional<int64_t> index(double x) const;

private:
    double unclampedCellWidth() const;
};

}  // namespace morrowlake
