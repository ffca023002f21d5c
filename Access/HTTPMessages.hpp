#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Access/AccessJSON.hpp"
#include "Core/Foundation/JSONWriter.hpp"
#include "Core/Foundation/MorrowlakeError.hpp"

namespace morrowlake {

// Why a request head could not be read. The server answers 431 for headersTooLarge, a fixed
// 400 for malformed (the sentence stays in our log) and waits for more bytes on incomplete.
class HTTPParseError : public MorrowlakeError {
public:
    enum class Kind { malformed, incomplete, headersTooLarge };

    static HTTPParseError malformed(std::string message) { return HTTPParseError(Kind::malformed, std::move(message)); }
    static HTTPParseError incomplete();
    static HTTPParseError headersTooLarge();

    Kind kind() const { return kind_; }
    // The sentence of malformed; empty for the other kinds.
    const std::string& message() const { return message_; }

    friend bool operator==(const HTTPParseError& a, const HTTPParseError& b) {
        return a.kind_ == b.kind_ && a.message_ == b.message_;
    }

private:
    HTTPParseError(Kind kind, std::string message);

    Kind kind_;
    std::string message_;
};

// One request on the loopback API. A plain value: the parser fills everything but the body,
// which the server reads after the head.
struct HTTPRequest {
    static constexpr size_t maxHeaderBytes = 8192;
    static constexpr size_t maxBodyBytes = 65536;

    std::string method;   // as received: methods are case-sensitive
    std::string target;   // as received: escapes and "+" kept
    std::string version;  // "HTTP/1.0" or "HTTP/1.1" when parsed
    std::map<std::string, std::string> headers;  // names lower-cased, values trimmed
    std::vector<uint8_t> body;

    HTTPRequest() = default;
    // Lower-cases every header name; of two names that differ only in case the first kept wins.
    HTTPRequest(std::string method, std::string target, std::string version = "HTTP/1.1",
                const std::map<std::string, std::string>& headers = {}, std::vector<uint8_t> body = {});

    friend bool operator==(const HTTPRequest&, const HTTPRequest&) = default;

    // The value of the header named `name` in any letter case, or nothing.
    std::optional<std::string> header(std::string_view name) const;
    // The target before the first "?", not decoded.
    std::string path() const;
    // The path split at "/", empty pieces dropped, each piece decoded (so %2F stays inside one).
    std::vector<std::string> pathComponents() const;
    // Decoded keys to decoded values; the first of a repeated key wins, an empty key is skipped.
    std::map<std::string, std::string> query() const;
    // The token of an `authorization` header of scheme bearer (any case), or nothing.
    std::optional<std::string> bearerToken() const;

    // Where the empty line that ends a head lies: `content` is where the last line's end
    // begins, `bodyOffset` the first byte after the empty line. Lines may end in CR LF or a
    // bare LF here; parseHead refuses the latter.
    struct HeadEnd {
        size_t content = 0;
        size_t bodyOffset = 0;
        bool found() const { return bodyOffset > 0; }
    };
    // Searches from `from`, which may be up to three bytes before the new data.
    static HeadEnd headEnd(std::string_view data, size_t from = 0);

    struct Head;
    // Reads the head at the start of `data` as RFC 9112 writes it: lines end in CR LF, the
    // request line is three parts with single spaces, names are tokens, no obs-fold, no
    // control characters in values, Content-Length is digits only. Throws HTTPParseError.
    static Head parseHead(std::span<const uint8_t> data);
    static Head parseHead(std::string_view data);

    // One target part: "+" as a space, then percent-decoding into UTF-8; where that fails,
    // the text with "+" replaced and every escape as written.
    static std::string decode(std::string_view part);
};

// A Host value cut at its port: an IPv6 literal loses its brackets; `port` is the text after
// the colon that ends the name (none without one, empty for "localhost:").
struct HTTPHost {
    std::string_view name;
    std::optional<std::string_view> port;
    bool isLiteral = false;  // in brackets
    bool junk = false;       // text after the closing bracket that is no port

    // None for a bracket that is never closed. Text after a closing bracket that does not
    // begin with a colon is no port.
    static std::optional<HTTPHost> split(std::string_view value);
    // No port, an empty one, or plain decimal digits.
    bool portIsDigits() const;
    // A name of host characters (an IPv6 literal of hex digits, colons and dots) and no port
    // or a non-empty one: no path, no user, nothing after the bracket.
    bool isWellFormed() const;
};

struct HTTPRequest::Head {
    HTTPRequest request;  // with an empty body
    int64_t contentLength = 0;
    size_t bodyOffset = 0;  // from the start of the data to the first body byte
};

// One answer. Header names are kept as written and go out in byte order.
struct HTTPResponse {
    int status = 200;
    std::map<std::string, std::string> headers;
    std::vector<uint8_t> body;

    friend bool operator==(const HTTPResponse&, const HTTPResponse&) = default;

    // The fixed JSON headers with `extra` set over them, and the body unchanged.
    static HTTPResponse json(int status, std::string_view body, const std::map<std::string, std::string>& extra = {});
    static HTTPResponse json(int status, std::span<const uint8_t> body,
                             const std::map<std::string, std::string>& extra = {});
    // An access record in its pretty access JSON; "{}" when it cannot be encoded.
    template <class Record>
        requires requires(const Record& record) { { record.json() } -> std::same_as<nlohmann::json>; }
    static HTTPResponse json(int status, const Record& record) {
        std::string text;
        try {
            text = AccessJSON::data(record, true);
        } catch (const AccessJSON::EncodingError&) {
            text = "{}";
        } catch (const JSONWriteError&) {
            text = "{}";
        }
        return json(status, std::string_view(text));
    }
    // {"error": {"code", "message"}, "schema_version": 2}, pretty.
    static HTTPResponse error(int status, std::string_view code, std::string_view message,
                              const std::map<std::string, std::string>& extra = {});

    // Status line, the headers with the true "Content-Length", an empty line, the body.
    std::vector<uint8_t> serialized() const;
    // The body as UTF-8, ill-formed sequences as U+FFFD.
    std::string bodyString() const;

    // The reason phrase of a status; "Status" for one without its own.
    static std::string_view reason(int status);
};

}  // namespace morrowlake
