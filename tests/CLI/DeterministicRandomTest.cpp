#include "CLI/Commands/DeterministicRandom.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace morrowlake {
namespace {

// MARK: - The random source

TEST(DeterministicRandomTest, SplitMix64GivesThePublishedSequence) {
    EXPECT_EQ(DeterministicRandom(0).next(), 0xe220a8397b1dcdafULL);
    DeterministicRandom random(42);
    EXPECT_EQ(random.state(), 42u);
    EXPECT_EQ(random.next(), 0xbdd732262feb6e95ULL);
    EXPECT_EQ(random.next(), 0x28efe333b266f103ULL);
    EXPECT_EQ(random.next(), 0x47526757130f9f52ULL);
}

TEST(DeterministicRandomTest, BelowFollowsTheMultiplyAndRejectMethod) {
    DeterministicRandom random(42);
    std::vector<uint64_t> draws;
    for (int i = 0; i < 8; ++i) draws.push_back(random.below(10));
    EXPECT_EQ(draws, (std::vector<uint64_t>{7, 1, 2, 3, 0, 8, 2, 8}));

    // A power of two takes the top bits of exactly one word.
    for (uint64_t n : {uint64_t{4}, uint64_t{8}}) {
        DeterministicRandom words(7), drawn(7);
        const int shift = n == 4 ? 62 : 61;
        for (int i = 0; i < 1000; ++i) ASSERT_EQ(drawn.below(n), words.next() >> shift) << n;
        EXPECT_EQ(drawn.state(), words.state());
    }
    // below(1) is always 0 and still consumes a word.
    DeterministicRandom one(3), reference(3);
    EXPECT_EQ(one.below(1), 0u);
    reference.next();
    EXPECT_EQ(one.state(), reference.state());
}

// A state whose next word is `word`: SplitMix64's mixing is a bijection, so its inverse finds it.
uint64_t stateBefore(uint64_t word) {
    auto inverseShift = [](uint64_t z, int shift) {
        uint64_t x = z;
        for (int i = 0; i < 64 / shift + 1; ++i) x = z ^ (x >> shift);
        return x;
    };
    auto inverse = [](uint64_t a) {  // multiplicative inverse modulo 2^64 (Newton)
        uint64_t x = a;
        for (int i = 0; i < 6; ++i) x *= 2 - a * x;
        return x;
    };
    uint64_t z = inverseShift(word, 31);
    z *= inverse(0x94D049BB133111EBULL);
    z = inverseShift(z, 27);
    z *= inverse(0xBF58476D1CE4E5B9ULL);
    z = inverseShift(z, 30);
    return z - 0x9E3779B97F4A7C15ULL;
}

TEST(DeterministicRandomTest, UnitReachesBothEnds) {
    ASSERT_EQ(DeterministicRandom(stateBefore(0x0123456789abcdefULL)).next(), 0x0123456789abcdefULL);
    // m = r × (2^53 + 1): the high word is r >> 11 plus a carry from the low part.
    // r = 0 falls in the rejected low zone and draws again; r = 1 is the smallest accepted word.
    DeterministicRandom rejected(stateBefore(0));
    rejected.unit();
    EXPECT_NE(rejected.state(), stateBefore(0) + 0x9E3779B97F4A7C15ULL);
    EXPECT_EQ(DeterministicRandom(stateBefore(1)).unit(), 0.0);
    EXPECT_EQ(DeterministicRandom(stateBefore(~uint64_t{0})).unit(), 1.0);
    // The word just below the top gives the last step below 1.
    const double belowOne = DeterministicRandom(stateBefore(~uint64_t{0} - (uint64_t{1} << 11))).unit();
    EXPECT_LT(belowOne, 1.0);
    EXPECT_GT(belowOne, 1.0 - 0x1p-52);
    DeterministicRandom random(42);
    for (int i = 0; i < 1000; ++i) {
        const double u = random.unit();
        ASSERT_GE(u, 0.0);
        ASSERT_LE(u, 1.0);
    }
}

}  // namespace
}  // namespace morrowlake
