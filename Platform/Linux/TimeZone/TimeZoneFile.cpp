#include "Platform/Linux/TimeZone/TimeZoneFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace morrowlake::platform::timezone {

namespace {

// ---- POSIX TZ strings

class RuleReader {
public:
    explicit RuleReader(std::string_view text) : text_(text) {}

    bool atEnd() const { return position_ >= text_.size(); }
    char peek() const { return atEnd() ? '\0' : text_[position_]; }
    bool take(char c) {
        if (peek() != c) return false;
        ++position_;
        return true;
    }

    // An alphabetic name of three or more letters, or one in angle brackets of letters,
    // digits, '+' and '-'.
    std::optional<std::string> name() {
        std::string result;
        if (take('<')) {
            while (!atEnd() && peek() != '>') {
                const char c = peek();
                if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-') return std::nullopt;
                result += c;
                ++position_;
            }
            if (!take('>')) return std::nullopt;
        } else {
            while (std::isalpha(static_cast<unsigned char>(peek()))) result += text_[position_++];
        }
        if (result.size() < 3) return std::nullopt;
        return result;
    }

    std::optional<int64_t> number(int64_t maximum) {
        if (!std::isdigit(static_cast<unsigned char>(peek()))) return std::nullopt;
        int64_t value = 0;
        while (std::isdigit(static_cast<unsigned char>(peek()))) {
            value = value * 10 + (text_[position_++] - '0');
            if (value > maximum) return std::nullopt;
        }
        return value;
    }

    // [+-]hh[:mm[:ss]], hours up to `maximumHours`.
    std::optional<int64_t> time(int64_t maximumHours) {
        int64_t sign = 1;
        if (take('-')) {
            sign = -1;
        } else {
            take('+');
        }
        const auto hours = number(maximumHours);
        if (!hours) return std::nullopt;
        int64_t seconds = *hours * 3600;
        if (take(':')) {
            const auto minutes = number(59);
            if (!minutes) return std::nullopt;
            seconds += *minutes * 60;
            if (take(':')) {
                const auto secs = number(59);
                if (!secs) return std::nullopt;
                seconds += *secs;
            }
        }
        return sign * seconds;
    }

