#include "Core/Diagnostics/DiagnosticReport.hpp"

#include <cmath>
#include <cstdio>
#include <ctime>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "Core/Events/Trim.hpp"

namespace morrowlake {
namespace {

constexpr size_t labelWidth = 18;

std::string upperCased(const std::string& text) {
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
    unicode.toUpper(icu::Locale::getRoot());
    std::string out;
    unicode.toUTF8String(out);
    return out;
}

// One decimal, rounded half away from zero like "%.1f" on the value's binary form, with a
// point whatever the process locale says.
std::string oneDecimal(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.1f", value);
    std::string text = buffer;
    for (char& c : text) {
        if (c == ',') c = '.';
    }
    return text;
}

}  // namespace

std::vector<std::string> DiagnosticReport::preamble(Instant createdAt, const Calendar& calendar) {
    return {
        "Morrowlake diagnostic report",
        "Created " + calendar.format(createdAt, "yyyy-MM-dd HH:mm") + " (" +
            DiagnosticFormat::utcOffset(DiagnosticFormat::offsetFromGMT(createdAt, calendar)) +
            std::string(") on this computer. It has not been sent anywhere."),
        "",
        "It leaves out window titles, website addresses, file and folder names, prompts, Wi-Fi",
        std::string("names and your computer's name. Text it could not vouch for is replaced"),
        "with a placeholder such as \u2039path\u203A. Read it before you send it; delete anything you",
        "would rather keep to yourself.",
    };
}

std::string DiagnosticReport::render(const std::vector<Section>& sections, Instant createdAt,
                                     const Calendar& calendar) {
    std::vector<std::string> lines = preamble(createdAt, calendar);
    for (const Section& section : sections) {
        lines.emplace_back();
        lines.push_back(upperCased(section.title));
        for (const Row& row : section.rows) {
            std::string line = "  " + row.label;
            size_t characters = Trim::characterCount(row.label);
            if (characters < labelWidth) line.append(labelWidth - characters, ' ');
            line += " " + row.value;
            lines.push_back(std::move(line));
        }
        for (const std::string& text : section.lines) {
            lines.push_back(text.empty() ? std::string() : "  " + text);
        }
    }
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += '\n';
    }
    return text;
}

std::string DiagnosticReport::fileName(const Calendar& calendar) const {
    return "Morrowlake diagnostic report " + calendar.format(createdAt, "yyyy-MM-dd HHmm") + ".txt";
}

std::string DiagnosticFormat::bytes(int64_t count) {
    if (count < 1000) return std::to_string(count) + " bytes";
    static const char* const units[] = {"KB", "MB", "GB", "TB"};
    double quotient = static_cast<double>(count) / 1000.0;
    size_t unit = 0;
    while (quotient >= 1000.0 && unit + 1 < std::size(units)) {
        quotient /= 1000.0;
        ++unit;
    }
    return oneDecimal(quotient) + " " + units[unit];
}

std::string DiagnosticFormat::count(int64_t value) {
    std::string digits = std::to_string(value);
    size_t start = digits[0] == '-' ? 1 : 0;
    std::string out = digits.substr(0, start);
    size_t length = digits.size() - start;
    for (size_t i = 0; i < length; ++i) {
        if (i > 0 && (length - i) % 3 == 0) out += ',';
        out += digits[start + i];
    }
    return out;
}

std::string DiagnosticFormat::age(std::optional<int64_t> ts, Instant now) {
    if (!ts) return "never";
    int64_t nowSeconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    // Subtraction in 128 bits: a stored timestamp far in the past must not overflow.
    __int128 d = static_cast<__int128>(nowSeconds) - *ts;
    if (d < 1) return "just now";
    if (d <= 59) return std::to_string(static_cast<int64_t>(d)) + " s ago";
    if (d <= 3599) return std::to_string(static_cast<int64_t>(d / 60)) + " min ago";
    if (d <= 172799) return std::to_string(static_cast<int64_t>(d / 3600)) + " h ago";
    __int128 days = d / 86400;
    if (days > INT64_MAX) days = INT64_MAX;
    return std::to_string(static_cast<int64_t>(days)) + " d ago";
}

std::string DiagnosticFormat::duration(double seconds) {
    if (!std::isfinite(seconds)) seconds = 0;
    double minutes = std::trunc(seconds / 60.0);
    if (minutes > 9.2e18) minutes = 9.2e18;
    if (minutes < -9.2e18) minutes = -9.2e18;
    int64_t m = static_cast<int64_t>(minutes);
    if (m <= 59) return std::to_string(m) + " min";
    if (m <= 2879) return std::to_string(m / 60) + " h " + std::to_string(m % 60) + " min";
    return std::to_string(m / 1440) + " d " + std::to_string((m % 1440) / 60) + " h";
}

std::string DiagnosticFormat::utcOffset(int64_t secondsEastOfUTC) {
    std::string sign = secondsEastOfUTC < 0 ? "\u2212" : "+";
    int64_t s = secondsEastOfUTC < 0 ? -secondsEastOfUTC : secondsEastOfUTC;
    int64_t hours = s / 3600;
    int64_t minutes = s / 60 - hours * 60;
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld", static_cast<long long>(hours),
                  static_cast<long long>(minutes));
    return "UTC" + sign + buffer;
}

int64_t DiagnosticFormat::offsetFromGMT(Instant instant, const Calendar& calendar) {
    Calendar::Components local = calendar.components(instant);
    std::tm fields{};
    fields.tm_year = local.year - 1900;
    fields.tm_mon = local.month - 1;
    fields.tm_mday = local.day;
    fields.tm_hour = local.hour;
    fields.tm_min = local.minute;
    fields.tm_sec = local.second;
    int64_t asUTC = static_cast<int64_t>(timegm(&fields));
    int64_t actual = std::chrono::duration_cast<std::chrono::seconds>(instant.time_since_epoch()).count();
    // Whole seconds of the instant, floored, so a fractional instant gives the zone's offset.
    if (std::chrono::duration_cast<std::chrono::seconds>(instant.time_since_epoch()) > instant.time_since_epoch()) {
        --actual;
    }
    return asUTC - actual;
}

}  // namespace morrowlake
