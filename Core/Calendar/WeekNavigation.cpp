#include "Core/Calendar/WeekNavigation.hpp"

#include <cctype>

#include "Core/Calendar/LocalDay.hpp"
#include "Core/Foundation/IntegerText.hpp"

namespace morrowlake {
namespace {

bool allDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// The part `index` of a key split at every "-" when it has exactly three parts.
std::optional<std::string_view> thirdOf(std::string_view key, size_t index) {
    size_t first = key.find('-');
    if (first == std::string_view::npos) return std::nullopt;
    size_t second = key.find('-', first + 1);
    if (second == std::string_view::npos || key.find('-', second + 1) != std::string_view::npos) return std::nullopt;
    if (index == 1) return key.substr(first + 1, second - first - 1);
    return key.substr(second + 1);
}

std::optional<WeekNavigation> fromMonday(std::string weekKey, const std::string& monday, const Calendar& calendar) {
    WeekNavigation week;
    week.weekKey = std::move(weekKey);
    week.dayKeys.push_back(monday);
    for (int offset = 1; offset < 7; ++offset) {
        auto key = LocalDay::dayKey(offset, monday, calendar);
        if (!key) return std::nullopt;
        week.dayKeys.push_back(*key);
    }
    return week;
}

}  // namespace

std::optional<WeekNavigation> WeekNavigation::make(std::string_view weekKey, const Calendar& calendar) {
    size_t dash = weekKey.find("-W");
    if (dash == std::string_view::npos || dash < 4) return std::nullopt;
    std::string_view yearText = weekKey.substr(0, dash), weekText = weekKey.substr(dash + 2);
    if (!allDigits(yearText) || weekText.size() != 2 || !allDigits(weekText)) return std::nullopt;
    auto year = IntegerText::decimal(yearText), number = IntegerText::decimal(weekText);
    if (!year || !number || *number < 1 || *number > 53) return std::nullopt;
    std::optional<Instant> monday = calendar.dateOfWeek(*year, *number, 2);
    // ICU is lenient and would roll week 53 of a 52-week year into the next
    // year; the key must come back unchanged.
    if (!monday || LocalDay::weekKey(*monday, calendar) != weekKey) return std::nullopt;
    return fromMonday(std::string(weekKey), LocalDay::dayKey(*monday, calendar), calendar);
}

WeekNavigation WeekNavigation::thisWeek(Instant now, const Calendar& calendar) {
    std::string today = LocalDay::dayKey(now, calendar);
    int weekday = calendar.components(now).weekday;
    int sinceMonday = weekday >= 1 ? (weekday + 5) % 7 : 0;
    std::string monday = LocalDay::dayKey(-sinceMonday, today, calendar).value_or(today);
    if (auto week = fromMonday(LocalDay::weekKey(now, calendar), monday, calendar)) return *week;
    WeekNavigation fallback;
    fallback.weekKey = LocalDay::weekKey(now, calendar);
    fallback.dayKeys.assign(7, today);
    return fallback;
}

int WeekNavigation::weekNumber() const {
    size_t w = weekKey.rfind('W');
    if (w == std::string::npos) return 0;
    return IntegerText::decimal(std::string_view(weekKey).substr(w + 1)).value_or(0);
}

std::string WeekNavigation::lastDayKey() const { return dayKeys.empty() ? std::string() : dayKeys.back(); }

std::vector<WeekNavigation> WeekNavigation::trailingWeeks(int count, const Calendar& calendar) const {
    std::vector<WeekNavigation> weeks;
    if (count < 1 || dayKeys.empty()) return weeks;
    weeks.reserve(static_cast<size_t>(count));
    for (int back = count - 1; back > 0; --back) {
        auto monday = LocalDay::dayKey(-7 * back, dayKeys.front(), calendar);
        if (!monday) continue;
        auto key = LocalDay::weekKey(*monday, calendar);
        if (!key) continue;
        if (auto week = fromMonday(*key, *monday, calendar)) weeks.push_back(std::move(*week));
    }
    weeks.push_back(*this);
    return weeks;
}

std::optional<int> WeekNavigation::dayNumber(std::string_view dayKey) {
    auto part = thirdOf(dayKey, 2);
    if (!part) return std::nullopt;
    return IntegerText::decimal(*part);
}

std::optional<int> WeekNavigation::month(std::string_view dayKey) {
    auto part = thirdOf(dayKey, 1);
    if (!part || part->empty()) return std::nullopt;
    return IntegerText::decimal(*part);
}

std::string WeekNavigation::monthName(int month) {
    static const std::array<const char*, 12> names = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (month < 1 || month > 12) return {};
    return names[static_cast<size_t>(month - 1)];
}

const std::array<std::string, 7>& WeekNavigation::weekdayInitials() {
    static const std::array<std::string, 7> initials = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    return initials;
}

}  // namespace morrowlake
