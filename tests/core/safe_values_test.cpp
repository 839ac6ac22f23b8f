/*
 * Checks the masked float, bool and string types, their JSON forms, and the conversions between
 * UTF-8 and UTF-16 that the strings depend on. Floats and bools are stored as a number plus an
 * offset, while a string has its offset added to each 16-bit unit. The JSON tests write the masked
 * fields and read them back, and also cover what JSON cannot hold: infinities and unpaired
 * surrogates. Input that is refused must throw and leave the target as it was.
 */
#include "core/security/safe_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "core/security/safe_values_json.h"
#include "core/security/utf16.h"
#include "platform/engine/log.h"

using engine::LogCapture;
using engine::LogLevel;
using nlohmann::ordered_json;
using Security::SafeBool;
using Security::SafeFloat;
using Security::SafeString;

// ---- SafeFloat -------------------------------------------------------------------------------

TEST(SafeFloat, MasksTheValueAndGivesItBack) {
    const SafeFloat f(12.5f);
    EXPECT_NE(f.offset, 0.0f);
    EXPECT_GE(f.offset, -1000.0f);
    EXPECT_LT(f.offset, 1000.0f);
    EXPECT_EQ(f.offset, std::trunc(f.offset)) << "offsets are whole numbers";
    // Exact equality is fair here: 12.5 plus a whole number below 1000 in size fits a float
    // without rounding. Most fractions would not.
    EXPECT_EQ(f.value, 12.5f + f.offset);
    EXPECT_EQ(f.GetValue(), 12.5f);
    EXPECT_EQ(static_cast<float>(f), 12.5f);
    EXPECT_EQ(SafeFloat(-3).GetValue(), -3.0f);
    // Floats share one offset, as integers do; strings do not.
    EXPECT_EQ(SafeFloat(1.0f).offset, SafeFloat(2.0f).offset);
}

// Near 1000 neighbouring floats are about 0.00006 apart, so the rounding error is at most about
// 0.00003 and the tolerance of 0.0001 covers it for any offset in range.
TEST(SafeFloat, SmallFractionsKeepTheMaskedPrecision) {
    // real + offset is rounded to float, so a fraction comes back within half a unit of `value`.
    EXPECT_NEAR(SafeFloat(0.1f).GetValue(), 0.1f, 1e-4f);
}

TEST(SafeFloat, ArithmeticOnRealValues) {
    const SafeFloat a(1.5f);
    const SafeFloat b(-2.25f);
    EXPECT_FLOAT_EQ((a + b).GetValue(), -0.75f);
    EXPECT_FLOAT_EQ((a - b).GetValue(), 3.75f);
    EXPECT_FLOAT_EQ((a * b).GetValue(), -3.375f);
    EXPECT_FLOAT_EQ((SafeFloat(7.0f) / SafeFloat(2.0f)).GetValue(), 3.5f);
    EXPECT_FLOAT_EQ((a + 1.0f).GetValue(), 2.5f);
    EXPECT_FLOAT_EQ((10.0f - a).GetValue(), 8.5f);
    SafeFloat total = a;
    total *= SafeFloat(4.0f);
    EXPECT_FLOAT_EQ(total.GetValue(), 6.0f);
    // Division by zero follows float rules and gives infinity, unlike SafeInt, where it gives zero
    // and a warning. Adding or removing a finite offset leaves infinity as it is.
    EXPECT_TRUE(std::isinf((a / SafeFloat(0.0f)).GetValue()));

    SafeFloat disposed(3.0f);
    disposed.Dispose();
    EXPECT_EQ(disposed.offset, 0.0f);
    EXPECT_EQ(disposed.value, 0.0f);
}

TEST(SafeFloatJson, RoundTripsExactlyInOrder) {
    const SafeFloat f(0.1f);
    const ordered_json j = f;
    ASSERT_EQ(j.size(), 2u);
    EXPECT_EQ(j.begin().key(), "offset");
    const auto read = ordered_json::parse(j.dump()).get<SafeFloat>();
    // The masked fields must survive the text exactly, though 0.1 itself was already rounded when
    // it was masked.
    EXPECT_EQ(read.offset, f.offset);
    EXPECT_EQ(read.value, f.value);
    // The real value is 5.5 - 2 = 3.5; without an offset, as in the next check, the value is taken
    // as it stands.
    EXPECT_EQ(ordered_json::parse(R"({"offset":2,"value":5.5})").get<SafeFloat>().GetValue(), 3.5f);
    EXPECT_EQ(ordered_json::parse(R"({"value":5.5})").get<SafeFloat>().GetValue(), 5.5f);
}

