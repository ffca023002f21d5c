#include "Core/Foundation/CountFormatting.hpp"

#include <gtest/gtest.h>

#include <limits>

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

TEST(CountFormattingTest, FileSizesUseDecimalUnits) {
    struct Case {
        int64_t bytes;
        const char* english;
        const char* german;
    } cases[] = {
        {0, "0 bytes", "0 bytes"},
        {1, "1 byte", "1 byte"},
        {999, "999 bytes", "999 bytes"},
        {1000, "1 kB", "1 kB"},
        {1499, "1 kB", "1 kB"},
        {1500, "2 kB", "2 kB"},
        {999'499, "999 kB", "999 kB"},
        {999'500, "1 MB", "1 MB"},  // rounding moves up a unit rather than showing "1000 kB"
        {1'048'576, "1 MB", "1 MB"},
        {1'550'000, "1.6 MB", "1,6 MB"},
        {262'144'000, "262.1 MB", "262,1 MB"},
        {999'960'000, "1 GB", "1 GB"},
        {1'250'000'000, "1.25 GB", "1,25 GB"},
        {4'400'000'000'000, "4.4 TB", "4,4 TB"},
        {std::numeric_limits<int64_t>::max(), "9.22 EB", "9,22 EB"},
        {-2'500'000, "-2.5 MB", "-2,5 MB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(CountFormatting::fileSize(c.bytes, kEnglish), c.english);
        EXPECT_EQ(CountFormatting::fileSize(c.bytes, kGerman), c.german);
    }
}

}  // namespace
}  // namespace morrowlake
