#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace morrowlake::testing {

// What a range form must give: the whole-history answer's entries of the inclusive days.
template <class Value>
std::map<std::string, Value> daysWithin(const std::map<std::string, Value>& all, std::string_view from,
                                        std::string_view to) {
    std::map<std::string, Value> result;
    for (const auto& [key, value] : all)
        if (key >= from && key <= to) result.emplace(key, value);
    return result;
}

inline std::vector<std::string> daysWithin(const std::vector<std::string>& all, std::string_view from,
                                           std::string_view to) {
    std::vector<std::string> result;
    for (const std::string& key : all)
        if (key >= from && key <= to) result.push_back(key);
    return result;
}

inline std::set<std::string> daysWithin(const std::set<std::string>& all, std::string_view from,
                                        std::string_view to) {
    std::set<std::string> result;
    for (const std::string& key : all)
        if (key >= from && key <= to) result.insert(key);
    return result;
}

// Spans worth asking about over history in Europe/Berlin around March 2024: single days, both
// ends of the data, the 23-hour day, days without rows, and spans beyond the data.
struct DaySpanCase {
    const char* from;
    const char* to;
};
inline const std::vector<DaySpanCase>& berlinSpring2024Spans() {
    static const std::vector<DaySpanCase> spans{
        {"2024-03-27", "2024-03-27"}, {"2024-03-30", "2024-04-01"}, {"2024-03-31", "2024-03-31"},
        {"2024-04-02", "2024-04-04"}, {"2024-03-01", "2024-03-28"}, {"2024-04-05", "2024-05-30"},
        {"2024-01-01", "2024-12-31"}, {"2024-02-01", "2024-02-29"}, {"2023-12-31", "2024-03-29"},
    };
    return spans;
}

// Keys no store reads: not a real date, or not written as a day key is written.
inline const std::vector<const char*>& badDayKeys() {
    static const std::vector<const char*> keys{"2024-02-30", "2023-02-29", "2024-13-01", "2024-3-31",
                                               "2024-03-31 ", "+2024-03-31", "2024-03-00", "yesterday", ""};
    return keys;
}

}  // namespace morrowlake::testing
