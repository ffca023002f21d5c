#include "Core/CaptureRules/URLSanitizer.hpp"

#include <algorithm>
#include <cctype>

namespace morrowlake {

namespace {

std::string lowered(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

std::string_view cutAtQueryOrFragment(std::string_view text) {
    return text.substr(0, std::min(text.find_first_of("?#"), text.size()));
}

// The scheme's length when the text starts with one (letter, then letters, digits,
// "+", "-" or ".", then ":"), else 0.
size_t schemeLength(std::string_view text) {
    if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0]))) return 0;
    for (size_t i = 1; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == ':') return i;
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return 0;
    }
    return 0;
}

bool isScriptOrData(std::string_view scheme) {
    return scheme == "javascript" || scheme == "vbscript" || scheme == "data";
}

bool isDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// "host[:port]" of an authority without user information, host lower-cased; none when
// the host or port is malformed (an unclosed "[", a port that is not digits).
std::optional<std::string> hostAndPort(std::string_view authority) {
    std::string_view host = authority;
    std::string_view port;
    bool hasPort = false;
    if (!authority.empty() && authority[0] == '[') {
        size_t close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = authority.substr(0, close + 1);
        std::string_view rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest[0] != ':') return std::nullopt;
            hasPort = true;
            port = rest.substr(1);
        }
    } else if (size_t colon = authority.find(':'); colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        hasPort = true;
        port = authority.substr(colon + 1);
    }
    if (!isDigits(port)) return std::nullopt;
    std::string result = lowered(host);
    if (hasPort && !port.empty()) result += ":" + std::string(port);
    return result;
}

}  // namespace

std::string URLSanitizer::stripped(std::string_view address) {
    std::string_view beforeQuery = cutAtQueryOrFragment(address);
    size_t schemeEnd = schemeLength(beforeQuery);
    if (schemeEnd == 0) return std::string(beforeQuery);

    std::string scheme = lowered(beforeQuery.substr(0, schemeEnd));
    if (isScriptOrData(scheme)) return scheme + ":";

    std::string_view rest = beforeQuery.substr(schemeEnd + 1);
    if (rest.substr(0, 2) != "//") {
        // An opaque address such as "mailto:": the scheme and what follows it.
        return scheme + ":" + std::string(rest);
    }
    rest.remove_prefix(2);
    size_t authorityEnd = std::min(rest.find('/'), rest.size());
    std::string_view authority = rest.substr(0, authorityEnd);
    std::string_view path = rest.substr(authorityEnd);
    // Credentials go whatever else the authority holds.
    if (size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);

    std::optional<std::string> host = hostAndPort(authority);
    if (!host) return scheme + "://" + std::string(authority) + std::string(path);
    return scheme + "://" + *host + std::string(path);
}

std::optional<std::string> URLSanitizer::strippedIfWeb(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::string head = lowered(std::string_view(*text).substr(0, 8));
    if (head.starts_with("http://") || head.starts_with("https://")) return stripped(*text);
    return text;
}

}  // namespace morrowlake