// JSON has no infinity, and nlohmann writes one as null, which the reader refuses as the next test
// shows. Writing zero for both fields keeps the saved text readable, at the price of the value,
// hence the warning.
TEST(SafeFloatJson, NonFiniteValueIsSavedAsZeroNotNull) {
    LogCapture log;
    const SafeFloat broken = SafeFloat(1.0f) / SafeFloat(0.0f);
    const ordered_json j = broken;
    EXPECT_EQ(j.dump(), R"({"offset":0.0,"value":0.0})");
    EXPECT_EQ(log.Count(LogLevel::Warning, "SafeFloat: non-finite"), 1);
    EXPECT_EQ(ordered_json::parse(j.dump()).get<SafeFloat>().GetValue(), 0.0f);
}

// 1e300 is a valid JSON number and fits a double, but is beyond the range of a float.
TEST(SafeFloatJson, RejectsNonNumbersAndValuesBeyondFloat) {
    for (const char* text : {R"({"value":"1"})", R"({"value":null})", R"({"offset":1e300})", "[]"}) {
        SafeFloat f(4.0f);
        EXPECT_THROW(from_json(ordered_json::parse(text), f), ordered_json::type_error) << text;
        EXPECT_EQ(f.GetValue(), 4.0f) << text;
    }
}

// ---- SafeBool --------------------------------------------------------------------------------

TEST(SafeBool, MasksTrueAsOffsetPlusOne) {
    const SafeBool yes(true);
    const SafeBool no(false);
    EXPECT_NE(yes.offset, 0.0f);
    // The difference is exact because both numbers are small whole ones.
    EXPECT_EQ(yes.value - yes.offset, 1.0f);
    EXPECT_EQ(no.value, no.offset);
    EXPECT_TRUE(yes);
    EXPECT_FALSE(no);
    EXPECT_FALSE(SafeBool());

    SafeBool disposed(true);
    disposed.Dispose();
    EXPECT_FALSE(disposed.GetValue());
}

// Any pair is accepted and its difference decides: 9 - 3 = 6 reads as true, 3.5 - 3 = 0.5 as
// false. An empty object leaves a difference of 0, so false.
TEST(SafeBoolJson, RoundTripsAndReadsAnyPairByTheThreshold) {
    for (const bool real : {true, false}) {
        const ordered_json j = SafeBool(real);
        EXPECT_EQ(ordered_json::parse(j.dump()).get<SafeBool>().GetValue(), real);
    }
    EXPECT_TRUE(ordered_json::parse(R"({"offset":3,"value":9})").get<SafeBool>());
    EXPECT_FALSE(ordered_json::parse(R"({"offset":3,"value":3.5})").get<SafeBool>());
    EXPECT_FALSE(ordered_json::parse("{}").get<SafeBool>());
}

// ---- SafeString ------------------------------------------------------------------------------

TEST(SafeString, MasksEveryCodeUnitAndGivesTheTextBack) {
    // The texts cover no characters at all, ASCII, characters of two and three UTF-8 bytes, and an
    // emoji that takes two UTF-16 units.
    for (const std::string text : {"", "Tractor", "नमस्ते", "Grüße 😀 ok"}) {
        const SafeString s(text);
        EXPECT_EQ(s.str, SafeString::SecureText(Security::Utf8ToUtf16(text), s.offset)) << text;
        EXPECT_EQ(s.ToString(), text);
        EXPECT_EQ(static_cast<std::string>(s), text);
        EXPECT_EQ(s.GetValue(), Security::Utf8ToUtf16(text));
    }
    // Raw units are kept without checking: a zero does not end the text, and the unpaired
    // surrogate U+DC00 is not replaced.
    const std::u16string raw{u'\xFFFF', u'\x0000', u'\xDC00', u'a'};
    EXPECT_EQ(SafeString(raw).GetValue(), raw);
}

// Unlike numbers, which share an offset, each string draws its own, so the same text is usually
// masked differently from one instance to the next.
TEST(SafeString, EachInstanceDrawsItsOwnOffsetInRange) {
    std::set<int32_t> offsets;
    for (int i = 0; i < 16; ++i) {
        const SafeString s("coins");
        EXPECT_GE(s.offset, -1000);
        EXPECT_LT(s.offset, 1000);
        offsets.insert(s.offset);
    }
    // Sixteen draws from two thousand values all alike would mean a fixed seed.
    EXPECT_GT(offsets.size(), 1u);
}

TEST(SafeString, DisposeEmptiesTheText) {
    SafeString s("secret");
    s.Dispose();
    EXPECT_TRUE(s.str.empty());
    EXPECT_EQ(s.ToString(), "");
}

struct UnitCase {
    std::u16string text;
    int32_t offset;
};

class SafeStringUnits : public testing::TestWithParam<UnitCase> {};

