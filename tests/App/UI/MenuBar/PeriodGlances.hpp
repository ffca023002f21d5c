#pragma once

// Fixed glances of Wednesday 15 April 2026 in UTC (the view tests' zone): a day with presence
// and an away gap, the week of 13 to 19 April and the month of April, which starts on a
// Wednesday.

#include <cstdio>
#include <string>

#include "Core/Presentation/PopoverGlance.hpp"

namespace morrowlake::testing {

inline constexpr int64_t april15 = 1776211200;  // 2026-04-15 00:00 UTC
inline constexpr int64_t hour = 3600;

inline std::string aprilKey(int day) {
    char key[16];
    std::snprintf(key, sizeof key, "2026-04-%02d", day);
    return key;
}

inline PopoverGlance::Day ribbonDay() {
    PopoverGlance::Day day;
    day.dayKey = "2026-04-15";
    day.title = "Today";
    day.minutes = 302;
    day.stepping = {true, false};
    day.axis = {april15 + 7 * hour, april15 + 22 * hour, april15};
    day.segments = {
        {april15 + 8 * hour + 15 * 60, april15 + 10 * hour + 40 * 60, false},
        {april15 + 10 * hour + 40 * 60, april15 + 11 * hour + 5 * 60, true},
        {april15 + 11 * hour + 5 * 60, april15 + 12 * hour + 30 * 60, false},
        {april15 + 14 * hour, april15 + 14 * hour + 20, false},  // under 2 points wide
        {april15 + 15 * hour, april15 + 16 * hour + 50 * 60, false},
    };
    day.now = april15 + 17 * hour + 10 * 60;
    return day;
}

inline PopoverGlance::Day blockDay() {
    PopoverGlance::Day day;
    day.dayKey = "2026-04-14";
    day.title = "Yesterday";
    day.minutes = 150;
    day.stepping = {true, true};
    day.axis = {april15 - 24 * hour + 7 * hour, april15 - 24 * hour + 22 * hour, april15 - 24 * hour};
    const int64_t start = april15 - 24 * hour;
    day.blocks = {
        {start + 9 * hour, start + 10 * hour, 12, 0},
        {start + 10 * hour, start + 11 * hour, 30, 1},
        {start + 11 * hour, start + 12 * hour, 45, 2},
        {start + 13 * hour, start + 14 * hour, 58, 3},
    };
    return day;
}

inline PopoverGlance::Week fixedWeek() {
    using Cell = PopoverGlance::Cell;
    PopoverGlance::Week week;
    week.title = "This week";
    week.range = HistoryRange(HistoryRangePreset::thisWeek);
    week.minutes = 900;
    week.stepping = {true, false};
    for (int hour = 7; hour <= 21; ++hour) week.hours.push_back(hour);
    const char* labels[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    for (int index = 0; index < 7; ++index) {
        PopoverGlance::WeekRow row;
        row.dayKey = aprilKey(13 + index);
        row.label = labels[index];
        row.isToday = index == 2;
        row.isFuture = index > 2;
        for (size_t column = 0; column < week.hours.size(); ++column) {
            const int value = static_cast<int>((column * 7 + static_cast<size_t>(index) * 3) % 11);
            if (row.isFuture) {
                row.cells.push_back(Cell::future());
                row.hourMinutes.push_back(0);
            } else if (index == 1) {
                row.cells.push_back(Cell::unknown());  // no hourly split for Tuesday
                row.hourMinutes.push_back(0);
            } else if (value < 3) {
                row.cells.push_back(Cell::quiet());
                row.hourMinutes.push_back(0);
            } else {
                row.cells.push_back(Cell::step((value - 3) / 2));
                row.hourMinutes.push_back(value * 5);
                row.minutes += value * 5;
            }
        }
        if (index == 1) row.minutes = 0;
        week.rows.push_back(row);
    }
    return week;
}

// April 2026, today the 15th: steps by day, the 16th on future.
inline PopoverGlance::Month fixedMonth() {
    using Cell = PopoverGlance::Cell;
    PopoverGlance::Month month;
    month.title = "April 2026";
    month.range = HistoryRange(HistoryRangePreset::thisMonth);
    month.minutes = 2400;
    month.stepping = {true, false};
    int place = 0;
    for (int row = 0; row < 5; ++row) {
        PopoverGlance::MonthRow week;
        week.id = row;
        int64_t total = 0;
        bool anyCome = false;
        for (int column = 0; column < 7; ++column, ++place) {
            PopoverGlance::MonthDay day;
            const int number = place - 1;  // two blanks: the 1st is the third place
            day.id = "place-" + std::to_string(place);
            if (number >= 1 && number <= 30) {
                day.dayKey = aprilKey(number);
                day.day = number;
                day.isToday = number == 15;
                if (number > 15) {
                    day.cell = Cell::future();
                } else if (number % 7 == 6) {
                    day.cell = Cell::quiet();
                } else if (number == 3) {
                    day.cell = Cell::unknown();
                    day.minutes = 40;
                } else {
                    day.cell = Cell::step(number % 4);
                    day.minutes = 30 + 40 * (number % 4);
                }
                if (number <= 15) {
                    anyCome = true;
                    total += day.minutes;
                }
            }
            week.days.push_back(day);
        }
        if (anyCome) week.minutes = total;
        month.rows.push_back(week);
    }
    return month;
}

inline PopoverGlance fixedGlance() {
    PopoverGlance glance;
    glance.day = ribbonDay();
    glance.week = fixedWeek();
    glance.month = fixedMonth();
    return glance;
}

}  // namespace morrowlake::testing
