#pragma once

#include <string>

#include "Core/Calendar/Calendar.hpp"
#include "Core/Calendar/HistoryRange.hpp"
#include "Core/Foundation/Clock.hpp"

namespace morrowlake {

class Navigator;

// The period bar's three buttons worded after the shown period's paging, and what they do to
// the navigator. Evaluated with the time of each look, so an arrow follows midnight.
struct PeriodControlRules {
    struct Button {
        std::string accessibilityLabel;
        std::string help;
        bool enabled = true;
        friend bool operator==(const Button&, const Button&) = default;
    };
    struct Texts {
        std::string unitWord;
        Button previous;
        Button next;
        Button today;
        friend bool operator==(const Texts&, const Texts&) = default;
    };

    static constexpr const char* shorterPeriodHelp = "Choose a shorter period to move through history";

    // "day", "7 days", "week" …; "period" without a page size.
    static std::string unitWord(const HistoryRange& period, Instant now, const Calendar& calendar);
    static Texts texts(const HistoryRange& period, Instant now, const Calendar& calendar);
    // One page back (-1) or forward (+1); false, with the navigator untouched, when there is none.
    static bool move(Navigator& navigator, int step, Instant now, const Calendar& calendar);
    // Today, also from today (the navigator then notifies nobody of the period).
    static void showToday(Navigator& navigator);
};

}  // namespace morrowlake
