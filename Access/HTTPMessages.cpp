#include "Access/HTTPMessages.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <charconv>
#include <utility>

#include "Access/AccessSchema.hpp"
#include "Access/JSONValue.hpp"
#include "Core/Foundation/UnicodeTrim.hpp"
#include "Platform/Linux/Text/UTF8Text.hpp"

namespace morrowlake {
namespace {

constexpr std::string_view headTerminator = "\r\n\r\n";

bool isASCIIText(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Full Unicode case mapping, as header names and methods are compared; ASCII stays quick.
std::string lowercased(std::string_view text) {
    if (isASCIIText(text)) {
        std::string result(text);
        for (char& c : result) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return result;
    }
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
    unicode.toLower(icu::Locale::getRoot());
    std::string result;
    unicode.toUTF8String(result);
    return result;
}

std::string uppercased(std::string_view text) {
    if (isASCIIText(text)) {
        std::string result(text);
        for (char& c : result) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
        return result;
    }
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
    unicode.toUpper(icu::Locale::getRoot());
    std::string result;
    unicode.toUTF8String(result);
    return result;
}

bool isValidUTF8(std::string_view text) { return platform::text::validUTF8(text) == text; }

std::string trimmed(std::string_view text) { return UnicodeTrim::trimmingHorizontalWhitespace(text); }

// Pieces between separators, empty ones dropped.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::string> percentDecoded(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            bytes.push_back(text[i]);
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = hexDigit(text[i + 1]);
        const int low = hexDigit(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    if (!isValidUTF8(bytes)) return std::nullopt;
    return bytes;
}

// A signed 64-bit decimal: digits after an optional sign, nothing else.
std::optional<int64_t> int64Value(std::string_view text) {
    std::string_view digits = text;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    // from_chars takes a leading "-" but not "+".
    std::string_view number = text.front() == '+' ? text.substr(1) : text;
    int64_t value = 0;
    auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
    return value;
}

}  // namespace

HTTPParseError::HTTPParseError(Kind kind, std::string message)
    : MorrowlakeError(kind == Kind::malformed        ? message
                      : kind == Kind::incomplete     ? std::string("The request head has not fully arrived yet.")
                                                     : std::string("The request head is larger than 8192 bytes.")),
      kind_(kind),
      message_(std::move(message)) {}

HTTPParseError HTTPParseError::incomplete() { return HTTPParseError(Kind::incomplete, ""); }
HTTPParseError HTTPParseError::headersTooLarge() { return HTTPParseError(Kind::headersTooLarge, ""); }

HTTPRequest::HTTPRequest(std::string method, std::string target, std::string version,
                         const std::map<std::string, std::string>& headers, std::vector<uint8_t> body)
    : method(std::move(method)), target(std::move(target)), version(std::move(version)), body(std::move(body)) {
    for (const auto& [name, value] : headers) this->headers.emplace(lowercased(name), value);
}

std::optional<std::string> HTTPRequest::header(std::string_view name) const {
    auto found = headers.find(lowercased(name));
    if (found == headers.end()) return std::nullopt;
    return found->second;
}

std::string HTTPRequest::path() const {
    size_t question = target.find('?');
    return target.substr(0, question);
}

std::vector<std::string> HTTPRequest::pathComponents() const {
    const std::string whole = path();
    std::vector<std::string> components;
    for (std::string_view segment : split(whole, '/')) components.push_back(decode(segment));
    return components;
}

std::map<std::string, std::string> HTTPRequest::query() const {
    std::map<std::string, std::string> result;
    size_t question = target.find('?');
    if (question == std::string::npos) return result;
    const std::string_view text = std::string_view(target).substr(question + 1);
    for (std::string_view piece : split(text, '&')) {
        size_t equals = piece.find('=');
        std::string key = decode(piece.substr(0, equals));
        if (key.empty()) continue;
        std::string value = equals == std::string_view::npos ? std::string() : decode(piece.substr(equals + 1));
        result.emplace(std::move(key), std::move(value));
    }
    return result;
}

std::optional<std::string> HTTPRequest::bearerToken() const {
    std::optional<std::string> value = header("authorization");
    if (!value) return std::nullopt;
    std::string_view text = *value;
    // Leading blanks are skipped; the second piece is everything after the first blank that
    // follows the scheme.
    size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) return std::nullopt;
    size_t space = text.find(' ', start);
    // Blanks that only trail the scheme leave one piece.
    if (space == std::string_view::npos || text.find_first_not_of(' ', space) == std::string_view::npos) {
        return std::nullopt;
    }
    if (lowercased(text.substr(start, space - start)) != "bearer") return std::nullopt;
    return trimmed(text.substr(space + 1));
}

std::string HTTPRequest::decode(std::string_view part) {
    std::string spaced(part);
    std::replace(spaced.begin(), spaced.end(), '+', ' ');
    if (std::optional<std::string> decoded = percentDecoded(spaced)) return std::move(*decoded);
    return spaced;
}

HTTPRequest::Head HTTPRequest::parseHead(std::string_view data) {
    const size_t end = data.find(headTerminator);
    if (end == std::string_view::npos) {
        if (data.size() > maxHeaderBytes) throw HTTPParseError::headersTooLarge();
        throw HTTPParseError::incomplete();
    }
    if (end > maxHeaderBytes) throw HTTPParseError::headersTooLarge();
    const std::string_view head = data.substr(0, end);
    if (!isValidUTF8(head)) throw HTTPParseError::malformed("The request head is not UTF-8.");

    // Only CR LF ends a line; a lone CR or LF stays in its line.
    std::vector<std::string_view> lines;
    for (size_t start = 0;;) {
        size_t lineEnd = head.find("\r\n", start);
        if (lineEnd == std::string_view::npos) {
            lines.push_back(head.substr(start));
            break;
        }
        lines.push_back(head.substr(start, lineEnd - start));
        start = lineEnd + 2;
    }

    if (lines.front().empty()) throw HTTPParseError::malformed("Empty request line.");
    std::vector<std::string_view> parts = split(lines.front(), ' ');
    if (parts.size() < 2) throw HTTPParseError::malformed("Malformed request line.");

    Head result;
    result.request.method = uppercased(parts[0]);
    result.request.target = std::string(parts[1]);
    result.request.version = parts.size() > 2 ? std::string(parts[2]) : std::string("HTTP/1.1");

    if (result.request.version != "HTTP/1.1" && result.request.version != "HTTP/1.0") {
        throw HTTPParseError::malformed("Only HTTP/1.0 and HTTP/1.1 are served.");
    }

    for (size_t i = 1; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        if (line.empty()) continue;
        size_t colon = line.find(':');
        if (colon == std::string_view::npos) throw HTTPParseError::malformed("Malformed header line.");
        std::string name = lowercased(trimmed(line.substr(0, colon)));
        std::string value = trimmed(line.substr(colon + 1));
        // A repeat that could make us and a proxy in front read different requests is refused;
        // any other repeat keeps the first value.
        if (auto first = result.request.headers.find(name); first != result.request.headers.end()) {
            if (name == "host") throw HTTPParseError::malformed("Two Host headers.");
            if (name == "content-length" && first->second != value) {
                throw HTTPParseError::malformed("Two different Content-Length headers.");
            }
            continue;
        }
        result.request.headers.emplace(std::move(name), std::move(value));
    }

    const auto& headers = result.request.headers;
    if (headers.contains("transfer-encoding")) {
        throw HTTPParseError::malformed("Transfer-Encoding is not supported; send the body with Content-Length.");
    }
    if (auto host = headers.find("host"); host != headers.end()) {
        const std::optional<HTTPHost> parts = HTTPHost::split(host->second);
        if (parts && !parts->portIsDigits()) throw HTTPParseError::malformed("The Host port is not a number.");
    }
    if (auto length = headers.find("content-length"); length != headers.end()) {
        std::optional<int64_t> value = int64Value(length->second);
        if (value && *value < 0) throw HTTPParseError::malformed("Negative Content-Length.");
        result.contentLength = value.value_or(0);
    }
    result.bodyOffset = end + headTerminator.size();
    return result;
}

std::optional<HTTPHost> HTTPHost::split(std::string_view value) {
    HTTPHost host{value, std::nullopt};
    if (!value.empty() && value.front() == '[') {
        const size_t close = value.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host.name = value.substr(1, close - 1);
        const std::string_view rest = value.substr(close + 1);
        if (!rest.empty() && rest.front() == ':') host.port = rest.substr(1);
    } else if (const size_t colon = value.rfind(':'); colon != std::string_view::npos) {
        host.name = value.substr(0, colon);
        host.port = value.substr(colon + 1);
    }
    return host;
}

bool HTTPHost::portIsDigits() const {
    return !port || std::all_of(port->begin(), port->end(), [](char c) { return c >= '0' && c <= '9'; });
}

HTTPRequest::Head HTTPRequest::parseHead(std::span<const uint8_t> data) {
    return parseHead(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

HTTPResponse HTTPResponse::json(int status, std::string_view body, const std::map<std::string, std::string>& extra) {
    HTTPResponse response;
    response.status = status;
    response.headers = {
        {"Content-Type", "application/json; charset=utf-8"},
        {"Cache-Control", "no-store"},
        {"X-Content-Type-Options", "nosniff"},
        {"Connection", "close"},
    };
    for (const auto& [name, value] : extra) response.headers[name] = value;
    response.body.assign(body.begin(), body.end());
    return response;
}

HTTPResponse HTTPResponse::json(int status, std::span<const uint8_t> body, const std::map<std::string, std::string>& extra) {
    return json(status, std::string_view(reinterpret_cast<const char*>(body.data()), body.size()), extra);
}

HTTPResponse HTTPResponse::error(int status, std::string_view code, std::string_view message,
                                 const std::map<std::string, std::string>& extra) {
    const JSONValue value = JSONValue::object({
        {"error", JSONValue::object({{"code", code}, {"message", message}})},
        {"schema_version", AccessSchema::version},
    });
    return json(status, std::string_view(value.encoded(true)), extra);
}

std::vector<uint8_t> HTTPResponse::serialized() const {
    std::map<std::string, std::string> written = headers;
    written["Content-Length"] = std::to_string(body.size());

    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason(status)) + "\r\n";
    for (const auto& [name, value] : written) head += name + ": " + value + "\r\n";
    head += "\r\n";

    std::vector<uint8_t> bytes(head.begin(), head.end());
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

std::string HTTPResponse::bodyString() const {
    return platform::text::validUTF8(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
}

std::string_view HTTPResponse::reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 202: return "Accepted";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 408: return "Request Timeout";
        case 413: return "Content Too Large";
        case 431: return "Request Header Fields Too Large";
        case 500: return "Internal Server Error";
        case 503: return "Service Unavailable";
        default: return "Status";
    }
}

}  // namespace morrowlake
