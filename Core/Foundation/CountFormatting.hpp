#pragma once

#include <cstdint>
#include <string>

#include "Core/Foundation/Locale.hpp"

namespace morrowlake {

// Counts with the locale's digit grouping, and the nouns that follow them.
struct CountFormatting {
    // "1,204" in English, "1.204" in German.
    static std::string count(int64_t value, const Locale& locale = Locale::current());
    static std::string samples(int64_t value, const Locale& locale = Locale::current());
    static std::string stretches(int64_t value, const Locale& locale = Locale::current());
    static std::string changes(int64_t value, const Locale& locale = Locale::current());
    static std::string fileChanges(int64_t value, const Locale& locale = Locale::current());
    static std::string lanes(int64_t value, const Locale& locale = Locale::current());
    static std::string prompts(int64_t value, const Locale& locale = Locale::current());
};

}  // namespace morrowlake
