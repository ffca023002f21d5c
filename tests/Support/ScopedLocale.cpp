#include "Support/ScopedLocale.hpp"

#include <unicode/locid.h>

namespace morrowlake::testing {

ScopedLocale::ScopedLocale(const char* identifier) : previous_(icu::Locale::getDefault().getName()) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale(identifier), status);
}

ScopedLocale::~ScopedLocale() {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale(previous_.c_str()), status);
}

}  // namespace morrowlake::testing
