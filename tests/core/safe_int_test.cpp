/*
 * Checks an integer that is stored as its real value plus an offset, with 32-bit wrap-around,
 * through construction, arithmetic, conversion from float and JSON. Many tests look at the two
 * stored fields as well as at GetValue, so a mistake in masking cannot hide behind the same
 * mistake in unmasking. Tables of cases feed the parameterised tests. Where warnings matter, a
 * LogCapture is created before the operation and its lines are counted. The JSON tests rely on a
 * stored pair being kept as read, and on a failed read leaving its target unchanged.
 */
#include "core/security/safe_int.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/security/safe_values_json.h"
#include "platform/engine/log.h"

using engine::LogCapture;
using engine::LogLevel;
using nlohmann::ordered_json;
using Security::SafeInt;

namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

// The masked field as a plain integer, so tests can check the wrap without tripping on it.
int64_t Unmasked(const SafeInt& s) {
    // The subtraction is unsigned because signed overflow is undefined in C++. With offset 10 and
    // real value 2147483647 the field holds -2147483639, and taking 10 away modulo 2^32 gives
    // 2147483647 again.
    return static_cast<int32_t>(static_cast<uint32_t>(s.value) - static_cast<uint32_t>(s.offset));
}

}  // namespace

class SafeIntMasking : public testing::TestWithParam<int32_t> {};

TEST_P(SafeIntMasking, HoldsRealValuePlusOffsetNeverTheValueItself) {
    const int32_t real = GetParam();
    const SafeInt s(real);
    EXPECT_EQ(Unmasked(s), real);
    EXPECT_NE(s.value, real) << "a zero offset would leave the value in plain sight";
    // The range is half open: -1000 can occur, 1000 cannot.
    EXPECT_GE(s.offset, -1000);
    EXPECT_LT(s.offset, 1000);
    EXPECT_EQ(s.GetValue(), real);
    EXPECT_EQ(static_cast<int32_t>(s), real);
}

// The two limits force the sum to wrap, kMax with a positive offset and kMin with a negative one.
INSTANTIATE_TEST_SUITE_P(Values, SafeIntMasking, testing::Values(0, 5, -7, 100, kMax, kMin));

// The sum carries the same offset as its operands, so results are masked no differently from
// values made directly.
TEST(SafeInt, EveryValueOfAProcessSharesOneOffset) {
    const SafeInt a(1);
    const SafeInt b(-50000);
    const SafeInt sum = a + b;
    EXPECT_EQ(a.offset, b.offset);
    EXPECT_EQ(sum.offset, a.offset);
}

TEST(SafeInt, NeverConstructedAndDisposedHoldZero) {
    // A default-made value is unmasked, with both fields zero; Dispose brings a used value back to
    // this same state.
    const SafeInt fresh;
    EXPECT_EQ(fresh.offset, 0);
    EXPECT_EQ(fresh.value, 0);
    EXPECT_EQ(fresh.GetValue(), 0);

    SafeInt coins(250);
    coins.Dispose();
    EXPECT_EQ(coins.offset, 0);
    EXPECT_EQ(coins.value, 0);
    EXPECT_EQ(coins.GetValue(), 0);
}

TEST(SafeInt, ToStringAndComparisonsUseTheRealValue) {
    EXPECT_EQ(SafeInt(-42).ToString(), "-42");
    // The lowest value has no positive counterpart in 32 bits, so its text cannot be had by
    // negating it first.
    EXPECT_EQ(SafeInt(kMin).ToString(), "-2147483648");
    EXPECT_TRUE(SafeInt(3) < SafeInt(5));
    // Comparison has to use real values and not the stored fields, because pairs read from JSON
    // may carry other offsets: offset 0 with value 5 and offset 10 with value 15 are both 5.
    EXPECT_TRUE(SafeInt(7) == 7);
    EXPECT_TRUE(SafeInt(7) != SafeInt(8));
}

enum class Op { Add, Sub, Mul, Div };

// One row: the two real operands, the operator, and the real result after wrapping to 32 bits.
struct ArithmeticCase {
    int32_t a;
    Op op;
    int32_t b;
    int32_t expected;
};

class SafeIntArithmetic : public testing::TestWithParam<ArithmeticCase> {};

TEST_P(SafeIntArithmetic, WorksOnRealValuesAndWrapsAt32Bits) {
    const auto [a, op, b, expected] = GetParam();
    const SafeInt x(a);
    const SafeInt y(b);
    SafeInt result;
    // Starts as a copy of the left operand, so that each row tests the compound operator along
    // with the binary one.
    SafeInt compound = x;
    switch (op) {
        case Op::Add:
            result = x + y;
            compound += y;
            break;
        case Op::Sub:
            result = x - y;
            compound -= y;
            break;
        case Op::Mul:
            result = x * y;
            compound *= y;
            break;
        case Op::Div:
            result = x / y;
            compound /= y;
            break;
    }
    EXPECT_EQ(result.GetValue(), expected);
    // Recomputes the real value from the raw fields, independently of GetValue.
    EXPECT_EQ(Unmasked(result), expected);
    EXPECT_EQ(compound.GetValue(), expected);
}

