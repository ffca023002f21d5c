#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The compiled time zone files (TZif, RFC 8536) of the system's zone database: which
// abbreviation ("CET", "CEST", "+04") a zone uses at an instant. Plain Linux, nothing of ours.
namespace morrowlake::platform::timezone {

inline constexpr const char* defaultDirectory = "/usr/share/zoneinfo";
// Real zone files are a few kilobytes; anything far larger is not one.
inline constexpr std::uintmax_t maximumFileSize = 1 << 20;

// One local time type of a zone.
struct LocalTimeType {
    int32_t utOffset = 0;  // seconds east of UTC
    bool isDST = false;
    std::string abbreviation;

    bool operator==(const LocalTimeType&) const = default;
};

// The rule of a POSIX TZ string ("CET-1CEST,M3.5.0,M10.5.0/3"), which a version 2+ file
// carries for instants after its last transition.
struct PosixRule {
    // A rule date: Jn (1…365, February 29 never counted), n (0…365) or Mm.w.d.
    struct Date {
        enum class Kind { julianNoLeap, zeroBasedDay, monthWeekDay };
        Kind kind = Kind::monthWeekDay;
        int day = 0;    // Jn, n, or the weekday (0 Sunday) of Mm.w.d
        int month = 0;  // Mm.w.d only
        int week = 0;   // Mm.w.d only; 5 is the last
        int64_t time = 7200;  // local seconds after midnight; may be negative or beyond a day
        bool operator==(const Date&) const = default;
    };

    LocalTimeType standard;
    std::optional<LocalTimeType> daylight;
    Date start;  // when daylight time begins, in standard local time
    Date end;    // when it ends, in daylight local time

    // None when the text is not a valid TZ string.
    static std::optional<PosixRule> parse(std::string_view text);
    LocalTimeType typeAt(int64_t unixSeconds) const;

    bool operator==(const PosixRule&) const = default;
};

struct TimeZoneFile {
    int version = 1;                      // 1, 2, 3 or 4
    std::vector<int64_t> transitions;     // ascending Unix seconds
    std::vector<uint8_t> transitionTypes; // an index into `types` per transition
    std::vector<LocalTimeType> types;     // at least one
    std::optional<PosixRule> rule;        // the footer of a version 2+ file, when it has one

    // None when the bytes are not a complete, consistent TZif file. A version 2+ file is read
    // from its 64-bit data; a footer that does not parse is ignored.
    static std::optional<TimeZoneFile> parse(std::string_view bytes);
    // The type in force at an instant: type 0 before the first transition, the footer's rule
    // after the last when there is one, else the last transition's type.
    LocalTimeType typeAt(int64_t unixSeconds) const;
};

// $TZDIR when set and not empty, else /usr/share/zoneinfo.
std::filesystem::path zoneDirectory();
// Whether an identifier may name a file under the zone directory: relative, of the
// characters zone names use, and without "." or ".." parts.
bool isSafeIdentifier(std::string_view identifier);
// The zone's file under `directory`; none when the identifier is unsafe, or the file is
// missing, not a regular file, larger than `maximumFileSize` or not a valid TZif file.
std::optional<TimeZoneFile> load(std::string_view identifier, const std::filesystem::path& directory = zoneDirectory());
// The zone's abbreviation at an instant; none when it has no readable file or the
// abbreviation is empty.
std::optional<std::string> abbreviation(std::string_view identifier, int64_t unixSeconds,
                                        const std::filesystem::path& directory = zoneDirectory());

}  // namespace morrowlake::platform::timezone
