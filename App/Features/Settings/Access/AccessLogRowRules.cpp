#include "App/Features/Settings/Access/AccessLogRowRules.hpp"

#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <memory>

namespace morrowlake {

std::string AccessLogRowRules::time(int64_t ts, const Locale& locale, const Calendar& calendar) {
    const icu::Locale where =
        locale.identifier.empty() ? icu::Locale::getDefault() : icu::Locale(locale.identifier.c_str());
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(where, status));
    if (U_FAILURE(status)) return {};
    const icu::UnicodeString pattern = generator->getBestPattern("MMMdjmm", status);
    icu::SimpleDateFormat format(pattern, where, status);
    if (U_FAILURE(status)) return {};
    format.adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(calendar.timeZone)));
    icu::UnicodeString out;
    format.format(static_cast<UDate>(ts) * 1000.0, out);
    std::string text;
    out.toUTF8String(text);
    return text;
}

std::string AccessLogRowRules::rows(const std::optional<int64_t>& rows) {
    return rows ? std::to_string(*rows) : "—";
}

std::string AccessLogRowRules::accessibilityLabel(const AccessLogEntry& entry) {
    return entry.action + " by " + entry.client + ", " + (entry.rows ? std::to_string(*entry.rows) + " rows" : "no rows");
}

}  // namespace morrowlake
