#pragma once

#include <string>

namespace morrowlake::testing {

// Fixes ICU's default locale, which counts are grouped by, for the life of the object.
class ScopedLocale {
public:
    explicit ScopedLocale(const char* identifier);
    ~ScopedLocale();
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

private:
    std::string previous_;
};

}  // namespace morrowlake::testing
