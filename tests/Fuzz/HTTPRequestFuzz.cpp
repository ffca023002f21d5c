// libFuzzer target: the head parser and every accessor on arbitrary bytes. Nothing may crash
// or leak, a parsed head stays within its limit, and each failure kind fits the data it saw.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Access/HTTPMessages.hpp"

using morrowlake::HTTPParseError;
using morrowlake::HTTPRequest;
using morrowlake::HTTPResponse;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const bool terminated = bytes.find("\r\n\r\n") != std::string_view::npos;
    try {
        const HTTPRequest::Head head = HTTPRequest::parseHead(bytes);
        check(terminated);
        check(head.bodyOffset >= 4 && head.bodyOffset <= size);
        check(head.bodyOffset - 4 <= HTTPRequest::maxHeaderBytes);
        check(bytes.substr(head.bodyOffset - 4, 4) == "\r\n\r\n");
        check(head.contentLength >= 0);
        check(head.request.body.empty());
        check(!head.request.method.empty() && !head.request.target.empty() && !head.request.version.empty());
        check(head.request.headers.find("transfer-encoding") == head.request.headers.end());
        check(head.request.version == "HTTP/1.1" || head.request.version == "HTTP/1.0");
        if (auto host = head.request.header("host")) {
            const std::optional<morrowlake::HTTPHost> parts = morrowlake::HTTPHost::split(*host);
            check(!parts || parts->portIsDigits());
        }
        for (const auto& [name, value] : head.request.headers) {
            check(head.request.header(name) == value);
            check(HTTPRequest("GET", "/", "HTTP/1.1", {{name, value}}).headers.count(name) == 1);
        }
        const std::string path = head.request.path();
        check(head.request.target.compare(0, path.size(), path) == 0);
        for (const std::string& component : head.request.pathComponents()) check(!component.empty());
        for (const auto& [key, value] : head.request.query()) check(!key.empty());
        (void)head.request.bearerToken();
    } catch (const HTTPParseError& error) {
        switch (error.kind()) {
            case HTTPParseError::Kind::incomplete: check(!terminated && size <= HTTPRequest::maxHeaderBytes); break;
            case HTTPParseError::Kind::headersTooLarge: check(size > HTTPRequest::maxHeaderBytes); break;
            case HTTPParseError::Kind::malformed: check(terminated && !error.message().empty()); break;
        }
    }

    // The same bytes as a target and as a header value through the accessors, unparsed.
    const HTTPRequest raw("GET", std::string(bytes), "HTTP/1.1", {{"Authorization", std::string(bytes)}});
    (void)raw.pathComponents();
    (void)raw.query();
    (void)raw.bearerToken();
    (void)HTTPRequest::decode(bytes);

    // And as a response body: the written length is the body's.
    HTTPResponse response = HTTPResponse::json(200, bytes, {{"Content-Length", "1"}});
    const std::vector<uint8_t> written = response.serialized();
    check(written.size() > size);
    check(std::string_view(reinterpret_cast<const char*>(written.data()) + written.size() - size, size) == bytes);
    (void)response.bodyString();
    return 0;
}
