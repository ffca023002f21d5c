#include "Core/CaptureRules/TextFold.hpp"

#include <gtest/gtest.h>

namespace morrowlake {
namespace {

struct FoldCase {
    const char* input;
    const char* expected;
};

TEST(TextFoldTest, FoldsCaseDiacriticsDashesAndWhiteSpace) {
    const FoldCase cases[] = {
        {"", ""},
        {"Plain", "plain"},
        {"CAFÉ", "cafe"},
        {"café", "cafe"},
        {"Cafe\xCC\x81", "cafe"},               // e + combining acute
        {"\xC3\x89\xE2\x80\x93x", "e-x"},        // É, en dash, x
        {"a\xE2\x80\x94" "b", "a-b"},            // em dash
        {"a\xE2\x88\x92" "b", "a-b"},            // minus sign
        {"a\xE2\x80\x91" "b", "a-b"},            // non-breaking hyphen
        {"a\xC2\xA0\xC2\xA0\xC2\xA0" "b", "a b"},  // run of no-break spaces
        {"a\xE2\x80\xAF" "b", "a b"},            // narrow no-break space
        {"  a \t\n b  ", "a b"},
        {"Stra\xC3\x9F" "e", "strasse"},
        {"\xEF\xAC\x81le", "file"},               // the "fi" ligature
        {"\xEF\xBC\xA1\xEF\xBC\xA2", "ab"},       // full-width letters
    };
    for (const FoldCase& c : cases) {
        EXPECT_EQ(TextFold::fold(c.input), c.expected) << c.input;
    }
}

TEST(TextFoldTest, IsIdempotentAndKeepsOtherScripts) {
    const char* inputs[] = {"Ünïcödé – Tëxt", "Привет Мир", "日本語のテキスト", "한국어", "ΣΊΣΥΦΟΣ", "a\xC2\xA0-\xC2\xA0" "b"};
    for (const char* input : inputs) {
        std::string once = TextFold::fold(input);
        EXPECT_FALSE(once.empty()) << input;
        EXPECT_EQ(TextFold::fold(once), once) << input;
    }
    EXPECT_EQ(TextFold::fold("Привет"), "привет");
    EXPECT_EQ(TextFold::fold("한국어"), "한국어");  // Hangul decomposes and recomposes whole
}

TEST(TextFoldTest, InvalidUTF8DoesNotThrow) {
    EXPECT_NO_THROW(TextFold::fold(std::string("a\xFF\xFE" "b", 4)));
}

}  // namespace
}  // namespace morrowlake
