#include "App/Features/Calendar/PeriodCalendar.hpp"

#include <unicode/datefmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "Core/Calendar/LocalDay.hpp"

namespace morrowlake {
namespace {

icu::Locale icuLocale(const std::string& name) {
    return name.empty() ? icu::Locale::getDefault() : icu::Locale(name.c_str());
}

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::optional<CalendarDate> dateOfKey(const std::string& key, const Calendar& calendar) {
    const std::optional<Instant> instant = LocalDay::date(key, calendar);
    if (!instant) return std::nullopt;
    const Calendar::Components parts = calendar.components(*instant);
    if (parts.year == 0 && parts.month == 0) return std::nullopt;
    return CalendarDate{parts.year, parts.month, parts.day};
}

// Noon of the date: a time every zone has on every day, for formatting the date alone.
UDate noonOf(const CalendarDate& date, const Calendar& calendar) {
    const std::optional<Instant> instant = calendar.date(date.year, date.month, date.day, 12);
    return instant ? static_cast<UDate>(unixSecondsExact(*instant) * 1000.0) : 0;
}

std::string formatted(icu::DateFormat& format, const CalendarDate& date, const Calendar& calendar) {
    format.adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(calendar.timeZone)));
    icu::UnicodeString out;
    format.format(noonOf(date, calendar), out);
    return utf8(out);
}

}  // namespace

std::string CalendarDate::dayKey() const {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", year, month, day);
    return buffer;
}

