#include "Core/Calendar/Calendar.hpp"

#include <unicode/datefmt.h>
#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>

namespace morrowlake {
namespace {

constexpr const char* kPatternLocale = "en_US_POSIX";
constexpr const char* kUnknownZone = "Etc/Unknown";

std::string toUTF8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

UDate toUDate(Instant instant) {
    return std::chrono::duration<double, std::milli>(instant.time_since_epoch()).count();
}

// Milliseconds an Instant holds, kept a little inside its ends so the conversion cannot round past them.
constexpr double firstUDate = -9'223'372'036'853.0, lastUDate = 9'223'372'036'853.0;

// None for a date beyond what an Instant holds (ICU reaches far further).
std::optional<Instant> fromUDate(UDate milliseconds) {
    if (!(milliseconds >= firstUDate && milliseconds <= lastUDate)) return std::nullopt;
    return Instant(std::chrono::duration_cast<Instant::duration>(std::chrono::duration<double, std::milli>(milliseconds)));
}

// ICU calendars are not safe to share between threads, and making one loads
// zone data, so each thread keeps one per distinct calendar value.
icu::Calendar* engine(const Calendar& calendar) {
    thread_local std::map<std::string, std::unique_ptr<icu::Calendar>> cache;
    std::string key = calendar.timeZone + '|' + std::to_string(calendar.firstWeekday) + '|' +
                      std::to_string(calendar.minimumDaysInFirstWeek);
    auto found = cache.find(key);
    if (found != cache.end()) return found->second.get();
    if (cache.size() >= 32) cache.clear();

    UErrorCode status = U_ZERO_ERROR;
    icu::TimeZone* zone = icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(calendar.timeZone));
    auto made = std::make_unique<icu::GregorianCalendar>(zone, icu::Locale(kPatternLocale), status);
    if (U_FAILURE(status)) return nullptr;
    made->setFirstDayOfWeek(static_cast<UCalendarDaysOfWeek>(calendar.firstWeekday));
    made->setMinimalDaysInFirstWeek(static_cast<uint8_t>(calendar.minimumDaysInFirstWeek));
    made->setLenient(true);
    made->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    made->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    return cache.emplace(std::move(key), std::move(made)).first->second.get();
}

std::optional<Instant> resolved(icu::Calendar* calendar) {
    UErrorCode status = U_ZERO_ERROR;
    UDate when = calendar->getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return fromUDate(when);
}

std::string knownZone(std::string_view text) {
    if (!text.empty() && text.front() == ':') text.remove_prefix(1);
    constexpr std::string_view zoneinfo = "/usr/share/zoneinfo/";
    if (text.substr(0, zoneinfo.size()) == zoneinfo) text.remove_prefix(zoneinfo.size());
    if (text.empty()) return {};
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))));
    icu::UnicodeString id;
    zone->getID(id);
    std::string name = toUTF8(id);
    if (name == kUnknownZone) return {};
    return name;
}

std::string processZone() {
    const char* tz = std::getenv("TZ");
    if (tz && *tz) {
        thread_local std::string lastTZ;
        thread_local std::string lastZone;
        if (lastTZ != tz) {
            lastTZ = tz;
            lastZone = knownZone(tz);
        }
        if (!lastZone.empty()) return lastZone;
    }
    std::unique_ptr<icu::TimeZone> fallback(icu::TimeZone::createDefault());
    icu::UnicodeString id;
    fallback->getID(id);
    return toUTF8(id);
}

}  // namespace

Calendar Calendar::current() { return inTimeZone(processZone()); }

Calendar Calendar::inTimeZone(std::string identifier) {
    Calendar calendar;
    calendar.timeZone = std::move(identifier);
    return calendar;
}

Calendar::Components Calendar::components(Instant instant) const {
    Components out;
    icu::Calendar* calendar = engine(*this);
    if (!calendar) return out;
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(toUDate(instant), status);
    if (U_FAILURE(status)) return out;
    auto field = [&](UCalendarDateFields which) {
        UErrorCode fieldStatus = U_ZERO_ERROR;
        int32_t value = calendar->get(which, fieldStatus);
        return U_FAILURE(fieldStatus) ? 0 : value;
    };
    out.year = field(UCAL_YEAR);
    out.month = field(UCAL_MONTH) + 1;
    out.day = field(UCAL_DATE);
    out.hour = field(UCAL_HOUR_OF_DAY);
    out.minute = field(UCAL_MINUTE);
    out.second = field(UCAL_SECOND);
    out.weekday = field(UCAL_DAY_OF_WEEK);
    out.weekOfYear = field(UCAL_WEEK_OF_YEAR);
    out.yearForWeekOfYear = field(UCAL_YEAR_WOY);
    out.julianDay = field(UCAL_JULIAN_DAY);
    return out;
}

