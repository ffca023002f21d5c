#include "Core/Foundation/ByteCoding.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace morrowlake {
namespace {

TEST(ByteCodingTest, ValuesReadBackAsWritten) {
    const int64_t integers[] = {0, 1, -1, 63, -64, 64, 1LL << 40, -(1LL << 40), std::numeric_limits<int64_t>::max(),
                                std::numeric_limits<int64_t>::min()};
    // Whole numbers take the short form, every other value its bits.
    const double reals[] = {0.0, -0.0, 1.5, -3.0, 9007199254740992.0, -9007199254740992.0, 9007199254740994.0,
                            -1e-300, 1e300, std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::denorm_min()};
    ByteWriter out;
    for (int64_t value : integers) out.signedValue(value);
    out.unsignedValue(std::numeric_limits<uint64_t>::max());
    for (double value : reals) out.real(value);
    out.text("");
    out.text(std::string("a\0b", 3));
    out.text("Grüße");
    out.boolean(true);
    out.boolean(false);

    ByteReader in(out.bytes());
    for (int64_t value : integers) EXPECT_EQ(in.signedValue(), value);
    EXPECT_EQ(in.unsignedValue(), std::numeric_limits<uint64_t>::max());
    for (double value : reals) {
        const double read = in.real();
        EXPECT_EQ(read, value);
        EXPECT_EQ(std::signbit(read), std::signbit(value));
    }
    EXPECT_EQ(in.text(), "");
    EXPECT_EQ(in.text(), std::string_view("a\0b", 3));
    EXPECT_EQ(in.text(), "Grüße");
    EXPECT_TRUE(in.boolean());
    EXPECT_FALSE(in.boolean());
    EXPECT_TRUE(in.atEnd());
    EXPECT_THROW(in.unsignedValue(), ByteCodingError);

    // A whole weight takes one or two bytes instead of eight.
    ByteWriter small;
    small.real(42.0);
    EXPECT_LE(small.bytes().size(), 2u);
}

TEST(ByteCodingTest, MalformedBytesThrow) {
    struct Case {
        const char* name;
        std::string bytes;
        std::function<void(ByteReader&)> read;
    };
    const Case cases[] = {
        {"a number cut short", "\x80", [](ByteReader& in) { in.unsignedValue(); }},
        {"a number past 64 bits", std::string(9, '\xff') + "\x02", [](ByteReader& in) { in.unsignedValue(); }},
        {"a real cut short", std::string("\x01" "1234567"), [](ByteReader& in) { in.real(); }},
        {"a real of no known form", "\x03", [](ByteReader& in) { in.real(); }},
        {"a text longer than what is left", "\x05" "abc", [](ByteReader& in) { in.text(); }},
        {"a flag that is neither", "\x02", [](ByteReader& in) { in.boolean(); }},
        {"a count past its limit", "\x04", [](ByteReader& in) { in.count(3); }},
    };
    for (const Case& c : cases) {
        ByteReader in(c.bytes);
        EXPECT_THROW(c.read(in), ByteCodingError) << c.name;
    }
}

}  // namespace
}  // namespace morrowlake
