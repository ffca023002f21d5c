#include "Support/MacWords.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace morrowlake::testing {
namespace {

bool isWordByte(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

std::string lowered(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

bool holdsWord(std::string_view text, std::string_view word) {
    const bool anyCase = word == "keychain" || word == "menu bar" || word == "menu-bar";
    const std::string haystack = anyCase ? lowered(text) : std::string(text);
    for (size_t at = haystack.find(word); at != std::string::npos; at = haystack.find(word, at + 1)) {
        const size_t end = at + word.size();
        const bool starts = at == 0 || !isWordByte(haystack[at - 1]) || !isWordByte(word.front());
        const bool ends = end == haystack.size() || !isWordByte(haystack[end]) || !isWordByte(word.back());
        if (starts && ends) return true;
    }
    return false;
}

void appendUTF8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

// A literal's body as the program holds it: \u and \U escapes as UTF-8, the simple ones as
// their characters; any other escape left as written.
std::string unescaped(std::string_view body) {
    std::string out;
    for (size_t at = 0; at < body.size(); ++at) {
        if (body[at] != '\\' || at + 1 >= body.size()) {
            out += body[at];
            continue;
        }
        const char kind = body[at + 1];
        const size_t digits = kind == 'u' ? 4 : kind == 'U' ? 8 : 0;
        if (digits > 0 && at + 2 + digits <= body.size()) {
            appendUTF8(out, uint32_t(std::stoul(std::string(body.substr(at + 2, digits)), nullptr, 16)));
            at += 1 + digits;
            continue;
        }
        switch (kind) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case '"': out += '"'; break;
            case '\'': out += '\''; break;
            case '\\': out += '\\'; break;
            default: out.append(body.substr(at, 2)); break;
        }
        ++at;
    }
    return out;
}

}  // namespace

const std::vector<std::string_view>& macWords() {
    static const std::vector<std::string_view> words = {
        "Mac",  "macOS",        "Finder",       "keychain",  "System Settings", "System Preferences",
        "Dock", "menu bar",     "menu-bar",     "Accessibility", "Touch ID",    "Spotlight",
        "\u2318",
    };
    return words;
}

std::vector<std::string> macWordsIn(std::string_view text) {
    std::vector<std::string> found;
    for (std::string_view word : macWords())
        if (holdsWord(text, word)) found.emplace_back(word);
    return found;
}

std::vector<SourceLiteral> sourceLiterals(std::string_view source) {
    std::vector<SourceLiteral> literals;
    int line = 1;
    bool joining = false;  // only blanks and line breaks since the last literal ended
    size_t at = 0;
    while (at < source.size()) {
        const char c = source[at];
        if (c == '\n') {
            ++line;
            ++at;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r') {
            ++at;
            continue;
        }
        if (source.substr(at, 2) == "//") {
            while (at < source.size() && source[at] != '\n') ++at;
            continue;
        }
        if (source.substr(at, 2) == "/*") {
            const size_t end = source.find("*/", at + 2);
            const size_t stop = end == std::string_view::npos ? source.size() : end + 2;
            line += int(std::count(source.begin() + long(at), source.begin() + long(stop), '\n'));
            at = stop;
            continue;
        }
        if (c == '\'') {  // a character literal, or a digit separator
            if (at > 0 && std::isxdigit(static_cast<unsigned char>(source[at - 1])) != 0 && at + 1 < source.size() &&
                std::isxdigit(static_cast<unsigned char>(source[at + 1])) != 0) {
                ++at;
                continue;
            }
            ++at;
            while (at < source.size() && source[at] != '\'' && source[at] != '\n') at += source[at] == '\\' ? 2 : 1;
            ++at;
            joining = false;
            continue;
        }
        const bool raw = c == 'R' && at + 1 < source.size() && source[at + 1] == '"' &&
                         (at == 0 || !isWordByte(source[at - 1]) || source.substr(at - 2, 2) == "u8");
        if (c == '"' || raw) {
            const int startLine = line;
            std::string text;
            if (raw) {
                const size_t open = source.find('(', at + 2);
                const std::string closing = ")" + std::string(source.substr(at + 2, open - at - 2)) + "\"";
                const size_t close = source.find(closing, open);
                text = std::string(source.substr(open + 1, close - open - 1));
                line += int(std::count(text.begin(), text.end(), '\n'));
                at = close + closing.size();
            } else {
                ++at;
                while (at < source.size() && source[at] != '"' && source[at] != '\n') {
                    const size_t step = source[at] == '\\' ? 2 : 1;
                    text.append(source.substr(at, step));
                    at += step;
                }
                ++at;
            }
            if (!raw) text = unescaped(text);
            if (joining && !literals.empty()) {
                literals.back().text += text;
            } else {
                literals.push_back({startLine, std::move(text)});
            }
            joining = true;
            continue;
        }
        joining = false;
        ++at;
    }
    return literals;
}

}  // namespace morrowlake::testing
