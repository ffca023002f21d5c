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

}  // namespace
}  // namespace morrowlake
