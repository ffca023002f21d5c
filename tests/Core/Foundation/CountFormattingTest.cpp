#include "Core/Foundation/CountFormatting.hpp"

#include <gtest/gtest.h>

namespace morrowlake {
namespace {

const Locale kEnglish{"en_US"};
const Locale kGerman{"de_DE"};

TEST(CountFormattingTest, CountsUseTheLocalesGrouping) {
    struct Case {
        int64_t value;
        const char* english;
        const char* german;
    } cases[] = {
        {0, "0", "0"},
        {999, "999", "999"},
        {1204, "1,204", "1.204"},
        {12345, "12,345", "12.345"},
        {1234567, "1,234,567", "1.234.567"},
        {-1234, "-1,234", "-1.234"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(CountFormatting::count(c.value, kEnglish), c.english);
        EXPECT_EQ(CountFormatting::count(c.value, kGerman), c.german);
    }
    EXPECT_FALSE(CountFormatting::count(42).empty());
}

TEST(CountFormattingTest, NounsArePluralUnlessTheCountIsOne) {
    using Noun = std::string (*)(int64_t, const Locale&);
    struct Case {
        Noun noun;
        const char* one;
        const char* none;
        const char* many;  // for 1234
    } cases[] = {
        {&CountFormatting::samples, "1 sample", "0 samples", "1,234 samples"},
        {&CountFormatting::stretches, "1 stretch", "0 stretches", "1,234 stretches"},
        {&CountFormatting::changes, "1 change", "0 changes", "1,234 changes"},
        {&CountFormatting::fileChanges, "1 file change", "0 file changes", "1,234 file changes"},
        {&CountFormatting::lanes, "1 lane", "0 lanes", "1,234 lanes"},
        {&CountFormatting::prompts, "1 prompt", "0 prompts", "1,234 prompts"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.one);
        EXPECT_EQ(c.noun(1, kEnglish), c.one);
        EXPECT_EQ(c.noun(0, kEnglish), c.none);
        EXPECT_EQ(c.noun(1234, kEnglish), c.many);
    }
    EXPECT_EQ(CountFormatting::changes(12345, kGerman), "12.345 changes");
    EXPECT_EQ(CountFormatting::stretches(-1, kEnglish), "-1 stretches");
}

}  // namespace
}  // namespace morrowlake
