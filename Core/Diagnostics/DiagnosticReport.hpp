#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Core/Calendar/Calendar.hpp"
#include "Core/Foundation/Clock.hpp"

namespace morrowlake {

// The plain-text report a user sends to support: ordered sections of label/value rows and
// free lines, rendered into one text. The document never scrubs; its builder hands it
// scrubbed values and scrubs the rendered text once more.
struct DiagnosticReport {
    struct Row {
        std::string label;
        std::string value;

        bool operator==(const Row&) const = default;
    };

    struct Section {
        std::string title;
        std::vector<Row> rows;
        std::vector<std::string> lines;

        bool operator==(const Section&) const = default;
    };

    Instant createdAt{};
    std::vector<Section> sections;
    std::string text;

    bool operator==(const DiagnosticReport&) const = default;

    // The seven opening lines of every report (the third is empty).
    static std::vector<std::string> preamble(Instant createdAt, const Calendar& calendar = Calendar::current());
    // The whole text: the preamble, then each section, lines joined with "\n" and one more at the end.
    static std::string render(const std::vector<Section>& sections, Instant createdAt,
                              const Calendar& calendar = Calendar::current());
    // "Morrowlake diagnostic report yyyy-MM-dd HHmm.txt" in local time.
    std::string fileName(const Calendar& calendar = Calendar::current()) const;
};

// Formatting helpers shared by every report section. Numbers never go through the C
// locale, which the environment may have set to use a decimal comma.
struct DiagnosticFormat {
    // "999 bytes", "1.5 KB", … decimal units up to TB.
    static std::string bytes(int64_t count);
    // "1,234" grouped by threes.
    static std::string count(int64_t value);
    // "never", "just now", "59 s ago", "1 min ago", "47 h ago", "2 d ago".
    static std::string age(std::optional<int64_t> ts, Instant now);
    // "0 min", "1 h 0 min", "2 d 0 h".
    static std::string duration(double seconds);
    // "UTC+01:00", "UTC−03:30" (U+2212 for negative offsets).
    static std::string utcOffset(int64_t secondsEastOfUTC);
    // Seconds east of UTC of the calendar's zone at `instant`.
    static int64_t offsetFromGMT(Instant instant, const Calendar& calendar);
};

}  // namespace morrowlake