TEST_P(SafeStringUnits, SecureThenUnSecureGivesTheUnitsBack) {
    const auto& [text, offset] = GetParam();
    const std::u16string masked = SafeString::SecureText(text, offset);
    // Must stop the test if it fails, because the loop below indexes masked by the length of text.
    ASSERT_EQ(masked.size(), text.size());
    EXPECT_EQ(SafeString::UnSecureText(masked, offset), text);
    for (size_t i = 0; i < text.size(); ++i) {
        // Converting the offset to unsigned makes negative ones wrap: 0 with offset -1 becomes
        // 0xFFFFFFFF, whose low 16 bits are 0xFFFF.
        EXPECT_EQ(masked[i], static_cast<char16_t>((text[i] + static_cast<uint32_t>(offset)) & 0xFFFF));
    }
}

// The ends of the 16-bit range and of the surrogate block, where a shift wraps or moves a unit
// into or out of the surrogates.
const std::u16string kEdgeUnits{u'\x0000', u'\x0001', u'\xD800', u'\xDFFF', u'\xFFFE', u'\xFFFF'};

// Only the low 16 bits of the offset count: 70000 acts like 4464, and the lowest 32-bit integer
// acts like 0 and leaves the text unchanged.
INSTANTIATE_TEST_SUITE_P(Cases, SafeStringUnits,
                         testing::Values(UnitCase{kEdgeUnits, 1}, UnitCase{kEdgeUnits, -1}, UnitCase{kEdgeUnits, 999},
                                         UnitCase{kEdgeUnits, -1000}, UnitCase{kEdgeUnits, 70000},
                                         UnitCase{kEdgeUnits, 0},
                                         UnitCase{u"garage", std::numeric_limits<int32_t>::min()}));

TEST(SafeString, SecureTextWrapsAt16Bits) {
    // The expected string is built with a count because a literal holding just a zero unit would
    // be read as empty.
    EXPECT_EQ(SafeString::SecureText(u"\xFFFF", 1), std::u16string(1, u'\x0000'));
    EXPECT_EQ(SafeString::UnSecureText(std::u16string(1, u'\x0000'), 1), u"\xFFFF");
}

// ---- SafeString JSON -------------------------------------------------------------------------

SafeString WithOffset(std::u16string_view real, int32_t offset) {
    // Sets the fields directly, since the constructor draws an offset at random and the tests
    // below need a particular one.
    SafeString s;
    s.offset = offset;
    s.str = SafeString::SecureText(real, offset);
    return s;
}

TEST(SafeStringJson, WritesStrThenOffsetAndRoundTrips) {
    const SafeString s("Hotrod नमस्ते");
    const ordered_json j = s;
    ASSERT_EQ(j.size(), 2u);
    EXPECT_EQ(j.begin().key(), "str");
    // The offset is saved with the text because it differs for each string; without it the text
    // could not be unmasked.
    EXPECT_EQ(j.at("offset").get<int32_t>(), s.offset);
    const auto read = ordered_json::parse(j.dump()).get<SafeString>();
    EXPECT_EQ(read.str, s.str);
    EXPECT_EQ(read.offset, s.offset);
    EXPECT_EQ(read.ToString(), "Hotrod नमस्ते");
}

// In the second case U+D83D becomes 0xD455, an ordinary unit, while U+DE00 becomes 0xDA18, a high
// surrogate with nothing after it. Writing has to mask the real text again with an offset that
// leaves well-formed UTF-16, and the reader gets the same text back.
TEST(SafeStringJson, MaskedLoneSurrogatesAreWrittenWithAnotherOffset) {
    // U+D7FF shifted by 1 is a lone high surrogate, which no JSON string can hold; an emoji's
    // pair shifted by -1000 leaves its high half unpaired.
    const std::vector<std::pair<std::u16string, int32_t>> cases = {{u"\xD7FF"
                                                                    u"ab",
                                                                    1},
                                                                   {u"a😀", -1000}};
    for (const auto& [real, offset] : cases) {
        const SafeString s = WithOffset(real, offset);
        // Makes sure the case really starts from text that cannot be written as it is; otherwise
        // the checks below would prove nothing.
        ASSERT_FALSE(Security::IsWellFormedUtf16(s.str));
        LogCapture log;
        const std::string text = ordered_json(s).dump();
        // Nothing is lost by changing the offset, so no warning is due.
        EXPECT_EQ(log.Lines().size(), 0u);
        const auto read = ordered_json::parse(text).get<SafeString>();
        EXPECT_EQ(read.GetValue(), real);
        EXPECT_NE(read.offset, offset);
        EXPECT_GE(read.offset, -1000);
        EXPECT_LT(read.offset, 1000);
    }
}

