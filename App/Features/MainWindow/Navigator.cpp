#include "App/Features/MainWindow/Navigator.hpp"

#include "Core/Calendar/LocalDay.hpp"

namespace morrowlake {

Navigator::Navigator(MainWindowSection initialSection)
    : section([this] { Q_EMIT changed(Field::section); }, initialSection) {}

void Navigator::show(const HistoryRange& range) {
    hasExplicitRoute = true;
    highlightedRowID = std::nullopt;
    highlightedDayKey = std::nullopt;
    period = range;
    section = MainWindowSection::activity;
}

void Navigator::showDay(const std::string& dayKey, const std::optional<std::string>& highlighting, Instant now,
                        const Calendar& calendar) {
    hasExplicitRoute = true;
    // Both highlight fields together: a row without its day would be ignored, a day without a
    // row would reveal nothing.
    highlightedDayKey = highlighting ? std::optional<std::string>(dayKey) : std::nullopt;
    highlightedRowID = highlighting;
    period = range(dayKey, now, calendar);
    section = MainWindowSection::activity;
}

HistoryRange Navigator::range(std::string_view forDay, Instant now, const Calendar& calendar) {
    const std::string today = LocalDay::dayKey(now, calendar);
    if (forDay == today) return HistoryRange(HistoryRangePreset::today);
    std::optional<std::string> yesterday = LocalDay::dayKey(-1, today, calendar);
    if (yesterday && forDay == *yesterday) return HistoryRange(HistoryRangePreset::yesterday);
    return HistoryRange(HistoryRangePreset::custom, std::string(forDay), std::string(forDay));
}

void Navigator::spendSettingsAnchor() { settingsAnchor.reset(); }

}  // namespace morrowlake
