/*
 * Checks colour values in their float and 8-bit forms, along with hex text and
 * hue-saturation-value conversion. Conversions are run in both directions where possible, so an
 * error in one half shows up against the other. Exact comparison is used for 8-bit results and a
 * small tolerance for most float arithmetic.
 */
#include "platform/engine/color.h"

#include <gtest/gtest.h>

using engine::Color;
using engine::Color32;

namespace {

void ExpectNear(const Color& a, const Color& b, float tolerance = 1e-5f) {
    EXPECT_NEAR(a.r, b.r, tolerance);
    EXPECT_NEAR(a.g, b.g, tolerance);
    EXPECT_NEAR(a.b, b.b, tolerance);
    EXPECT_NEAR(a.a, b.a, tolerance);
}

}  // namespace

TEST(Color, DefaultsConversionsAndArithmetic) {
    EXPECT_EQ(Color(), Color::Clear());
    EXPECT_EQ(Color::White().a, 1.0f);
    // 0.5 * 255 is 127.5, which rounds up to 128, and an alpha of 2 is held at 255.
    EXPECT_EQ(Color(1.0f, 0.5f, 0.0f, 2.0f).ToColor32(), Color32(255, 128, 0, 255));  // rounded, clamped
    EXPECT_EQ(Color(-1.0f, 0.0f, 0.0f).ToColor32(), Color32(0, 0, 0, 255));
    EXPECT_EQ(Color32(51, 102, 153, 0).ToColor(), Color(0.2f, 0.4f, 0.6f, 0.0f));
    EXPECT_EQ(Color32(12, 34, 56, 78).ToColor().ToColor32(), Color32(12, 34, 56, 78));

    ExpectNear(engine::Lerp(Color::Black(), Color::White(), 0.25f), Color(0.25f, 0.25f, 0.25f, 1.0f));
    // The factor 5 is clamped to 1, so the result stops at the end colour.
    ExpectNear(engine::Lerp(Color::Black(), Color::Red(), 5.0f), Color::Red());
    ExpectNear(Color(0.5f, 1.0f, 0.2f, 1.0f) * Color(0.5f, 0.5f, 1.0f, 0.5f), Color(0.25f, 0.5f, 0.2f, 0.5f));
    // Scaling reaches alpha as well and does not clamp: 1 * 2 stays 2.
    ExpectNear(Color::Gray() * 2.0f, Color(1, 1, 1, 2));
}

TEST(Color, Hex) {
    EXPECT_EQ(engine::ToHex(Color32(255, 8, 171, 16)), "#FF08AB");
    EXPECT_EQ(engine::ToHex(Color32(255, 8, 171, 16), true), "#FF08AB10");
    EXPECT_EQ(engine::Color32FromHex("#ff08Ab"), Color32(255, 8, 171, 255));
    EXPECT_EQ(engine::Color32FromHex("#FF08AB10"), Color32(255, 8, 171, 16));
    EXPECT_EQ(engine::FromHex("#000000"), Color::Black());
    // The bad texts cover a missing '#', wrong digit counts, letters past F, a leading space, and
    // a minus sign that a general number parser might accept.
    for (const char* bad : {"", "#", "FF08AB", "#FF08A", "#FF08ABC", "#GG0000", "#FF08AB1Z", " #FF08AB", "#-F0000"}) {
        EXPECT_FALSE(engine::FromHex(bad).has_value()) << '"' << bad << '"';
    }
}

TEST(Color, HsvRoundTrip) {
    struct Case {
        engine::Hsv hsv;
        Color rgb;
    };
    // Each row is checked both ways, so hues must lie in 0 to 1 and grey must use hue 0. In the
    // last row the lowest channel is 0.8 * (1 - 0.25) = 0.6; hue 0.9 * 6 = 5.4 leaves a fraction
    // of 0.4, so blue is 0.8 * (1 - 0.25 * 0.4) = 0.72.
    for (const Case& c :
         {Case{{0.0f, 1.0f, 1.0f}, Color::Red()}, Case{{1.0f / 3, 1.0f, 1.0f}, Color::Green()},
          Case{{2.0f / 3, 1.0f, 0.5f}, Color(0, 0, 0.5f)}, Case{{0.0f, 0.0f, 0.5f}, Color::Gray()},
          Case{{0.5f, 0.5f, 1.0f}, Color(0.5f, 1.0f, 1.0f)}, Case{{0.9f, 0.25f, 0.8f}, Color(0.8f, 0.6f, 0.72f)}}) {
        ExpectNear(engine::HsvToRgb(c.hsv), c.rgb);
        const engine::Hsv back = engine::RgbToHsv(c.rgb);
        EXPECT_NEAR(back.h, c.hsv.h, 1e-5f);
        EXPECT_NEAR(back.s, c.hsv.s, 1e-5f);
        EXPECT_NEAR(back.v, c.hsv.v, 1e-5f);
    }
    ExpectNear(engine::HsvToRgb(1.25f, 1.0f, 1.0f), engine::HsvToRgb(0.25f, 1.0f, 1.0f));  // hue wraps
    ExpectNear(engine::HsvToRgb(-0.75f, 1.0f, 1.0f), engine::HsvToRgb(0.25f, 1.0f, 1.0f));
}