    std::optional<PosixRule::Date> date() {
        PosixRule::Date date;
        if (take('J')) {
            const auto day = number(365);
            if (!day || *day < 1) return std::nullopt;
            date.kind = PosixRule::Date::Kind::julianNoLeap;
            date.day = static_cast<int>(*day);
        } else if (take('M')) {
            const auto month = number(12);
            if (!month || *month < 1 || !take('.')) return std::nullopt;
            const auto week = number(5);
            if (!week || *week < 1 || !take('.')) return std::nullopt;
            const auto weekday = number(6);
            if (!weekday) return std::nullopt;
            date.kind = PosixRule::Date::Kind::monthWeekDay;
            date.month = static_cast<int>(*month);
            date.week = static_cast<int>(*week);
            date.day = static_cast<int>(*weekday);
        } else {
            const auto day = number(365);
            if (!day) return std::nullopt;
            date.kind = PosixRule::Date::Kind::zeroBasedDay;
            date.day = static_cast<int>(*day);
        }
        if (take('/')) {
            const auto time = this->time(167);  // RFC 8536 allows −167 to 167 hours
            if (!time) return std::nullopt;
            date.time = *time;
        }
        return date;
    }

private:
    std::string_view text_;
    size_t position_ = 0;
};

bool isLeap(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t daysFromCivil(int64_t year, int64_t month, int64_t day) {
    year -= month <= 2 ? 1 : 0;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

int64_t yearOfDays(int64_t days) {
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t mp = (5 * dayOfYear + 2) / 153;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    return yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

int64_t floorDivide(int64_t a, int64_t b) { return a / b - ((a % b != 0 && ((a < 0) != (b < 0))) ? 1 : 0); }

int daysInMonth(int64_t year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeap(year) ? 29 : days[month - 1];
}

// Local seconds since 1970 (at UT offset 0) when a rule date's time falls in `year`.
int64_t localSeconds(const PosixRule::Date& date, int64_t year) {
    int64_t days = daysFromCivil(year, 1, 1);
    switch (date.kind) {
        case PosixRule::Date::Kind::julianNoLeap:
            days += date.day - 1 + (isLeap(year) && date.day >= 60 ? 1 : 0);
            break;
        case PosixRule::Date::Kind::zeroBasedDay:
            days += date.day;
            break;
        case PosixRule::Date::Kind::monthWeekDay: {
            const int64_t first = daysFromCivil(year, date.month, 1);
            const int64_t firstWeekday = ((first + 4) % 7 + 7) % 7;  // 1970-01-01 was a Thursday
            int64_t day = 1 + (date.day - firstWeekday + 7) % 7 + (date.week - 1) * 7;
            while (day > daysInMonth(year, date.month)) day -= 7;
            days = first + day - 1;
            break;
        }
    }
    return days * 86400 + date.time;
}

// ---- TZif

class ByteReader {
public:
    explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}

    bool has(uint64_t count) const { return count <= bytes_.size() - position_; }
    size_t position() const { return position_; }
    std::string_view take(size_t count) {
        std::string_view part = bytes_.substr(position_, count);
        position_ += count;
        return part;
    }
    uint32_t u32() {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data() + position_);
        position_ += 4;
        return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
    }
    int64_t i64() {
        const uint64_t high = u32();
        const uint64_t low = u32();
        return static_cast<int64_t>((high << 32) | low);
    }
    uint8_t u8() { return static_cast<uint8_t>(bytes_[position_++]); }
    std::string_view rest() const { return bytes_.substr(position_); }

private:
    std::string_view bytes_;
    size_t position_ = 0;
};

struct Header {
    int version = 1;
    uint32_t isutcnt = 0, isstdcnt = 0, leapcnt = 0, timecnt = 0, typecnt = 0, charcnt = 0;

    uint64_t dataSize(uint64_t timeSize) const {
        return uint64_t{timecnt} * timeSize + timecnt + uint64_t{typecnt} * 6 + charcnt +
               uint64_t{leapcnt} * (timeSize + 4) + isstdcnt + isutcnt;
    }
};

std::optional<Header> readHeader(ByteReader& reader) {
    if (!reader.has(44) || reader.take(4) != "TZif") return std::nullopt;
    Header header;
    const char version = reader.take(1)[0];
    if (version == '\0') {
        header.version = 1;
    } else if (version >= '2' && version <= '9') {
        header.version = version - '0';
    } else {
        return std::nullopt;
    }
    reader.take(15);
    header.isutcnt = reader.u32();
    header.isstdcnt = reader.u32();
    header.leapcnt = reader.u32();
    header.timecnt = reader.u32();
    header.typecnt = reader.u32();
    header.charcnt = reader.u32();
    if (header.typecnt == 0 || header.charcnt == 0) return std::nullopt;
    if ((header.isutcnt != 0 && header.isutcnt != header.typecnt) ||
        (header.isstdcnt != 0 && header.isstdcnt != header.typecnt)) {
        return std::nullopt;
    }
    return header;
}

std::optional<TimeZoneFile> readData(ByteReader& reader, const Header& header, bool wide) {
    if (!reader.has(header.dataSize(wide ? 8 : 4))) return std::nullopt;
    TimeZoneFile file;
    file.version = header.version;
    file.transitions.reserve(header.timecnt);
    for (uint32_t i = 0; i < header.timecnt; ++i) {
        const int64_t time = wide ? reader.i64() : int64_t{static_cast<int32_t>(reader.u32())};
        if (!file.transitions.empty() && time <= file.transitions.back()) return std::nullopt;
        file.transitions.push_back(time);
    }
    for (uint32_t i = 0; i < header.timecnt; ++i) {
        const uint8_t type = reader.u8();
        if (type >= header.typecnt) return std::nullopt;
        file.transitionTypes.push_back(type);
    }
    struct RawType {
        int32_t offset;
        bool isDST;
        uint8_t index;
    };
    std::vector<RawType> raw;
    for (uint32_t i = 0; i < header.typecnt; ++i) {
        const auto offset = static_cast<int32_t>(reader.u32());
        const uint8_t isDST = reader.u8();
        const uint8_t index = reader.u8();
        if (isDST > 1 || index >= header.charcnt || offset == INT32_MIN) return std::nullopt;
        raw.push_back({offset, isDST == 1, index});
    }
    const std::string_view chars = reader.take(header.charcnt);
    for (const RawType& type : raw) {
        const size_t end = chars.find('\0', type.index);
        if (end == std::string_view::npos) return std::nullopt;
        file.types.push_back({type.offset, type.isDST, std::string(chars.substr(type.index, end - type.index))});
    }
    reader.take(uint64_t{header.leapcnt} * (wide ? 12 : 8) + header.isstdcnt + header.isutcnt);
    return file;
}

}  // namespace

std::optional<PosixRule> PosixRule::parse(std::string_view text) {
    RuleReader reader(text);
    PosixRule rule;
    const auto standardName = reader.name();
    if (!standardName) return std::nullopt;
    const auto standardOffset = reader.time(24);
    if (!standardOffset) return std::nullopt;
    // TZ offsets count west of UTC; ours count east.
    rule.standard = {static_cast<int32_t>(-*standardOffset), false, *standardName};
    if (reader.atEnd()) return rule;

    const auto daylightName = reader.name();
    if (!daylightName) return std::nullopt;
    int64_t daylightOffset = *standardOffset - 3600;
    if (!reader.atEnd() && reader.peek() != ',') {
        const auto offset = reader.time(24);
        if (!offset) return std::nullopt;
        daylightOffset = *offset;
    }
    rule.daylight = LocalTimeType{static_cast<int32_t>(-daylightOffset), true, *daylightName};
    if (reader.atEnd()) {
        // No rule given: the United States rule POSIX names as the default.
        rule.start = Date{Date::Kind::monthWeekDay, 0, 3, 2, 7200};
        rule.end = Date{Date::Kind::monthWeekDay, 0, 11, 1, 7200};
        return rule;
    }
    if (!reader.take(',')) return std::nullopt;
    const auto start = reader.date();
    if (!start || !reader.take(',')) return std::nullopt;
    const auto end = reader.date();
    if (!end || !reader.atEnd()) return std::nullopt;
    rule.start = *start;
    rule.end = *end;
    return rule;
}

LocalTimeType PosixRule::typeAt(int64_t unixSeconds) const {
    if (!daylight) return standard;
    const int64_t year = yearOfDays(floorDivide(unixSeconds + standard.utOffset, 86400));
    const int64_t startsAt = localSeconds(start, year) - standard.utOffset;
    const int64_t endsAt = localSeconds(end, year) - daylight->utOffset;
    const bool inDaylight = startsAt < endsAt ? (unixSeconds >= startsAt && unixSeconds < endsAt)
                                              : !(unixSeconds >= endsAt && unixSeconds < startsAt);
    return inDaylight ? *daylight : standard;
}

std::optional<TimeZoneFile> TimeZoneFile::parse(std::string_view bytes) {
    ByteReader reader(bytes);
    const auto first = readHeader(reader);
    if (!first) return std::nullopt;
    if (first->version == 1) return readData(reader, *first, false);

    if (!reader.has(first->dataSize(4))) return std::nullopt;
    reader.take(first->dataSize(4));
    const auto second = readHeader(reader);
    if (!second) return std::nullopt;
    auto file = readData(reader, *second, true);
    if (!file) return std::nullopt;
    // The footer: a TZ string between two line feeds, possibly empty.
    const std::string_view rest = reader.rest();
    if (rest.size() < 2 || rest[0] != '\n') return std::nullopt;
    const size_t close = rest.find('\n', 1);
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view footer = rest.substr(1, close - 1);
    if (!footer.empty()) file->rule = PosixRule::parse(footer);
    return file;
}

LocalTimeType TimeZoneFile::typeAt(int64_t unixSeconds) const {
    if (transitions.empty() || unixSeconds < transitions.front()) {
        if (transitions.empty() && rule) return rule->typeAt(unixSeconds);
        return types.front();
    }
    if (unixSeconds >= transitions.back() && rule) return rule->typeAt(unixSeconds);
    const auto after = std::upper_bound(transitions.begin(), transitions.end(), unixSeconds);
    return types[transitionTypes[static_cast<size_t>(after - transitions.begin()) - 1]];
}

std::filesystem::path zoneDirectory() {
    const char* directory = std::getenv("TZDIR");
    if (directory != nullptr && *directory != '\0') return directory;
    return defaultDirectory;
}

bool isSafeIdentifier(std::string_view identifier) {
    if (identifier.empty() || identifier.size() > 255 || identifier.front() == '/') return false;
    size_t partStart = 0;
    for (size_t i = 0; i <= identifier.size(); ++i) {
        if (i == identifier.size() || identifier[i] == '/') {
            const std::string_view part = identifier.substr(partStart, i - partStart);
            if (part.empty() || part == "." || part == "..") return false;
            partStart = i + 1;
            continue;
        }
        const char c = identifier[i];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '+' && c != '.') return false;
    }
    return true;
}

std::optional<TimeZoneFile> load(std::string_view identifier, const std::filesystem::path& directory) {
    if (!isSafeIdentifier(identifier)) return std::nullopt;
    const std::filesystem::path path = directory / std::string(identifier);
    // Non-blocking so a FIFO in the way cannot hold the caller; only a regular file is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    struct stat status {};
    std::string bytes;
    bool ok = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
              static_cast<std::uintmax_t>(status.st_size) <= maximumFileSize;
    if (ok) {
        bytes.resize(static_cast<size_t>(status.st_size));
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            done += static_cast<size_t>(got);
        }
        bytes.resize(done);
    }
    ::close(fd);
    if (!ok) return std::nullopt;
    return TimeZoneFile::parse(bytes);
}

std::optional<std::string> abbreviation(std::string_view identifier, int64_t unixSeconds,
                                        const std::filesystem::path& directory) {
    const auto file = load(identifier, directory);
    if (!file) return std::nullopt;
    std::string text = file->typeAt(unixSeconds).abbreviation;
    if (text.empty()) return std::nullopt;
    return text;
}

}  // namespace morrowlake::platform::timezone
