#include "Core/Foundation/Locale.hpp"

#include <unicode/locid.h>

namespace morrowlake {

Locale Locale::current() { return Locale{icu::Locale::getDefault().getName()}; }

}  // namespace morrowlake