// Division truncates toward zero, so -7 / 2 is -3. Products keep their low 32 bits: kMax * 2 is
// 4294967294, which reads as -2, and 65536 * 65536 is 2^32, which reads as 0. The true result of
// kMin / -1 is 2147483648 and wraps to kMin; on plain ints that division is undefined, so it needs
// its own handling.
INSTANTIATE_TEST_SUITE_P(Cases, SafeIntArithmetic,
                         testing::Values(ArithmeticCase{7, Op::Sub, 9, -2}, ArithmeticCase{7, Op::Div, 2, 3},
                                         ArithmeticCase{-7, Op::Div, 2, -3}, ArithmeticCase{7, Op::Div, -2, -3},
                                         ArithmeticCase{6, Op::Mul, 7, 42}, ArithmeticCase{250, Op::Add, 1000, 1250},
                                         ArithmeticCase{kMax, Op::Add, 1, kMin}, ArithmeticCase{kMin, Op::Sub, 1, kMax},
                                         ArithmeticCase{kMax, Op::Mul, 2, -2}, ArithmeticCase{65536, Op::Mul, 65536, 0},
                                         ArithmeticCase{kMin, Op::Mul, -1, kMin},
                                         ArithmeticCase{kMin, Op::Div, -1, kMin},
                                         ArithmeticCase{kMin, Op::Div, 1, kMin},
                                         ArithmeticCase{kMax, Op::Div, -1, -kMax}));

TEST(SafeInt, MixedIntegerOperandsPickSafeIntArithmetic) {
    const SafeInt coins(100);
    const SafeInt more = coins + 5;
    // The plain integer is on the left here, so the operators must accept it on either side.
    const SafeInt less = 5 - coins;
    EXPECT_EQ(more.GetValue(), 105);
    EXPECT_EQ(less.GetValue(), -95);
    EXPECT_EQ((coins * 3).GetValue(), 300);
    EXPECT_EQ((1000 / coins).GetValue(), 10);
    // On plain ints this overflow would be undefined; the wrapped result shows that SafeInt's
    // arithmetic was chosen.
    EXPECT_EQ((SafeInt(kMax) + 1).GetValue(), kMin);
}

TEST(SafeInt, DivisionByZeroGivesZeroWithOneWarning) {
    LogCapture log;
    const SafeInt result = SafeInt(12) / SafeInt(0);
    EXPECT_EQ(result.GetValue(), 0);
    // Counts all captured lines, so an additional message of any level would fail the test as
    // well.
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Count(LogLevel::Warning, "SafeInt: division by zero"), 1);

    // A divisor never constructed (read as zero from a file) is a zero divisor too.
    EXPECT_EQ((SafeInt(kMin) / SafeInt()).GetValue(), 0);
    // The capture is still the same one, so the count covers both divisions.
    EXPECT_EQ(log.Count("division by zero"), 2);
}

struct FloatCase {
    float real;
    int32_t expected;
};

class SafeIntFromFloat : public testing::TestWithParam<FloatCase> {};

// Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4, and the negative halves mirror this.
// A float that fits must be converted without logging anything.
TEST_P(SafeIntFromFloat, RoundsHalvesToEven) {
    LogCapture log;
    const SafeInt s = GetParam().real;
    EXPECT_EQ(s.GetValue(), GetParam().expected);
    EXPECT_EQ(log.Lines().size(), 0u);
}

// 2147483520 is the largest float below 2^31, and -2147483648 is exactly kMin, so both ends of the
// range that can be converted are covered.
INSTANTIATE_TEST_SUITE_P(Cases, SafeIntFromFloat,
                         testing::Values(FloatCase{2.5f, 2}, FloatCase{3.5f, 4}, FloatCase{-2.5f, -2},
                                         FloatCase{-3.5f, -4}, FloatCase{0.5f, 0}, FloatCase{-0.5f, 0},
                                         FloatCase{1.4999f, 1}, FloatCase{1.5001f, 2}, FloatCase{-7.6f, -8},
                                         FloatCase{2147483520.0f, 2147483520}, FloatCase{-2147483648.0f, kMin}));

// 2147483648 is one more than kMax, and -2147483904 is the next float below kMin, since floats of
// that size lie 256 apart. Together with the last two rows of the table above they pin the limits
// from both sides.
TEST(SafeIntFromFloat, UnrepresentableFloatsGiveZeroWithAWarning) {
    const std::vector<float> unrepresentable = {std::numeric_limits<float>::quiet_NaN(),
                                                std::numeric_limits<float>::infinity(),
                                                -std::numeric_limits<float>::infinity(),
                                                2147483648.0f,
                                                -2147483904.0f,
                                                3e9f};
    for (const float real : unrepresentable) {
        // A new capture for each value, so the expected count of 1 belongs to that value alone.
        LogCapture log;
        const SafeInt s = real;
        EXPECT_EQ(s.GetValue(), 0) << real;
        EXPECT_EQ(log.Count(LogLevel::Warning, "SafeInt: "), 1) << real;
    }
}

