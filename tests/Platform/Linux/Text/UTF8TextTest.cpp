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

// Compound text as Xt and Motif clients set it: Latin-1 by default, UTF-8 and other sets
// switched in by escape sequences, which never reach the result.
TEST(UTF8TextTest, CompoundTextDecodesItsLatin1AndUTF8Segments) {
    const std::string r = "\xEF\xBF\xBD";
    struct Case {
        const char* name;
        std::string input;
        std::string expected;
    };
    const Case cases[] = {
        {"ascii", "xterm", "xterm"},
        {"latin-1 right half from the start", "Gr\xF6\xDF" "e", "Größe"},
        {"utf-8 segment", "a \x1B%G日本語 😀\x1B%@ b", "a 日本語 😀 b"},
        {"utf-8 segment to the end", "\x1B%G\xC3\xA9t\xC3\xA9", "été"},
        {"invalid utf-8 inside its segment", "\x1B%G\xFF\x1B%@!", r + "!"},
        {"latin-1 designated again", "\x1B-Acaf\xE9", "café"},
        {"ascii designated again", "\x1B(Bplain", "plain"},
        {"a two-byte set is not decoded", "x\x1B$(B\x46\x7C\x30\x21\x1B(By", "x" + r + r + "y"},
        {"another right half", "\x1B-B\xB1" "a", r + "a"},
        {"extended segment in utf-8", "\x1B%/1\x80\x8Butf-8\x02\xC3\xA9t\xC3\xA9!", "été!"},
        {"extended segment in latin-1", "\x1B%/1\x80\x8Biso8859-1\x02\xE9!", "é!"},
        {"extended segment in another set", "\x1B%/1\x80\x8Ciso8859-15\x02\xA4" "x", r + "x"},
        {"direction marks dropped", "\x9B" "2]abc\x9B]", "abc"},
        {"tab and newline kept, other controls dropped", "a\tb\nc\x01\x7F\x85", "a\tb\nc"},
        {"unknown escape dropped", "a\x1B#!Zb", "ab"},
        {"lone escape at the end", "a\x1B", "a"},
    };
    for (const auto& c : cases) EXPECT_EQ(compoundTextToUTF8(c.input), c.expected) << c.name;
}

}  // namespace
}  // namespace morrowlake::platform::text
