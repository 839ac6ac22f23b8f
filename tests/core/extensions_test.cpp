/*
 * Checks the Extensions helpers for numbers, lists, colours, child objects, delayed calls and
 * offer states, mostly against exact results at the edges of their ranges. Shuffle takes its
 * randomness from a byte source, so its tests pass scripted bytes to trace single swaps, or a
 * seeded generator to get long repeatable runs. The child and delay tests need a live engine,
 * which they step by hand because those effects depend on frames and game time.
 */
#include "core/extensions/extensions.h"
#include "platform/engine/engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/log.h"

using engine::LogCapture;
using engine::LogLevel;
using Color32 = Extensions::Color32;

namespace {

// A repeatable byte source: the standard fixes mt19937's sequence for a seed on every platform.
Extensions::ByteSource SeededBytes(uint32_t seed) {
    // The generator lives inside the lambda and advances with each byte. A new call with the same
    // seed starts the same sequence again, while a copy of the source carries on from the state it
    // was copied in.
    return [engine = std::mt19937(seed)](std::span<std::byte> out) mutable {
        for (std::byte& b : out) b = static_cast<std::byte>(engine() & 0xFFu);
    };
}

// Hands out the given bytes in order and counts what was asked for.
struct ScriptedBytes {
    std::vector<uint8_t> bytes;
    // Counts past the end of the script too, where zeros are handed out, so it is the number of
    // bytes asked for and not the number of scripted bytes used.
    size_t next = 0;
    size_t largestRequest = 0;

    Extensions::ByteSource Source() {
        // The lambda holds a pointer to this struct, so the struct must outlive the source made
        // from it.
        return [this](std::span<std::byte> out) {
            largestRequest = std::max(largestRequest, out.size());
            for (std::byte& b : out) {
                b = static_cast<std::byte>(next < bytes.size() ? bytes[next] : 0);
                ++next;
            }
        };
    }
};

std::vector<int> Iota(int count) {
    std::vector<int> list(static_cast<size_t>(count));
    std::iota(list.begin(), list.end(), 0);
    return list;
}

}  // namespace

// ---- Mod -------------------------------------------------------------------------------------

struct ModCase {
    int a;
    int n;
    int expected;
};

class ExtensionsMod : public testing::TestWithParam<ModCase> {};

TEST_P(ExtensionsMod, TakesTheSignOfTheDivisor) {
    EXPECT_EQ(Extensions::Mod(GetParam().a, GetParam().n), GetParam().expected);
}

// The result is 0 or has the divisor's sign: -19 by 18 leaves -1, and adding 18 gives 17. INT_MAX
// by INT_MIN leaves INT_MAX, and adding INT_MIN gives -1. INT_MIN by -1 must give 0, although the
// plain % operator has undefined behaviour for that pair in C++.
INSTANTIATE_TEST_SUITE_P(Cases, ExtensionsMod,
                         testing::Values(ModCase{-1, 5, 4}, ModCase{7, -3, -2}, ModCase{6, 3, 0}, ModCase{7, 3, 1},
                                         ModCase{-7, -3, -1}, ModCase{-6, 3, 0}, ModCase{4, 18, 4},
                                         ModCase{-19, 18, 17}, ModCase{INT_MIN, -1, 0}, ModCase{INT_MIN, 1, 0},
                                         ModCase{INT_MIN, INT_MAX, INT_MAX - 1}, ModCase{INT_MAX, INT_MIN, -1},
                                         ModCase{5, INT_MIN, INT_MIN + 5}, ModCase{INT_MIN, INT_MIN, 0}));

TEST(ExtensionsMod, ZeroDivisorIsAnOutOfRangeError) {
    // The catch lets the test check the message as well as the type. An exception of another type
    // is not caught here and fails the test.
    try {
        (void)Extensions::Mod(3, 0);
        FAIL() << "Mod(3, 0) answered";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "(a mod 0) is undefined.");
    }
}

