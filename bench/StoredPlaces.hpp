#pragma once

// A fitted places record as a busy day leaves it, for the benchmarks that read stored days.

#include <string>
#include <vector>

#include "Core/Calendar/Calendar.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Places/DayPlaces.hpp"

namespace morrowlake::bench {

// Eight named places, Other and Background in each tree, 96-slot marks of `markLevels`
// intensities, 40 presence spans.
inline DayPlaces storedPlacesRecord(int day, const std::string& key, const Calendar& calendar, int markLevels) {
    auto tree = [day, markLevels](const std::string& prefix) {
        std::vector<DayPlaces::Place> rows;
        std::string marks;
        for (int s = 0; s < 96; ++s) marks += static_cast<char>('0' + (s * 7 + day) % markLevels);
        for (int i = 0; i < 8; ++i) {
            const std::string project = prefix + std::to_string((day + i) % 23);
            rows.emplace_back(project, std::vector<std::string>{"code", project, "src"}, DayPlaces::Place::Kind::place,
                              900 - i * 80, 120, i * 30, 0, marks, std::vector<DayPlaces::Place::Member>{},
                              ChangeFlags(), 1);
        }
        rows.emplace_back("Other · 12 places", std::vector<std::string>{}, DayPlaces::Place::Kind::other, 300, 40, 10,
                          12, marks, std::vector<DayPlaces::Place::Member>{}, ChangeFlags(), 0);
        rows.emplace_back("Background", std::vector<std::string>{}, DayPlaces::Place::Kind::background, 0, 200, 0, 0,
                          "", std::vector<DayPlaces::Place::Member>{}, ChangeFlags(), 0);
        return DayPlaces::Tree(std::move(rows), 6000, 1000, 800);
    };
    const LocalDay::Range range = *LocalDay::range(key, calendar);
    std::vector<DayPlaces::Span> spans;
    for (int i = 0; i < 40; ++i)
        spans.emplace_back(range.start + i * 1800, range.start + i * 1800 + 1200,
                           i % 2 ? PresenceState::active : PresenceState::idle, std::nullopt);
    return DayPlaces(DayPlaces::currentSchema, key, tree("proj"), tree("App "), tree("site"), tree("agent"),
                     std::move(spans), DayPlaces::Totals(20'000, 6000, 3000, 2500, 18'000, 600, 40),
                     DayFingerprint{5000, range.end, 9000, 3});
}

}  // namespace morrowlake::bench