int CalendarDate::serial() const {
    // Days from civil: years counted from March so the leap day ends the year.
    const int y = year - (month <= 2 ? 1 : 0);
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yearOfEra = y - era * 400;
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

CalendarDate CalendarDate::fromSerial(int serial) {
    const int z = serial + 719468;
    const int era = (z >= 0 ? z : z - 146096) / 146097;
    const int dayOfEra = z - era * 146097;
    const int yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int mp = (5 * dayOfYear + 2) / 153;
    const int d = dayOfYear - (153 * mp + 2) / 5 + 1;
    const int m = mp < 10 ? mp + 3 : mp - 9;
    return {yearOfEra + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

int CalendarDate::weekday() const {
    // 1970-01-01 was a Thursday (5).
    const int fromThursday = ((serial() % 7) + 7) % 7;
    return (fromThursday + 4) % 7 + 1;
}

CalendarDate CalendarDate::addingDays(int days) const { return fromSerial(serial() + days); }

PeriodCalendar::PeriodCalendar(Calendar calendar, std::string locale, std::function<Instant()> now)
    : calendar_(std::move(calendar)), locale_(std::move(locale)), now_(std::move(now)) {
    // Weeks start where the calendar in use starts them, as in the periods and the tray's
    // month and week; the locale gives only the names.
    if (calendar_.firstWeekday < 1 || calendar_.firstWeekday > 7) calendar_.firstWeekday = Calendar().firstWeekday;
    const CalendarDate current = today();
    month_ = {current.year, current.month, 1};
}

Instant PeriodCalendar::now() const { return now_ ? now_() : std::chrono::system_clock::now(); }

CalendarDate PeriodCalendar::today() const {
    const Calendar::Components parts = calendar_.components(now());
    return {parts.year, parts.month, parts.day};
}

void PeriodCalendar::appear(const HistoryRange& selection) {
    const RangeNavigation resolved = selection.resolve(now(), std::nullopt, calendar_);
    first_ = dateOfKey(resolved.firstDayKey(calendar_), calendar_);
    last_ = first_ ? dateOfKey(resolved.lastDayKey(), calendar_) : std::nullopt;
    const CalendarDate shown = first_ ? *first_ : today();
    month_ = {shown.year, shown.month, 1};
}

bool PeriodCalendar::isFuture(const CalendarDate& date) const { return date > today(); }

void PeriodCalendar::pick(const CalendarDate& date) {
    if (isFuture(date)) return;
    if (!first_ || last_) {
        first_ = date;
        last_.reset();
    } else {
        last_ = date;
    }
}

CalendarDate PeriodCalendar::cellDate(int index) const {
    const int lead = (month_.weekday() - calendar_.firstWeekday + 7) % 7;
    return month_.addingDays(index - lead);
}

std::optional<std::pair<CalendarDate, CalendarDate>> PeriodCalendar::span() const {
    if (!first_) return std::nullopt;
    const CalendarDate end = last_ ? *last_ : *first_;
    return std::pair{std::min(*first_, end), std::max(*first_, end)};
}

bool PeriodCalendar::selected(const CalendarDate& date) const {
    const auto days = span();
    return days && days->first <= date && date <= days->second;
}

bool PeriodCalendar::endpoint(const CalendarDate& date) const { return first_ == date || last_ == date; }

bool PeriodCalendar::inShownMonth(const CalendarDate& date) const {
    return date.year == month_.year && date.month == month_.month;
}

std::optional<HistoryRange> PeriodCalendar::applied() const {
    const auto days = span();
    if (!days) return std::nullopt;
    return HistoryRange(HistoryRangePreset::custom, days->first.dayKey(), days->second.dayKey());
}

std::string PeriodCalendar::summary() const {
    const std::optional<HistoryRange> range = applied();
    if (!range) return "No dates selected";
    return range->resolve(now(), std::nullopt, calendar_).dateRangeTitle(calendar_);
}

std::string PeriodCalendar::hint() const {
    if (first_ && !last_) return "Now select the last day. Pick the same day for a single day.";
    return "Select the first day, then the last day.";
}

void PeriodCalendar::setMonth(MonthField field, int value) {
    if (field == MonthField::month) {
        if (value < 1 || value > 12) return;
        month_ = {month_.year, value, 1};
    } else {
        month_ = {value, month_.month, 1};
    }
}

void PeriodCalendar::previousMonth() {
    month_ = month_.month == 1 ? CalendarDate{month_.year - 1, 12, 1} : CalendarDate{month_.year, month_.month - 1, 1};
}

void PeriodCalendar::nextMonth() {
    month_ = month_.month == 12 ? CalendarDate{month_.year + 1, 1, 1} : CalendarDate{month_.year, month_.month + 1, 1};
}

std::string PeriodCalendar::monthTitle() const {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = icuLocale(locale_);
    std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status)) return month_.dayKey().substr(0, 7);
    const icu::UnicodeString pattern = generator->getBestPattern("yMMMM", status);
    icu::SimpleDateFormat format(pattern, locale, status);
    if (U_FAILURE(status)) return month_.dayKey().substr(0, 7);
    return formatted(format, month_, calendar_);
}

std::array<std::string, 7> PeriodCalendar::weekdayHeaders() const {
    std::array<std::string, 7> headers;
    UErrorCode status = U_ZERO_ERROR;
    icu::DateFormatSymbols symbols(icuLocale(locale_), status);
    int32_t count = 0;
    const icu::UnicodeString* names =
        symbols.getWeekdays(count, icu::DateFormatSymbols::STANDALONE, icu::DateFormatSymbols::NARROW);
    if (U_FAILURE(status) || count < 8) return headers;
    // ICU indexes the weekdays from 1 (Sunday); index 0 is empty.
    for (int i = 0; i < 7; ++i) headers[i] = utf8(names[(i + calendar_.firstWeekday - 1) % 7 + 1]);
    return headers;
}

std::array<std::string, 12> PeriodCalendar::monthSymbols() const {
    std::array<std::string, 12> months;
    UErrorCode status = U_ZERO_ERROR;
    icu::DateFormatSymbols symbols(icuLocale(locale_), status);
    int32_t count = 0;
    const icu::UnicodeString* names = symbols.getMonths(count, icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::WIDE);
    if (U_FAILURE(status) || count < 12) return months;
    for (int i = 0; i < 12; ++i) months[i] = utf8(names[i]);
    return months;
}

std::vector<int> PeriodCalendar::years() const {
    std::vector<int> years;
    const int current = today().year;
    for (int year = current + 1; year >= current - 30; --year) years.push_back(year);
    return years;
}

std::string PeriodCalendar::accessibleName(const CalendarDate& date) const {
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateInstance(icu::DateFormat::kFull, icuLocale(locale_)));
    if (!format) return date.dayKey();
    return formatted(*format, date, calendar_);
}

}  // namespace morrowlake
