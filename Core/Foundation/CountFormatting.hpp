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
    // A file size in decimal units (1 kB = 1000 bytes): "512 bytes", "12 kB", "262.1 MB",
    // "1.25 GB"; no fraction digits for kB, one for MB, two from GB on, trailing zeros dropped.
    static std::string fileSize(int64_t bytes, const Locale& locale = Locale::current());
};

}  // namespace morrowlake
