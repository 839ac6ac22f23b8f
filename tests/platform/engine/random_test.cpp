#include "platform/engine/random.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstddef>
#include <vector>

using engine::CryptoRandom;
using engine::Rng;

// The sequence is part of the game's determinism: a seed must give these numbers on every
// platform and in every build.
TEST(Rng, SeedGivesTheReferenceSequence) {
    struct Case {
        uint64_t seed;
        std::array<uint32_t, 4> first;
    };
    for (const Case& c : {Case{42, {0x69e85a2au, 0xf843fad0u, 0x0105185fu, 0x8a1f1ea6u}},
                          Case{0, {0xdec9045du, 0x9a089d75u, 0xab77d362u, 0xc3e16405u}}}) {
        Rng rng(c.seed);
        for (uint32_t expected : c.first) EXPECT_EQ(rng.NextU32(), expected) << "seed " << c.seed;
    }
    Rng byDefault;
    EXPECT_EQ(byDefault.NextU32(), 0x77bce74cu);

    Rng a(1234), b(99);
    b.Seed(1234);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(a.NextU32(), b.NextU32());
}

TEST(Rng, RangesStayInBounds) {
    Rng rng(5);
    std::array<int, 7> seen{};
    for (int i = 0; i < 7000; ++i) {
        const int32_t v = rng.Range(-3, 4);
        ASSERT_GE(v, -3);
        ASSERT_LT(v, 4);  // the upper bound is never returned
        ++seen[size_t(v + 3)];
        const int32_t n = rng.Next();
        ASSERT_GE(n, 0);
        const float f = rng.Range(2.0f, 2.5f);
        ASSERT_GE(f, 2.0f);
        ASSERT_LE(f, 2.5f);
        const float u = rng.Value();
        ASSERT_GE(u, 0.0f);
        ASSERT_LE(u, 1.0f);
    }
    for (int count : seen) EXPECT_GT(count, 800);  // every value turns up, roughly evenly

    // The widest range works and a one-value range always gives its value.
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(rng.Range(INT_MAX - 1, INT_MAX), INT_MAX - 1);
        const int32_t wide = rng.Range(INT_MIN, INT_MAX);
        EXPECT_LT(wide, INT_MAX);
    }
}

TEST(Rng, EmptyOrInvertedRangeAnswersMin) {
    Rng rng(3);
    EXPECT_EQ(rng.Range(5, 5), 5);
    EXPECT_EQ(rng.Range(5, -2), 5);
    EXPECT_EQ(rng.Range(1.5f, 1.5f), 1.5f);
    EXPECT_EQ(rng.Range(1.5f, -1.0f), 1.5f);
}

TEST(CryptoRandom, FillsBuffers) {
    std::vector<std::byte> a(64), b(64);
    CryptoRandom::Fill(a);
    CryptoRandom::Fill(b);
    EXPECT_NE(a, b);         // 2^-512 chance of a false failure
    CryptoRandom::Fill({});  // an empty span is fine
    bool varied = false;
    const uint8_t first = CryptoRandom::Byte();
    for (int i = 0; i < 64 && !varied; ++i) varied = CryptoRandom::Byte() != first;
    EXPECT_TRUE(varied);
}
