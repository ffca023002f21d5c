#include "Core/Foundation/CountFormatting.hpp"

#include <unicode/numberformatter.h>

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

}  // namespace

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