// Both units are equal and so stay equal under any offset: -1000 turns them into 0xD818 twice, 999
// into 0xDFE7 twice. The real text itself must therefore change, each unit to U+FFFD, with a
// single warning for the whole string.
TEST(SafeStringJson, RealLoneSurrogatesWithNoWritableOffsetBecomeReplacementCharacters) {
    // Two low surrogates: any offset in range leaves two lows or two highs, never a pair.
    LogCapture log;
    const SafeString s = WithOffset(u"\xDC00\xDC00", 5);
    const auto read = ordered_json::parse(ordered_json(s).dump()).get<SafeString>();
    EXPECT_EQ(read.GetValue(), u"\xFFFD\xFFFD");
    EXPECT_EQ(log.Count(LogLevel::Warning, "SafeString: "), 1);
}

TEST(SafeStringJson, MissingMembersReadAsEmptyAndWrongTypesThrow) {
    const auto empty = ordered_json::parse("{}").get<SafeString>();
    EXPECT_TRUE(empty.str.empty());
    EXPECT_EQ(empty.offset, 0);
    EXPECT_EQ(ordered_json::parse(R"({"str":"bcd"})").get<SafeString>().ToString(), "bcd");
    // Each unit has the offset taken away, so b, c and d become a, b and c; with no offset, as in
    // the check before, the text stands as it is.
    EXPECT_EQ(ordered_json::parse(R"({"str":"bcd","offset":1})").get<SafeString>().ToString(), "abc");

    for (const char* text : {R"({"str":5})", R"({"str":"x","offset":"1"})", R"({"offset":1.5})", "\"x\""}) {
        SafeString s("kept");
        EXPECT_THROW(from_json(ordered_json::parse(text), s), ordered_json::type_error) << text;
        // In the second text str is valid and only the offset is wrong, so this also shows that
        // neither member is stored before both have been accepted.
        EXPECT_EQ(s.ToString(), "kept") << text;
    }
}

// ---- Text coding -----------------------------------------------------------------------------

struct Utf8Case {
    std::string utf8;
    std::u16string units;
};

class Utf8Decoding : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Decoding, DecodesValidTextAndReplacesEachBrokenSequence) {
    EXPECT_EQ(Security::Utf8ToUtf16(GetParam().utf8), GetParam().units);
}

// A sequence that starts with a proper lead byte counts as one error even when several bytes are
// dropped, so E0 80 AF gives one replacement. C0 can never lead, so it and the byte after it give
// one each. A following ordinary character is kept, not swallowed with the broken sequence.
INSTANTIATE_TEST_SUITE_P(Cases, Utf8Decoding,
                         testing::Values(Utf8Case{"abc", u"abc"}, Utf8Case{"\xC3\xBC", u"\x00FC"},
                                         Utf8Case{"\xE0\xA4\xA8", u"\x0928"},
                                         Utf8Case{"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
                                         Utf8Case{"a\x80z", u"a\xFFFDz"},          // continuation byte without a lead
                                         Utf8Case{"\xC0\xAF", u"\xFFFD\xFFFD"},    // overlong lead, then a stray byte
                                         Utf8Case{"\xE0\x80\xAF", u"\xFFFD"},      // overlong three-byte form
                                         Utf8Case{"\xED\xA0\x80", u"\xFFFD"},      // an encoded surrogate
                                         Utf8Case{"\xF4\x90\x80\x80", u"\xFFFD"},  // beyond U+10FFFF
                                         Utf8Case{"\xE2\x82", u"\xFFFD"},          // cut at the end
                                         Utf8Case{"\xE2\x82z", u"\xFFFDz"}));      // cut by the next character

TEST(Utf16Encoding, PairsBecomeOneCharacterAndLoneSurrogatesBecomeReplacements) {
    EXPECT_EQ(Security::Utf16ToUtf8(u"a\xD83D\xDE00"), "a\xF0\x9F\x98\x80");
    // A high surrogate followed by something else and a low one with nothing before it that fits
    // are each replaced by the three bytes of U+FFFD; the letter between them stays.
    EXPECT_EQ(Security::Utf16ToUtf8(u"\xD800z\xDC00"), "\xEF\xBF\xBDz\xEF\xBF\xBD");
    EXPECT_EQ(Security::Utf16ToUtf8(u"\x0928\x00FC"), "\xE0\xA4\xA8\xC3\xBC");
    EXPECT_TRUE(Security::IsWellFormedUtf16(u"a\xD83D\xDE00"));
    // The order matters: a low surrogate before a high one is no pair, and neither is a high one
    // at the end of the text.
    EXPECT_FALSE(Security::IsWellFormedUtf16(u"\xDE00\xD83D"));
    EXPECT_FALSE(Security::IsWellFormedUtf16(u"a\xD83D"));
}
