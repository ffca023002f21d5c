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

// tchar of RFC 9110: the characters of methods and header names.
bool isTokenCharacter(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool isToken(std::string_view text) { return !text.empty() && std::all_of(text.begin(), text.end(), isTokenCharacter); }

bool isControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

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

HTTPRequest::HeadEnd HTTPRequest::headEnd(std::string_view data, size_t from) {
    // The blank line ends the head whether its lines end in CR LF or a bare LF, so a head of
    // bare LFs is refused when it ends instead of waiting for a CR LF that never comes.
    for (size_t at = data.find('\n', from); at != std::string_view::npos; at = data.find('\n', at + 1)) {
        size_t next = at + 1;
        if (next < data.size() && data[next] == '\r') ++next;
        if (next < data.size() && data[next] == '\n') {
            const size_t lineEnd = at > 0 && data[at - 1] == '\r' ? at - 1 : at;
            return HeadEnd{lineEnd, next + 1};
        }
    }
    return HeadEnd{};
}

HTTPRequest::Head HTTPRequest::parseHead(std::string_view data) {
    const HeadEnd bounds = headEnd(data);
    if (!bounds.found()) {
        if (data.size() > maxHeaderBytes) throw HTTPParseError::headersTooLarge();
        throw HTTPParseError::incomplete();
    }
    if (bounds.content > maxHeaderBytes) throw HTTPParseError::headersTooLarge();
    const std::string_view head = data.substr(0, bounds.bodyOffset);
    if (!isValidUTF8(head)) throw HTTPParseError::malformed("The request head is not UTF-8.");

    // Every line ends in CR LF (RFC 9112 allows a bare LF; this server refuses it, as it does
    // a CR anywhere else), up to the empty line that ends the head.
    std::vector<std::string_view> lines;
    for (size_t start = 0;;) {
        const size_t lineEnd = head.find('\n', start);
        if (lineEnd == start || head[lineEnd - 1] != '\r') {
            throw HTTPParseError::malformed("A line of the request head ends in a bare LF, not CR LF.");
        }
        const std::string_view line = head.substr(start, lineEnd - 1 - start);
        if (line.find('\r') != std::string_view::npos) throw HTTPParseError::malformed("A bare CR in the request head.");
        if (line.empty() && !lines.empty()) break;
        lines.push_back(line);
        start = lineEnd + 1;
    }

    if (lines.front().empty()) throw HTTPParseError::malformed("Empty request line.");
    // method SP target SP version, single spaces, nothing more.
    const std::string_view requestLine = lines.front();
    const size_t firstSpace = requestLine.find(' ');
    const size_t secondSpace = firstSpace == std::string_view::npos ? firstSpace : requestLine.find(' ', firstSpace + 1);
    if (secondSpace == std::string_view::npos || requestLine.find(' ', secondSpace + 1) != std::string_view::npos ||
        firstSpace == 0 || secondSpace == firstSpace + 1 || secondSpace + 1 == requestLine.size()) {
        throw HTTPParseError::malformed("Malformed request line.");
    }
    const std::string_view method = requestLine.substr(0, firstSpace);
    const std::string_view target = requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    const std::string_view version = requestLine.substr(secondSpace + 1);

    if (version != "HTTP/1.1" && version != "HTTP/1.0") {
        throw HTTPParseError::malformed("Only HTTP/1.0 and HTTP/1.1 are served.");
    }
    // Compared as bytes, never case-mapped: a method is an ASCII token.
    if (!isToken(method)) throw HTTPParseError::malformed("The method is not an HTTP token.");
    if (std::any_of(target.begin(), target.end(), [](char c) { return isControl(c); })) {
        throw HTTPParseError::malformed("The request target holds a control character.");
    }

    Head result;
    result.request.method = std::string(method);
    result.request.target = std::string(target);
    result.request.version = std::string(version);

    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (line.front() == ' ' || line.front() == '\t') {
            throw HTTPParseError::malformed("A header line continues the one before it (obs-fold).");
        }
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) throw HTTPParseError::malformed("Malformed header line.");
        // No blank before the colon either: it is no token character.
        if (!isToken(line.substr(0, colon))) throw HTTPParseError::malformed("A header name is not an HTTP token.");
        const std::string_view rawValue = line.substr(colon + 1);
        if (std::any_of(rawValue.begin(), rawValue.end(), [](char c) { return c != '\t' && isControl(c); })) {
            throw HTTPParseError::malformed("A header value holds a control character.");
        }
        std::string name = lowercased(line.substr(0, colon));
        std::string value = trimmed(rawValue);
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
        if (!parts || !parts->isWellFormed()) throw HTTPParseError::malformed("The Host header is not a host and port.");
    }
    if (auto length = headers.find("content-length"); length != headers.end()) {
        const std::string& digits = length->second;
        if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            throw HTTPParseError::malformed("Content-Length is not a number of bytes.");
        }
        // Beyond 64 bits is beyond any limit: the reader answers 413.
        int64_t value = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        result.contentLength = error == std::errc() && end == digits.data() + digits.size() ? value : INT64_MAX;
    }
    result.bodyOffset = bounds.bodyOffset;
    return result;
}

std::optional<HTTPHost> HTTPHost::split(std::string_view value) {
    HTTPHost host{value, std::nullopt};
    if (!value.empty() && value.front() == '[') {
        const size_t close = value.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host.name = value.substr(1, close - 1);
        host.isLiteral = true;
        const std::string_view rest = value.substr(close + 1);
        if (!rest.empty() && rest.front() == ':') {
            host.port = rest.substr(1);
        } else {
            host.junk = !rest.empty();
        }
    } else if (const size_t colon = value.rfind(':'); colon != std::string_view::npos) {
        host.name = value.substr(0, colon);
        host.port = value.substr(colon + 1);
    }
    return host;
}

bool HTTPHost::isWellFormed() const {
    if (port && port->empty()) return false;
    if (isLiteral) {
        return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
                   return hexDigit(c) >= 0 || c == ':' || c == '.';
               }) && !junk;
    }
    // reg-name or IPv4: unreserved, sub-delims and escapes; no path, no user part.
    return std::all_of(name.begin(), name.end(), [](char c) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
        return std::string_view("-._~!$&'()*+,;=%").find(c) != std::string_view::npos;
    });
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
