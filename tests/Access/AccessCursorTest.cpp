#include "Access/AccessCursor.hpp"

#include <gtest/gtest.h>

#include <cstdint>

#include "Access/AccessError.hpp"
#include "Core/Events/Event.hpp"

namespace morrowlake {
namespace {

TEST(AccessCursorTest, MakeJoinsTimestampAndRowID) {
    Event event;
    event.ts = 1712311200;
    event.id = 42;
    EXPECT_EQ(AccessCursor::make(event), "1712311200.42");
    event.id.reset();
    EXPECT_EQ(AccessCursor::make(event), "1712311200.0");
    EXPECT_EQ(AccessCursor::make(-5, 9223372036854775807), "-5.9223372036854775807");
}

TEST(AccessCursorTest, ParseTakesTwoSignedPiecesAndDropsEmptyOnes) {
    const std::pair<const char*, AccessCursor::Position> accepted[] = {
        {"12.34", {12, 34}},
        {"12..34", {12, 34}},
        {".12.34.", {12, 34}},
        {"+1.2", {1, 2}},
        {"1.+2", {1, 2}},
        {"-1.-2", {-1, -2}},
        {"0.0", {0, 0}},
        {"007.08", {7, 8}},
        {"9223372036854775807.-9223372036854775808", {INT64_MAX, INT64_MIN}},
    };
    for (const auto& [text, position] : accepted) EXPECT_EQ(AccessCursor::parse(text), position) << text;
}

TEST(AccessCursorTest, ParseRefusesEverythingElseWithOneMessage) {
    const std::string refused[] = {
        "a.b", "1.b", "a.1", "1", "1.2.3", "", ".", "..", "9223372036854775808.1", "1.-9223372036854775809",
        "+-1.2", "++1.2", "+.2", "1 .2", " 1.2", "1.2 ", "0x1.2", "1e3.2", "1,5.2", "\xd9\xa1.2",
        std::string("1.2") + '\0',
    };
    for (const std::string& text : refused) {
        try {
            AccessCursor::parse(text);
            ADD_FAILURE() << "accepted " << text;
        } catch (const AccessError& error) {
            EXPECT_EQ(error, AccessError::badArgument("cursor must be the `next_cursor` from a previous call, got “" +
                                                      text + "”."));
        }
    }
}

}  // namespace
}  // namespace morrowlake
