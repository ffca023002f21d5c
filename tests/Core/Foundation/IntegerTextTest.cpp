#include "Core/Foundation/IntegerText.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace morrowlake {
namespace {

TEST(IntegerTextTest, ReadsASignedRunOfDigitsAndNothingElse) {
    struct Case {
        const char* text;
        std::optional<int> value;
    } cases[] = {
        {"2024", 2024},
        {"07", 7},
        {"+3", 3},
        {"-12", -12},
        {"0", 0},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"12a", std::nullopt},
        {" 12", std::nullopt},
        {"1.5", std::nullopt},
        {"99999999999", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IntegerText::decimal(c.text), c.value);
    }
}

TEST(IntegerTextTest, Decimal64TakesTheWholeSignedRangeAndOneSignOnly) {
    struct Case {
        const char* text;
        std::optional<int64_t> value;
    } cases[] = {
        {"1700000000", 1700000000},
        {"+42", 42},
        {"-42", -42},
        {"0012", 12},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"99999999999", 99999999999},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"+-5", std::nullopt},
        {"--5", std::nullopt},
        {"++5", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"5\n", std::nullopt},
        {"0x10", std::nullopt},
        {"1e3", std::nullopt},
        {"\xD9\xA3", std::nullopt},  // ARABIC-INDIC DIGIT THREE
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IntegerText::decimal64(c.text), c.value);
    }
}

}  // namespace
}  // namespace morrowlake