TEST(SafeIntJson, WritesOffsetThenValue) {
    const SafeInt s(5);
    const ordered_json j = s;
    // The expected text is built from the object's own fields because the offset is not known
    // beforehand; ordered_json keeps the members in the order they were written.
    EXPECT_EQ(j.dump(), "{\"offset\":" + std::to_string(s.offset) + ",\"value\":" + std::to_string(s.value) + "}");
    EXPECT_EQ(j.at("value").get<int64_t>() - j.at("offset").get<int64_t>(), 5);
    EXPECT_EQ(ordered_json(SafeInt()).dump(), R"({"offset":0,"value":0})");
}

TEST(SafeIntJson, RoundTripsThroughText) {
    for (const int32_t real : {0, 100, -1, kMax, kMin}) {
        const ordered_json record = {{"Coins", SafeInt(real)}};
        const auto read = ordered_json::parse(record.dump()).at("Coins").get<SafeInt>();
        EXPECT_EQ(read.GetValue(), real);
        // The offset matches a newly made value's only because writing and reading happen in the
        // same process, where all constructed values share one.
        EXPECT_EQ(read.offset, SafeInt(real).offset);
    }
}

// The JSON text, then the two fields expected to be stored exactly as given, then the real value
// they stand for.
struct ReadCase {
    const char* json;
    int32_t offset;
    int32_t value;
    int32_t real;
};

class SafeIntJsonRead : public testing::TestWithParam<ReadCase> {};

TEST_P(SafeIntJsonRead, KeepsTheFilesPairAndMissingMembersAreZero) {
    const auto [json, offset, value, real] = GetParam();
    // Starts with something other than zero, so a missing member that was skipped instead of set
    // to zero would show. That is also why from_json is called on an existing object and not
    // through get.
    SafeInt s(999);
    from_json(ordered_json::parse(json), s);
    EXPECT_EQ(s.offset, offset);
    EXPECT_EQ(s.value, value);
    EXPECT_EQ(s.GetValue(), real);
}

// The real value is value minus offset: 877 - (-123) is 1000, and an offset of 10 alone gives -10.
// With offset 1 and value kMin the difference wraps round to kMax.
INSTANTIATE_TEST_SUITE_P(Cases, SafeIntJsonRead,
                         testing::Values(ReadCase{R"({"offset":0,"value":0})", 0, 0, 0}, ReadCase{"{}", 0, 0, 0},
                                         ReadCase{R"({"value":5})", 0, 5, 5}, ReadCase{R"({"offset":10})", 10, 0, -10},
                                         // Another build's mask is kept, never redrawn.
                                         ReadCase{R"({"offset":-123,"value":877})", -123, 877, 1000},
                                         // No validation: the real value is the wrapping difference.
                                         ReadCase{R"({"offset":1,"value":-2147483648})", 1, kMin, kMax},
                                         ReadCase{R"({"value":7,"offset":2,"extra":"ignored"})", 2, 7, 5}));

// The type must be an integer, so even 5.0 is refused, and the two large numbers lie just one
// beyond each limit.
TEST(SafeIntJsonRead, RejectsWrongTypesAndOutOfRangeMembersLeavingTheTargetAlone) {
    const std::vector<std::string> bad = {R"({"offset":"5","value":5})",
                                          R"({"value":1.5})",
                                          R"({"value":5.0})",
                                          R"({"value":2147483648})",
                                          R"({"value":-2147483649})",
                                          R"({"value":null})",
                                          R"({"offset":true})",
                                          R"({"value":[1]})",
                                          "5",
                                          R"("text")",
                                          "[0,0]",
                                          "null"};
    for (const std::string& text : bad) {
        SafeInt s(321);
        const SafeInt before = s;
        try {
            from_json(ordered_json::parse(text), s);
            // Does not leave the test, so the remaining texts are still tried. An exception of
            // another type is not caught below and fails the test.
            ADD_FAILURE() << "accepted " << text;
        } catch (const ordered_json::type_error& e) {
            EXPECT_NE(std::string(e.what()).find("SafeInt"), std::string::npos) << e.what();
        }
        // Both fields are compared, so a read that stored one member before rejecting the other
        // would be noticed.
        EXPECT_EQ(s.offset, before.offset) << text;
        EXPECT_EQ(s.value, before.value) << text;
    }
}

TEST(SafeIntJsonRead, MessageNamesTheMemberAndWhatWasFound) {
    try {
        (void)ordered_json::parse(R"({"offset":0,"value":5000000000})").get<SafeInt>();
        FAIL() << "an integer beyond 32 bits was accepted";
    } catch (const ordered_json::type_error& e) {
        // Compares the whole message, including the number nlohmann gives its type errors, so any
        // change to the wording has to be made here too.
        EXPECT_STREQ(e.what(),
                     "[json.exception.type_error.302] SafeInt member \"value\" must be a 32-bit integer, but is "
                     "5000000000");
    }
}
