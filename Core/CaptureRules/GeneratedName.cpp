#include "Core/CaptureRules/GeneratedName.hpp"

#include <array>

namespace morrowlake {

namespace {

bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool isLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isHex(unsigned char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isSeparator(unsigned char c) { return c == '-' || c == '_' || c == '.' || c == ':' || c == ' ' || c == '+'; }
unsigned char lower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }

bool onlyDigits(std::string_view s) {
    for (unsigned char c : s) {
        if (!isDigit(c)) return false;
    }
    return !s.empty();
}

bool isUUID(std::string_view s) {
    if (s.size() != 36) return false;
    for (size_t i = 0; i < s.size(); ++i) {
        bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen ? s[i] != '-' : !isHex(static_cast<unsigned char>(s[i]))) return false;
    }
    return true;
}

bool isLongHex(std::string_view s) {
    if (s.size() <= 15) return false;
    bool digit = false;
    for (unsigned char c : s) {
        if (!isHex(c)) return false;
        digit = digit || isDigit(c);
    }
    return digit;
}

// Timestamps and serials: "2024-05-01_10-32-07", "1714555927.123".
bool isDigitsWithSeparators(std::string_view s) {
    size_t digits = 0;
    for (unsigned char c : s) {
        if (isDigit(c)) {
            ++digits;
        } else if (!isSeparator(c)) {
            return false;
        }
    }
    return digits > 9;
}

// The shapes a name has on its own, without any prefix.
bool looksRandom(std::string_view s) {
    return (s.size() >= 5 && onlyDigits(s)) || isLongHex(s) || isUUID(s) || isDigitsWithSeparators(s);
}

// The part after a generated prefix: alphanumeric (separators allowed) with at least one digit.
bool isRandomRest(std::string_view rest) {
    if (looksRandom(rest)) return true;
    if (rest.size() < 4) return false;
    bool digit = false;
    for (unsigned char c : rest) {
        if (isDigit(c)) {
            digit = true;
        } else if (!isLetter(c) && !isSeparator(c)) {
            return false;
        }
    }
    return digit;
}

bool hasGeneratedPrefix(std::string_view s) {
    static constexpr std::array<std::string_view, 6> prefixes{"tmp", "temp", "run", "job", "build", "task"};
    for (std::string_view prefix : prefixes) {
        if (s.size() <= prefix.size() + 1) continue;
        bool matches = true;
        for (size_t i = 0; i < prefix.size(); ++i) {
            if (lower(static_cast<unsigned char>(s[i])) != prefix[i]) {
                matches = false;
                break;
            }
        }
        if (!matches || !isSeparator(static_cast<unsigned char>(s[prefix.size()]))) continue;
        if (isRandomRest(s.substr(prefix.size() + 1))) return true;
    }
    return false;
}

bool lettersOnly(std::string_view s) {
    for (unsigned char c : s) {
        if (!isLetter(c)) return false;
    }
    return true;
}

}  // namespace

bool GeneratedName::isGenerated(std::string_view bytes, size_t start, size_t end, std::optional<size_t> dot,
                                bool isLeaf) {
    if (end > bytes.size() || start >= end) return false;
    std::string_view component = bytes.substr(start, end - start);
    if (component.size() < 5 || lettersOnly(component)) return false;

    std::string_view examined = component;
    if (isLeaf && dot && *dot > start && *dot < end && end - *dot - 1 < 14) {
        examined = bytes.substr(start, *dot - start);
    }
    if (examined.size() < 5 || lettersOnly(examined)) return false;
    return looksRandom(examined) || hasGeneratedPrefix(examined);
}

bool GeneratedName::isGenerated(std::string_view component, bool isLeaf) {
    std::optional<size_t> dot;
    if (component.size() > 1) {
        size_t found = component.rfind('.');
        if (found != std::string_view::npos && found >= 1) dot = found;
    }
    return isGenerated(component, 0, component.size(), dot, isLeaf);
}

}  // namespace morrowlake
