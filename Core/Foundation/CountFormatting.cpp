#include "Core/Foundation/CountFormatting.hpp"

#include <unicode/numberformatter.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace morrowlake {
namespace {

// Formatters are immutable once made; one per locale per thread avoids
// rebuilding the locale data on every call.
const icu::number::LocalizedNumberFormatter& formatter(const std::string& identifier) {
    thread_local std::map<std::string, icu::number::LocalizedNumberFormatter> cache;
    auto found = cache.find(identifier);
    if (found != cache.end()) return found->second;
    if (cache.size() >= 16) cache.clear();
    return cache
        .emplace(identifier, icu::number::NumberFormatter::withLocale(icu::Locale(identifier.c_str()))
                                 .grouping(UNUM_GROUPING_AUTO))
        .first->second;
}

std::string noun(int64_t value, const Locale& locale, const char* singular, const char* pluralEnding) {
    return CountFormatting::count(value, locale) + " " + singular + (value == 1 ? "" : pluralEnding);
}

std::string decimal(double value, int fractionDigits, const Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString text = formatter(locale.identifier)
                                  .precision(icu::number::Precision::minMaxFraction(0, fractionDigits))
                                  .roundingMode(UNUM_ROUND_HALFUP)
                                  .formatDouble(value, status)
                                  .toString(status);
    if (U_FAILURE(status)) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.*f", fractionDigits, value);
        return buffer;
    }
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace

std::string CountFormatting::fileSize(int64_t bytes, const Locale& locale) {
    const uint64_t magnitude = bytes < 0 ? 0 - static_cast<uint64_t>(bytes) : static_cast<uint64_t>(bytes);
    if (magnitude < 1000) return noun(bytes, locale, "byte", "s");
    struct Unit {
        const char* name;
        int fractionDigits;
    };
    static constexpr std::array<Unit, 6> units{{{"kB", 0}, {"MB", 1}, {"GB", 2}, {"TB", 2}, {"PB", 2}, {"EB", 2}}};
    double scaled = static_cast<double>(magnitude) / 1000;
    size_t unit = 0;
    // Moves up a unit when rounding would show 1000 of this one ("1 MB", not "1000 kB").
    while (unit + 1 < units.size()) {
        const double step = std::pow(10.0, units[unit].fractionDigits);
        if (std::floor(scaled * step + 0.5) / step < 1000) break;
        scaled /= 1000;
        ++unit;
    }
    return decimal(bytes < 0 ? -scaled : scaled, units[unit].fractionDigits, locale) + " " + units[unit].name;
}

std::string CountFormatting::count(int64_t value, const Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString text = formatter(locale.identifier).formatInt(value, status).toString(status);
    if (U_FAILURE(status)) return std::to_string(value);
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::string CountFormatting::samples(int64_t value, const Locale& locale) { return noun(value, locale, "sample", "s"); }
std::string CountFormatting::stretches(int64_t value, const Locale& locale) {
    return noun(value, locale, "stretch", "es");
}
std::string CountFormatting::changes(int64_t value, const Locale& locale) { return noun(value, locale, "change", "s"); }
std::string CountFormatting::fileChanges(int64_t value, const Locale& locale) {
    return noun(value, locale, "file change", "s");
}
std::string CountFormatting::lanes(int64_t value, const Locale& locale) { return noun(value, locale, "lane", "s"); }
std::string CountFormatting::prompts(int64_t value, const Locale& locale) { return noun(value, locale, "prompt", "s"); }

}  // namespace morrowlake
