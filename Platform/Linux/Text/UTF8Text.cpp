#include "Platform/Linux/Text/UTF8Text.hpp"

#include <algorithm>
#include <cstddef>

namespace morrowlake::platform::text {

std::string validUTF8(std::string_view bytes) {
    static constexpr std::string_view replacement = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        unsigned char c = p[i];
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        std::size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;  // bounds of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0) low = 0xA0;
            if (c == 0xED) high = 0x9F;  // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0) low = 0x90;
            if (c == 0xF4) high = 0x8F;
        } else {
            out += replacement;
            ++i;
            continue;
        }
        std::size_t taken = 1;
        bool valid = true;
        while (taken < length) {
            if (i + taken >= n) {
                valid = false;
                break;
            }
            unsigned char next = p[i + taken];
            unsigned char lo = taken == 1 ? low : 0x80;
            unsigned char hi = taken == 1 ? high : 0xBF;
            if (next < lo || next > hi) {
                valid = false;
                break;
            }
            ++taken;
        }
        if (valid) out.append(bytes.substr(i, length));
        else out += replacement;
        i += taken;
    }
    return out;
}

std::string latin1ToUTF8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out.push_back(ch);
        } else {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

// What one half (GL or GR) of the code table holds: the set this decoder knows (ASCII on the
// left, Latin-1 on the right), or another with `width` bytes per character.
struct CodeHalf {
    bool known = true;
    std::size_t width = 1;
};

std::string lowercased(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace

std::string compoundTextToUTF8(std::string_view bytes) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const std::size_t n = bytes.size();
    std::string out;
    out.reserve(n);
    CodeHalf left, right;  // the initial state: ASCII and Latin-1
    std::size_t i = 0;
    while (i < n) {
        unsigned char c = at(i);
        if (c == 0x1B) {
            // ESC, intermediates 0x20-0x2F, one final byte 0x30-0x7E.
            std::size_t j = i + 1;
            while (j < n && at(j) >= 0x20 && at(j) <= 0x2F) ++j;
            if (j >= n) break;
            const std::string_view intermediates = bytes.substr(i + 1, j - i - 1);
            const unsigned char final = at(j);
            if (final < 0x30 || final > 0x7E) {
                i = j;  // not a sequence: whatever follows is read on its own
                continue;
            }
            i = j + 1;
            if (intermediates == "%" && final == 'G') {
                std::size_t end = bytes.find("\x1B%@", i);
                out += validUTF8(bytes.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i));
                i = end == std::string_view::npos ? n : end + 3;
            } else if (intermediates == "%/" && final >= '0' && final <= '4') {
                // Extended segment: two length bytes M L, then the set's name, STX and the text.
                if (i + 2 > n || at(i) < 0x80 || at(i + 1) < 0x80) {
                    i = n;
                    break;
                }
                std::size_t length = (at(i) - 0x80) * 128u + (at(i + 1) - 0x80);
                i += 2;
                std::string_view body = bytes.substr(i, std::min(length, n - i));
                i += body.size();
                std::size_t stx = body.find('\x02');
                if (stx == std::string_view::npos) continue;
                std::string name = lowercased(body.substr(0, stx));
                std::string_view text = body.substr(stx + 1);
                if (name == "utf-8") out += validUTF8(text);
                else if (name == "iso8859-1") out += latin1ToUTF8(text);
                else
                    for (std::size_t k = 0; k < text.size(); ++k) out += replacement;
            } else if (intermediates == "(") {
                left = {final == 'B', 1};
            } else if (intermediates == ")") {
                right = {false, 1};
            } else if (intermediates == "-") {
                right = {final == 'A', 1};
            } else if (intermediates == "$(") {
                left = {false, 2};
            } else if (intermediates == "$)") {
                right = {false, 2};
            }
            continue;  // any other sequence is dropped
        }
        if (c == 0x9B) {
            // CSI: parameters and intermediates, then a final byte; direction marks ("CSI 1 ]").
            std::size_t j = i + 1;
            while (j < n && at(j) >= 0x20 && at(j) <= 0x3F) ++j;
            i = j < n && at(j) >= 0x40 && at(j) <= 0x7E ? j + 1 : j;
            continue;
        }
        if (c == '\t' || c == '\n' || c == ' ') {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) {
            ++i;
            continue;
        }
        const bool isRight = c >= 0xA0;
        const CodeHalf& half = isRight ? right : left;
        if (half.known) {
            if (isRight) out += latin1ToUTF8(bytes.substr(i, 1));
            else out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        // A character of a set not decoded here: its bytes all lie in the same half.
        std::size_t taken = 0;
        while (taken < half.width && i < n && (at(i) >= 0xA0) == isRight && (at(i) & 0x7F) > 0x20 && at(i) != 0x7F &&
               at(i) != 0xFF) {
            ++i;
            ++taken;
        }
        if (taken == 0) ++i;
        out += replacement;
    }
    return out;
}

}  // namespace morrowlake::platform::text
