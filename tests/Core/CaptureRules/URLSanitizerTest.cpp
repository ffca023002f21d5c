#include "Core/CaptureRules/URLSanitizer.hpp"

#include <gtest/gtest.h>

namespace morrowlake {
namespace {

struct StripCase {
    const char* input;
    const char* expected;
};

TEST(URLSanitizerTest, StrippedKeepsSchemeHostPortAndPathOnly) {
    const StripCase cases[] = {
        {"https://example.com/a/b?q=1#frag", "https://example.com/a/b"},
        {"https://example.com", "https://example.com"},
        {"https://example.com/", "https://example.com/"},
        {"HTTPS://Example.COM/Path", "https://example.com/Path"},
        {"http://example.com:8080/x?y", "http://example.com:8080/x"},
        {"https://user:secret@example.com/private", "https://example.com/private"},
        {"https://user@example.com:444/", "https://example.com:444/"},
        {"https://a@b@example.com/x", "https://example.com/x"},
        {"http://[::1]:8080/status?token=x", "http://[::1]:8080/status"},
        {"http://user:pw@[2001:DB8::1]/", "http://[2001:db8::1]/"},
        {"javascript:alert(document.cookie)", "javascript:"},
        {"JavaScript:void(0)?x", "javascript:"},
        {"data:text/html;base64,PGgxPg==", "data:"},
        {"mailto:someone@example.com?subject=hi", "mailto:someone@example.com"},
        {"file:///home/u/notes.txt#top", "file:///home/u/notes.txt"},
        {"about:blank", "about:blank"},
        {"example.com/search?q=secret", "example.com/search"},
        {"not a url #with fragment", "not a url "},
        {"https://user:pw@host:port/x?q", "https://host:port/x"},
        {"https://[::1/x?q", "https://[::1/x"},
        {"", ""},
        {"?only=query", ""},
    };
    for (const StripCase& c : cases) {
        std::string once = URLSanitizer::stripped(c.input);
        EXPECT_EQ(once, c.expected) << c.input;
        EXPECT_EQ(URLSanitizer::stripped(once), once) << "not idempotent: " << c.input;
    }
}

TEST(URLSanitizerTest, StrippedIfWebStripsOnlyWebAddresses) {
    EXPECT_EQ(URLSanitizer::strippedIfWeb(std::nullopt), std::nullopt);
    EXPECT_EQ(URLSanitizer::strippedIfWeb(std::string("HTTPS://X.org/a?b")), "https://x.org/a");
    EXPECT_EQ(URLSanitizer::strippedIfWeb(std::string("http://x.org/?secret")), "http://x.org/");
    // Files, paths and other schemes come back untouched, query and all.
    EXPECT_EQ(URLSanitizer::strippedIfWeb(std::string("file:///tmp/a?b")), "file:///tmp/a?b");
    EXPECT_EQ(URLSanitizer::strippedIfWeb(std::string("/home/u/report?.txt")), "/home/u/report?.txt");
    EXPECT_EQ(URLSanitizer::strippedIfWeb(std::string("httpx://a?b")), "httpx://a?b");
    EXPECT_EQ(URLSanitizer::strippedIfWeb(std::string("")), "");
}

}  // namespace
}  // namespace morrowlake