// ---- Shuffle ---------------------------------------------------------------------------------

TEST(ExtensionsShuffle, ListsBelowTwoItemsAreLeftAndDrawNothing) {
    ScriptedBytes script;
    std::vector<int> empty;
    std::vector<int> one{42};
    Extensions::Shuffle(empty, script.Source());
    Extensions::Shuffle(one, script.Source());
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(one, std::vector<int>{42});
    // No byte may be drawn when there is nothing to choose, so short lists do not shift a seeded
    // sequence.
    EXPECT_EQ(script.next, 0u);
}

TEST(ExtensionsShuffle, KnownBytesGiveAKnownOrder) {
    // All zero draws: each step swaps the front item with the last unshuffled one.
    ScriptedBytes zeros{{0, 0, 0}};
    std::vector<std::string> list{"a", "b", "c", "d"};
    Extensions::Shuffle(list, zeros.Source());
    // Traced from a b c d: swapping index 0 with 3 gives d b c a, then 0 with 2 gives c b d a,
    // then 0 with 1 gives b c d a. Four items take three draws.
    EXPECT_EQ(list, (std::vector<std::string>{"b", "c", "d", "a"}));
    EXPECT_EQ(zeros.next, 3u);
}

TEST(ExtensionsShuffle, RejectsBytesThatWouldFavourSmallIndices) {
    // For three items the byte 255 is refused (0..254 holds 85 whole copies of 0..2): the next
    // byte, 1, picks index 1; then 0 picks index 0.
    ScriptedBytes script{{255, 1, 0}};
    std::vector<char> list{'a', 'b', 'c'};
    Extensions::Shuffle(list, script.Source());
    // Index 1 swaps with the last item, giving a c b, then index 0 swaps with index 1, giving c a
    // b. The refused byte still counts as drawn, hence three bytes for two swaps.
    EXPECT_EQ(list, (std::vector<char>{'c', 'a', 'b'}));
    EXPECT_EQ(script.next, 3u);
}

TEST(ExtensionsShuffle, LongListsFinishAndStayPermutations) {
    ScriptedBytes probe;
    std::vector<int> list = Iota(1000);
    auto seeded = SeededBytes(7);
    // Wraps the seeded source to record the largest request. The probe serves only as a holder for
    // that number and its script is not used.
    Extensions::Shuffle(list, [&](std::span<std::byte> out) {
        probe.largestRequest = std::max(probe.largestRequest, out.size());
        seeded(out);
    });
    // One byte tells apart 256 values, too few for 1000 positions, while two bytes give 65536.
    EXPECT_EQ(probe.largestRequest, 2u) << "a thousand items need two bytes per draw";
    EXPECT_NE(list, Iota(1000));
    std::vector<int> sorted = list;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, Iota(1000));

    std::vector<int> same = Iota(1000);
    Extensions::Shuffle(same, SeededBytes(7));
    EXPECT_EQ(same, list) << "one seed, one order";
}

TEST(ExtensionsShuffle, DefaultCryptographicSourceShufflesLongLists) {
    std::vector<int> list = Iota(1000);
    Extensions::Shuffle(list);
    std::sort(list.begin(), list.end());
    // Without a seed the order cannot be predicted, so the test checks only that no item was lost
    // or doubled.
    EXPECT_EQ(list, Iota(1000));
}

