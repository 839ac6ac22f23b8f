#include "platform/engine/gradient.h"

#include <gtest/gtest.h>

#include <cmath>

using engine::Color;
using engine::Gradient;
using engine::GradientMode;

namespace {

void ExpectNear(const Color& a, const Color& b) {
    EXPECT_NEAR(a.r, b.r, 1e-5f);
    EXPECT_NEAR(a.g, b.g, 1e-5f);
    EXPECT_NEAR(a.b, b.b, 1e-5f);
    EXPECT_NEAR(a.a, b.a, 1e-5f);
}

// Red at 0.2, blue at 0.6, green at 1; alpha 1 at 0, 0 at 1. Given out of order on purpose.
Gradient ThreeColours(GradientMode mode) {
    return Gradient({{Color::Blue(), 0.6f}, {Color::Red(), 0.2f}, {Color::Green(), 1.0f}}, {{0.0f, 1.0f}, {1.0f, 0.0f}},
                    mode);
}

}  // namespace

TEST(Gradient, NoKeysIsWhite) {
    ExpectNear(Gradient().Evaluate(0.4f), Color::White());
    const Gradient alphaOnly({}, {{0.5f, 0.0f}});
    ExpectNear(alphaOnly.Evaluate(0.9f), Color(1, 1, 1, 0.5f));
}

TEST(Gradient, Blend) {
    const Gradient g = ThreeColours(GradientMode::Blend);
    ExpectNear(g.Evaluate(0.0f), Color(1, 0, 0, 1));           // before the first key: first colour
    ExpectNear(g.Evaluate(0.4f), Color(0.5f, 0, 0.5f, 0.6f));  // half way red -> blue
    ExpectNear(g.Evaluate(0.7f), Color(0, 0.25f, 0.75f, 0.3f));
    ExpectNear(g.Evaluate(1.0f), Color(0, 1, 0, 0));
    ExpectNear(g.Evaluate(7.0f), g.Evaluate(1.0f));  // clamped
    ExpectNear(g.Evaluate(-1.0f), g.Evaluate(0.0f));
    ExpectNear(g.Evaluate(std::nanf("")), g.Evaluate(0.0f));
}

TEST(Gradient, FixedHoldsEachKeyUpToItsTime) {
    const Gradient g = ThreeColours(GradientMode::Fixed);
    // Alpha: the key at 0 covers t = 0 only; everything after it takes the key at 1.
    ExpectNear(g.Evaluate(0.1f), Color(1, 0, 0, 0));
    ExpectNear(g.Evaluate(0.2f), Color(1, 0, 0, 0));
    ExpectNear(g.Evaluate(0.21f), Color(0, 0, 1, 0));
    ExpectNear(g.Evaluate(0.6f), Color(0, 0, 1, 0));
    ExpectNear(g.Evaluate(0.61f), Color(0, 1, 0, 0));
    ExpectNear(g.Evaluate(0.0f), Color(1, 0, 0, 1));
}
