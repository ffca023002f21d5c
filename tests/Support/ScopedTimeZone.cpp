#include "Support/ScopedTimeZone.hpp"

#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <ctime>
#include <memory>

namespace morrowlake::testing {
namespace {

std::string defaultZoneID() {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    icu::UnicodeString id;
    zone->getID(id);
    std::string out;
    id.toUTF8String(out);
    return out;
}

void adoptDefault(const std::string& id) {
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id)));
}

}  // namespace

ScopedTimeZone::ScopedTimeZone(const char* zone) : tz_("TZ", zone), previousDefault_(defaultZoneID()) {
    ::tzset();
    if (zone) adoptDefault(zone);
}

ScopedTimeZone::~ScopedTimeZone() {
    adoptDefault(previousDefault_);
    // tz_ restores TZ after this body; the C library re-reads it on the next tzset.
}

}  // namespace morrowlake::testing