TEST(ExtensionsShuffle, EveryOrderOfThreeItemsIsAboutEquallyLikely) {
    constexpr int kRuns = 12000;
    std::map<std::vector<int>, int> counts;
    // One source serves every run and its state must advance between them. If Shuffle worked on a
    // copy of the generator, each run would repeat the same order and the count of six below would
    // fail.
    auto source = SeededBytes(2024);
    for (int run = 0; run < kRuns; ++run) {
        std::vector<int> list{0, 1, 2};
        Extensions::Shuffle(list, source);
        ++counts[list];
    }
    // The map holds only orders that occurred, so the loop below could not notice a missing one.
    // This check covers that and stops the test if it fails.
    ASSERT_EQ(counts.size(), 6u);
    // 2000 expected per order, standard deviation about 41. The bound is loose enough for any
    // fair draw, yet tight enough to fail the classic slip of swapping with any index (which
    // would put some orders near 1778 and others near 2222).
    for (const auto& [order, count] : counts) {
        EXPECT_GT(count, 1850) << order[0] << order[1] << order[2];
        EXPECT_LT(count, 2150) << order[0] << order[1] << order[2];
    }
}

// ---- Swap ------------------------------------------------------------------------------------

TEST(ExtensionsSwap, ExchangesTwoItemsAndHandsTheListBack) {
    std::vector<int> list{10, 20, 30};
    std::vector<int>& result = Extensions::Swap(list, 0, 2);
    EXPECT_EQ(&result, &list);
    EXPECT_EQ(list, (std::vector<int>{30, 20, 10}));
    // Equal indices inside the list are valid and leave it as it was.
    Extensions::Swap(list, 1, 1);
    EXPECT_EQ(list, (std::vector<int>{30, 20, 10}));
}

TEST(ExtensionsSwap, IndexOutsideTheListWarnsAndChangesNothing) {
    // Index 3 is one past the end of three items. The pair 3, 3 shows that the range is checked
    // even when the swap would change nothing.
    const std::vector<std::pair<int, int>> bad = {{-1, 0}, {0, 3}, {3, 3}, {INT_MIN, INT_MAX}};
    for (const auto& [a, b] : bad) {
        // A new capture for each pair keeps the count to that pair's own warning.
        LogCapture log;
        std::vector<int> list{10, 20, 30};
        Extensions::Swap(list, a, b);
        EXPECT_EQ(list, (std::vector<int>{10, 20, 30}));
        EXPECT_EQ(log.Count(LogLevel::Warning, "cannot swap"), 1) << a << ", " << b;
    }
}

// ---- Numbers ---------------------------------------------------------------------------------

TEST(ExtensionsNumbers, NumOfZeroesCountsDecimalZeroDigits) {
    // Zero and negative numbers give 0, even for -100 with its two zero digits. Zeros inside a
    // number count as well as trailing ones: 1005 gives 2.
    const std::vector<std::pair<int, int>> cases = {{1005, 2}, {0, 0},      {-100, 0},    {10, 1},
                                                    {7, 0},    {100000, 5}, {INT_MAX, 0}, {2000000000, 9}};
    for (const auto& [n, zeroes] : cases) EXPECT_EQ(Extensions::NumOfZeroes(n), zeroes) << n;
}

TEST(ExtensionsNumbers, GetNegativeEulerAnglesFoldsAnglesAbove180) {
    // Exactly 180 stays as it is, and only larger angles lose 360: 180.5 becomes -179.5. Negative
    // input passes through.
    const std::vector<std::pair<float, float>> cases = {{270.0f, -90.0f}, {180.0f, 180.0f}, {180.5f, -179.5f},
                                                        {359.0f, -1.0f},  {0.0f, 0.0f},     {-30.0f, -30.0f}};
    for (const auto& [angle, folded] : cases) EXPECT_FLOAT_EQ(Extensions::GetNegativeEulerAngles(angle), folded);
}

// ---- Colours ---------------------------------------------------------------------------------

struct MultiplyCase {
    Color32 color;
    float f;
    Color32 expected;
};

class ExtensionsMultiply : public testing::TestWithParam<MultiplyCase> {};

TEST_P(ExtensionsMultiply, TruncatesAndWrapsEveryChannel) {
    EXPECT_EQ(Extensions::Multiply(GetParam().color, GetParam().f), GetParam().expected);
}

constexpr Color32 kSample{200, 100, 51, 255};

