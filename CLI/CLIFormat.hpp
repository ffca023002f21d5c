#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace morrowlake {

struct DayRecord;
struct Event;

// The tool's shared formatting of instants, byte counts, event lines and day-record lines.
// Widths count characters as the user perceives them.
struct CLIFormat {
    // "yyyy-MM-dd HH:mm:ss" in the local time zone (en_US_POSIX).
    static std::string timestamp(int64_t seconds);
    // "0 B" for 0 or less; else B, KB, MB or GB (at most three divisions by 1024): "512 B", "1.5 MB".
    static std::string bytes(int64_t count);
    static std::string line(const Event& event);
    static std::string line(const DayRecord& record);

    // Spaces up to `width` characters, or a single space after a text of `width` or more.
    static std::string padded(std::string_view text, size_t width);
    // The text with every control character but the line feed (C0, DEL, C1) as U+FFFD: window
    // titles, file names and network names come from outside and must not drive the terminal.
    static std::string printable(std::string_view text);
    // The first `keep` characters and "…" when the text has more than `limit` characters.
    static std::string cut(std::string_view text, size_t limit, size_t keep);
};

}  // namespace morrowlake
