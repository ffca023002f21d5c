#pragma once

#include <string>

namespace morrowlake {

// A locale by its ICU identifier ("en_US", "de_DE").
struct Locale {
    std::string identifier;

    // The process locale as ICU reads it from the environment.
    static Locale current();

    bool operator==(const Locale&) const = default;
};

}  // namespace morrowlake
