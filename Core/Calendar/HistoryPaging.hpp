#pragma once

#include <string>

namespace morrowlake {

// How far one page of a period moves: a number of days, a week, a month or a year.
struct HistoryPaging {
    enum class Unit { days, week, month, year };

    Unit unit = Unit::days;
    int count = 1;  // days per page; 0 for the other units

    static HistoryPaging days(int count) { return HistoryPaging{Unit::days, count}; }
    static HistoryPaging week() { return HistoryPaging{Unit::week, 0}; }
    static HistoryPaging month() { return HistoryPaging{Unit::month, 0}; }
    static HistoryPaging year() { return HistoryPaging{Unit::year, 0}; }

    // "day", "7 days", "week", "month", "year".
    std::string label() const;

    bool operator==(const HistoryPaging&) const = default;
};

}  // namespace morrowlake
