#include "Platform/Linux/Text/UTF8Text.hpp"

#include <gtest/gtest.h>

namespace morrowlake::platform::text {
namespace {

TEST(UTF8TextTest, ValidTextPassesAndEachIllFormedSubpartBecomesOneReplacement) {
    const std::string r = "\xEF\xBF\xBD";
    struct Case {
        std::string input;
        std::string expected;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"Größe – 日本 😀", "Größe – 日本 😀"},
        {"a\xFF" "b", "a" + r + "b"},
        {"\xC3", r},                          // truncated at the end
        {"\xE6\x97" "x", r + "x"},            // truncated three-byte sequence is one subpart
        {"\xC0\xAF", r + r},                  // overlong lead byte
        {"\xED\xA0\x80", r + r + r},          // a surrogate
        {"\xF4\x90\x80\x80", r + r + r + r},  // beyond U+10FFFF
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases) EXPECT_EQ(validUTF8(c.input), c.expected) << c.input;
}

TEST(UTF8TextTest, Latin1BytesBecomeTheirCodePoints) {
    EXPECT_EQ(latin1ToUTF8("caf\xE9 \xFF"), "café ÿ");
    EXPECT_EQ(latin1ToUTF8("ascii"), "ascii");
}

}  // namespace
}  // namespace morrowlake::platform::text
