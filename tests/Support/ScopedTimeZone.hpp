#pragma once

#include <string>

#include "Support/TemporaryDirectory.hpp"

namespace morrowlake::testing {

// Fixes the process time zone (TZ, the C library and ICU's default) for the
// life of the object and restores the old one.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone);
    ~ScopedTimeZone();
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    ScopedEnvironment tz_;
    std::string previousDefault_;
};

}  // namespace morrowlake::testing