std::optional<Instant> Calendar::date(int year, int month, int day, int hour, int minute, int second) const {
    icu::Calendar* calendar = engine(*this);
    if (!calendar) return std::nullopt;
    calendar->clear();
    calendar->set(UCAL_YEAR, year);
    calendar->set(UCAL_MONTH, month - 1);
    calendar->set(UCAL_DATE, day);
    calendar->set(UCAL_HOUR_OF_DAY, hour);
    calendar->set(UCAL_MINUTE, minute);
    calendar->set(UCAL_SECOND, second);
    calendar->set(UCAL_MILLISECOND, 0);
    return resolved(calendar);
}

std::optional<Instant> Calendar::dateOfWeek(int yearForWeekOfYear, int weekOfYear, int weekday) const {
    icu::Calendar* calendar = engine(*this);
    if (!calendar) return std::nullopt;
    calendar->clear();
    calendar->set(UCAL_YEAR_WOY, yearForWeekOfYear);
    calendar->set(UCAL_WEEK_OF_YEAR, weekOfYear);
    calendar->set(UCAL_DAY_OF_WEEK, weekday);
    calendar->set(UCAL_HOUR_OF_DAY, 0);
    calendar->set(UCAL_MINUTE, 0);
    calendar->set(UCAL_SECOND, 0);
    calendar->set(UCAL_MILLISECOND, 0);
    return resolved(calendar);
}

std::optional<Instant> Calendar::adding(Field field, int amount, Instant instant) const {
    icu::Calendar* calendar = engine(*this);
    if (!calendar) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(toUDate(instant), status);
    UCalendarDateFields which = UCAL_DATE;
    switch (field) {
        case Field::day: which = UCAL_DATE; break;
        case Field::weekOfYear: which = UCAL_WEEK_OF_YEAR; break;
        case Field::month: which = UCAL_MONTH; break;
        case Field::year: which = UCAL_YEAR; break;
    }
    calendar->add(which, amount, status);
    if (U_FAILURE(status)) return std::nullopt;
    return resolved(calendar);
}

std::optional<Instant> Calendar::startOfDay(Instant instant) const {
    Components fields = components(instant);
    if (fields.month == 0) return std::nullopt;
    return date(fields.year, fields.month, fields.day);
}

std::string Calendar::format(Instant instant, std::string_view pattern) const {
    icu::Calendar* calendar = engine(*this);
    if (!calendar) return {};
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(
        icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size())));
    icu::SimpleDateFormat formatter(text, icu::Locale(kPatternLocale), status);
    if (U_FAILURE(status)) return {};
    formatter.setCalendar(*calendar);
    icu::UnicodeString out;
    formatter.format(toUDate(instant), out);
    return toUTF8(out);
}

std::string Calendar::formatStyled(Instant instant, Style date, Style time, const Locale& locale) const {
    auto style = [](Style chosen) {
        switch (chosen) {
            case Style::none: return icu::DateFormat::kNone;
            case Style::shortStyle: return icu::DateFormat::kShort;
            case Style::mediumStyle: return icu::DateFormat::kMedium;
            case Style::longStyle: return icu::DateFormat::kLong;
            case Style::fullStyle: return icu::DateFormat::kFull;
        }
        return icu::DateFormat::kNone;
    };
    const icu::Locale where =
        locale.identifier.empty() ? icu::Locale::getDefault() : icu::Locale(locale.identifier.c_str());
    std::unique_ptr<icu::DateFormat> formatter(icu::DateFormat::createDateTimeInstance(style(date), style(time), where));
    if (!formatter) return {};
    formatter->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZone)));
    icu::UnicodeString out;
    formatter->format(toUDate(instant), out);
    return toUTF8(out);
}

}  // namespace morrowlake
