#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Core/Foundation/Locale.hpp"
#include "Core/Trackers/ActivityTimeline.hpp"

namespace morrowlake {

// The four large numbers at the head of the activity page, with the note that they overlap and
// the definitions of every kind of time the window counts. Built from the loaded period's totals
// and the period's display text; no state, no model. Texts in this system's own words.
struct ActivityMetrics {
    static constexpr std::string_view overlapNote = "These times overlap. Don\u2019t add them together.";
    static constexpr std::string_view definitionsTitle = "How time is counted";
    static constexpr std::string_view definitionsIdentifier = "time-definitions";

    struct Tile {
        std::string title;
        std::string value;
        std::string detail;
        std::string hoverText;  // three lines: "title: value", the period, the detail's source

        bool operator==(const Tile&) const = default;
    };
    struct Definition {
        std::string term;         // shown bold, followed by ": "
        std::string explanation;

        bool operator==(const Definition&) const = default;
    };

    ActivityTimeline::Totals totals;
    std::string period;

    // "Active, unlocked time", with the screen-kept-on time after it when there is any.
    std::string presenceDetail() const;
    Tile metric(std::string_view title, std::string value, std::string detail) const;
    // Left to right: at the computer, focused time, agents working, file changes.
    std::vector<Tile> tiles(const Locale& locale = Locale::current()) const;

    static Definition definition(std::string_view term, std::string_view explanation);
    // The nine definitions, in order.
    static std::vector<Definition> definitions();
};

}  // namespace morrowlake