// Each product drops its fraction and is then taken modulo 256: 51 * 0.5 = 25.5 gives 25, 200 *
// 1.5 = 300 gives 44, and -200 gives 56. Alpha is scaled like the other channels. NaN, infinity
// and 1e10f must give 0, and a direct cast of such a product to a small integer type would be
// undefined behaviour.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExtensionsMultiply,
    testing::Values(MultiplyCase{kSample, 1.0f, kSample}, MultiplyCase{kSample, 0.5f, {100, 50, 25, 127}},
                    MultiplyCase{kSample, 2.0f, {144, 200, 102, 254}}, MultiplyCase{kSample, 1.5f, {44, 150, 76, 126}},
                    MultiplyCase{kSample, -1.0f, {56, 156, 205, 1}}, MultiplyCase{kSample, 0.0f, {0, 0, 0, 0}},
                    MultiplyCase{kSample, 1e10f, {0, 0, 0, 0}},
                    MultiplyCase{kSample, std::numeric_limits<float>::quiet_NaN(), {0, 0, 0, 0}},
                    MultiplyCase{kSample, std::numeric_limits<float>::infinity(), {0, 0, 0, 0}}));

TEST(ExtensionsAdd, SumsChannelsModulo256) {
    EXPECT_EQ(Extensions::Add({200, 0, 0, 0}, {100, 0, 0, 0}).r, 44);
    // Alpha wraps as well: 255 + 1 gives 0. Red and green both sum to 300, which leaves 44.
    EXPECT_EQ(Extensions::Add({200, 100, 1, 255}, {100, 200, 2, 1}), (Color32{44, 44, 3, 0}));
}

TEST(ExtensionsChildren, DestroyAllWaitsForTheFrameEndAndImmediateEmptiesAtOnce) {
    engine::Engine engine;
    engine::GameObject& parent = engine::GameObject::Create("parent");
    for (int i = 0; i < 3; ++i) engine::GameObject::Create("child", &parent.transform());
    Extensions::DestroyAllChildren(parent.transform());
    // The children still count until the frame ends, so code that runs in the same frame must not
    // expect an empty parent.
    EXPECT_EQ(parent.transform().childCount(), 3);
    engine.Step(0.02f);
    EXPECT_EQ(parent.transform().childCount(), 0);

    for (int i = 0; i < 3; ++i) engine::GameObject::Create("child", &parent.transform());
    // The same transform comes back, so calls can be chained.
    EXPECT_EQ(&Extensions::DestroyImmediateAllChildren(parent.transform()), &parent.transform());
    EXPECT_EQ(parent.transform().childCount(), 0);
}

TEST(ExtensionsInvoke, RunsTheActionAfterTheDelayOfGameTime) {
    engine::Engine engine;
    auto& owner = engine::GameObject::Create("owner").AddComponent<engine::Component>();
    int calls = 0;
    Extensions::Invoke(
        owner, [&] { ++calls; }, 0.5f);
    Extensions::Invoke(owner, nullptr, 0.1f);  // no action: nothing to run, nothing breaks
    // The checks at 0.4 s and 0.6 s lie on either side of the 0.5 s delay, so rounding in the
    // summed steps cannot decide the result.
    engine.StepSeconds(0.4f, 0.1f);
    EXPECT_EQ(calls, 0);
    engine.StepSeconds(0.2f, 0.1f);
    EXPECT_EQ(calls, 1);
}

TEST(ExtensionsOffers, HasAnyStateMatchesOnlyTheGivenStates) {
    EXPECT_TRUE(Extensions::HasAnyState(OfferStateEnum::Active, {OfferStateEnum::Inactive, OfferStateEnum::Active}));
    EXPECT_FALSE(Extensions::HasAnyState(OfferStateEnum::Active, {OfferStateEnum::Inactive}));
    // An empty list of states matches nothing.
    EXPECT_FALSE(Extensions::HasAnyState(OfferStateEnum::Active, {}));
}
