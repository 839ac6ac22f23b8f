// Fonts, measurement and the drawn layout: what the interface measures headless is where the
// glyphs land on screen.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/text/font_library.h"
#include "platform/text/freetype_text_metrics.h"
#include "platform/text/glyph_atlas.h"
#include "platform/text/text_layout.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/ui_system.h"

namespace {

// Sets up a 1280 by 720 interface that measures text with the system's real fonts, plus an atlas
// for the tests that draw. The metrics read the font library, which is declared earlier and so
// outlives them.
class Fonts : public testing::Test {
protected:
    void SetUp() override {
        // A skip here returns from SetUp and keeps the test body from running, so no test meets
        // the null canvas or missing metrics.
        if (!fonts_.LoadDefaults()) GTEST_SKIP() << "no system fonts";
        engine_.SetActiveScene(&engine_.CreateScene("Text"));
        metrics_ = std::make_unique<text::FreeTypeTextMetrics>(fonts_);
        ui_.SetTextMetrics(metrics_.get());
        ui_.SetScreenSize({1280, 720});
        engine::GameObject& canvas = ui::CreateUIObject("Canvas");
        canvas.AddComponent<ui::Canvas>();
        canvas_ = &canvas;
    }

    // Adds a label to the canvas, 400 units high and with a font size of 32. The width limits
    // lines only when wrapping is on. Tests may change the returned text's font, size or colour
    // before they measure or draw it.
    ui::Text& Label(const std::string& s, float width, bool wrap) {
        engine::GameObject& o = ui::CreateUIObject("Label", &canvas_->transform());
        auto* r = o.GetComponent<ui::RectTransform>();
        r->sizeDelta = {width, 400.0f};
        ui::Text& t = o.AddComponent<ui::Text>();
        t.fontSize = 32.0f;
        t.horizontalOverflow = wrap ? ui::Text::HorizontalWrap::Wrap : ui::Text::HorizontalWrap::Overflow;
        t.SetText(s);
        return t;
    }

    engine::Engine engine_;
    ui::UISystem ui_{engine_};
    text::FontLibrary fonts_;
    std::unique_ptr<text::FreeTypeTextMetrics> metrics_;
    text::GlyphAtlas atlas_;
    engine::GameObject* canvas_ = nullptr;
};

TEST_F(Fonts, FindsLatinAndDevanagariFacesAndMeasuresFromThem) {
    const auto found = text::FindSystemFonts();
    ASSERT_FALSE(found.empty());
    // The order matters beyond this check: the first font found becomes face 0, which the Latin
    // lookup below expects.
    EXPECT_EQ(found.front().filename(), "DejaVuSans.ttf");
    const int latin = fonts_.FaceFor(U'A');
    const int devanagari = fonts_.FaceFor(U'\u0915');
    EXPECT_EQ(latin, 0);
    // FaceFor gives -1 when there is no face at all and 0 for the Latin one, so only a value above
    // 0 shows that another face took the letter.
    EXPECT_GT(devanagari, 0) << "no face with Devanagari found";
    // Real advances differ per letter, unlike the fixed stand-in.
    EXPECT_GT(metrics_->Advance(U'W', 20, {}), metrics_->Advance(U'i', 20, {}) * 1.8f);
    // Advances grow in step with the size, without rounding to whole pixels: doubling 20 to 40
    // doubles the width.
    EXPECT_FLOAT_EQ(metrics_->Advance(U'A', 40, {}), 2.0f * metrics_->Advance(U'A', 20, {}));
    EXPECT_EQ(metrics_->Advance(U'\n', 20, {}), 0.0f);
}

TEST_F(Fonts, AFontNamePicksItsFaceChain) {
    const std::u32string hindi = U"\u0939\u093f\u0928\u094d\u0926\u0940";  // the language's own name
    for (char32_t c : hindi) EXPECT_TRUE(fonts_.HasGlyph(c, text::kDevanagariFont)) << uint32_t(c);
    // The Devanagari font draws Latin letters with its own companion face, not the default one.
    const int devanagariFace = fonts_.FaceFor(U'\u0915', text::kDevanagariFont);
    // Both chains reach the same Devanagari face, so what the font name changes is the face for
    // Latin letters and the line height.
    EXPECT_EQ(fonts_.FaceFor(U'\u0915', text::kDevanagariFont), fonts_.FaceFor(U'\u0915'));
    EXPECT_NE(fonts_.FaceFor(U'A', text::kDevanagariFont), fonts_.FaceFor(U'A'));
    EXPECT_NE(fonts_.LineHeightEm(text::kDevanagariFont), fonts_.LineHeightEm());
    EXPECT_EQ(fonts_.FaceFor(U'A', text::kDefaultFont), fonts_.FaceFor(U'A'));
    EXPECT_GE(devanagariFace, 0);

    // A label measures with its own font.
    ui::Text& label = Label("Hindi A", 1000, false);
    const float plain = label.preferredWidth();
    label.font = std::string(text::kDevanagariFont);
    // The text is all Latin, so the difference comes from the companion face. It also shows that
    // the width is worked out again after the font changes.
    EXPECT_NE(label.preferredWidth(), plain);

    // A name no chain has draws with the default faces, named once.
    engine::LogCapture log;
    EXPECT_EQ(fonts_.FaceFor(U'A', "Comic"), fonts_.FaceFor(U'A'));
    EXPECT_EQ(fonts_.AdvanceEm(U'A', "Comic"), fonts_.AdvanceEm(U'A'));
    // Two lookups with the unknown name leave one warning, so drawing such a label frame after
    // frame does not flood the log.
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "no font named \"Comic\""), 1);
}

// Loads DejaVu Sans alone, then defines a chain whose font file this library does not have. The
// chain stays usable and falls back on the loaded face.
TEST(FontLibrary, WithoutADevanagariFaceItsFontFallsBackWithOneLine) {
    const auto system = text::FindSystemFonts();
    if (system.empty() || system.front().filename() != "DejaVuSans.ttf") GTEST_SKIP() << "needs DejaVu Sans";
    text::FontLibrary fonts;
    ASSERT_TRUE(fonts.AddFont(system.front()));
    engine::LogCapture log;
    fonts.DefineChain(std::string(text::kDevanagariFont), {"NotoSansDevanagari-Regular.ttf"});
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "NotoSansDevanagari-Regular.ttf"), 1);
    // Face 0 is returned although it lacks the letter, as the next check shows. A face index
    // therefore does not prove that the glyph exists; HasGlyph has to be asked.
    EXPECT_EQ(fonts.FaceFor(U'\u0915', text::kDevanagariFont), 0);
    EXPECT_FALSE(fonts.HasGlyph(U'\u0915', text::kDevanagariFont));
    EXPECT_EQ(fonts.AdvanceEm(U'A', text::kDevanagariFont), fonts.AdvanceEm(U'A'));
    // Counts warnings of every text, so the lookups above added none to the one from DefineChain.
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 1);
}

TEST_F(Fonts, ShapingJoinsDevanagariConjuncts) {
    std::vector<text::ShapedGlyph> glyphs;
    const std::u32string ksha = U"\u0915\u094D\u0937";  // ka, virama, ssa: one conjunct
    // One face shapes the whole run, chosen by its first letter. Three code points must come out
    // as fewer glyphs.
    fonts_.Shape(fonts_.FaceFor(ksha[0]), ksha, glyphs);
    ASSERT_FALSE(glyphs.empty());
    EXPECT_LT(glyphs.size(), ksha.size());
}

// Drawn glyphs stay inside the measured line: the ink of each line starts near the line's
// measured start and ends by its measured width.
struct LayoutCase {
    const char* name;
    const char* text;
    float width;
    bool wrap;
};

// Takes its fonts and label helper from the fixture, and the text, width and wrapping from each
// case.
class DrawnMatchesMeasured : public Fonts, public testing::WithParamInterface<LayoutCase> {};

TEST_P(DrawnMatchesMeasured, GlyphsFallInsideTheMeasuredLines) {
    const LayoutCase& c = GetParam();
    ui::Text& t = Label(c.text, c.width, c.wrap);
    std::vector<ui::TextLine> lines;
    t.GetLines(lines);
    std::vector<text::GlyphQuad> glyphs;
    std::vector<text::SpriteQuad> spriteQuads;
    text::TextLayout layout(fonts_, atlas_);
    // Append returns false when the atlas had to be emptied on the way, and the quads would then
    // be no use for comparing.
    ASSERT_TRUE(layout.Append(t, 1.0f, glyphs, spriteQuads));
    ASSERT_FALSE(glyphs.empty());
    // Lines are measured in the label's own space while glyph quads are in screen space, so each
    // line's origin is converted before comparing.
    const ui::Affine2 toScreen = t.rectTransform()->LocalToScreen();
    for (size_t li = 0; li < lines.size(); ++li) {
        const glm::vec2 origin = toScreen.Apply(t.LineOrigin(lines[li], int(li), int(lines.size())));
        const float lineHeight = metrics_->LineHeight(t.fontSize, {});
        for (const text::GlyphQuad& g : glyphs) {
            // A glyph's cluster is its position in the text, and a line covers begin up to but not
            // including end. This picks out the glyphs of one line, and none is counted for two
            // neighbouring lines.
            if (g.cluster < lines[li].begin || g.cluster >= lines[li].end) continue;
            // Side bearings and marks may reach a few pixels out; nothing more.
            EXPECT_GE(g.min.x, origin.x - 4.0f) << c.name << " line " << li;
            EXPECT_LE(g.max.x, origin.x + lines[li].width + 4.0f) << c.name << " line " << li;
            // The origin is the top of the line. With a line height of 40, ink may reach 10 above
            // it and down to 50 below it, which leaves room for accents and vowel signs.
            EXPECT_GE(g.min.y, origin.y - 0.25f * lineHeight) << c.name;
            EXPECT_LE(g.max.y, origin.y + 1.25f * lineHeight) << c.name;
        }
    }
    if (c.wrap) {
        EXPECT_GT(lines.size(), 1u);
        // The small allowance is for rounding in the summed advances, not for a letter that sticks
        // out.
        for (const ui::TextLine& l : lines) EXPECT_LE(l.width, c.width + 1e-3f);
    }
}

// The width of 2000 leaves the unwrapped cases ample room, while 260 forces the long sentence to
// break. Each case's name becomes part of the test's name, so it must be unique and hold no spaces
// or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Text, DrawnMatchesMeasured,
    testing::Values(
        LayoutCase{"Latin", "Distance 1234 m", 2000, false},
        LayoutCase{"Wrapped", "Collect coins and fuel along the long hilly track", 260, true},
        LayoutCase{"Devanagari", "\u0926\u0942\u0930\u0940 \u0915\u094D\u0937\u0947\u0924\u094D\u0930", 2000, false},
        LayoutCase{"RichText", "Price <color=#ffcc00>250</color><sprite name=\"ui_garage_coin\"> now", 2000, false}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

// World text goes through the interface's steps in its own units: the same glyphs, shaped
// alike (a Devanagari conjunct included), at the same places up to the interface's whole pixels.
TEST_F(Fonts, PlacedTextIsShapedAndPlacedAsTheInterfaceDoes) {
    ui::Text& t = Label("\u0915\u094D\u0937\u0947\u0924\u094D\u0930 Rare", 2000, false);
    std::vector<text::GlyphQuad> drawn, placed;
    std::vector<text::SpriteQuad> spriteQuads;
    text::TextLayout layout(fonts_, atlas_);
    ASSERT_TRUE(layout.Append(t, 1.0f, drawn, spriteQuads));
    std::vector<ui::TextLine> lines;
    t.GetLines(lines);
    std::vector<glm::vec2> origins;
    // These origins stay in the label's own space, because placed text is laid out in its own
    // units.
    for (size_t i = 0; i < lines.size(); ++i) origins.push_back(t.LineOrigin(lines[i], int(i), int(lines.size())));
    const ui::Affine2 toScreen = t.rectTransform()->LocalToScreen();
    // The comparisons below treat one label unit as one pixel, which holds only at scale 1.
    ASSERT_NEAR(toScreen.scale.y, 1.0f, 1e-6f);
    const text::PlacedText world{t.codePoints(),        lines, origins, t.fontSize, t.font, metrics_.get(),
                                 engine::Color::White()};
    // The glyphs are asked for at the label's own size, 32, so both layouts take the same images
    // from the shared atlas and their texture coordinates can match exactly.
    ASSERT_TRUE(layout.AppendPlaced(world, int(t.fontSize), placed));
    ASSERT_EQ(placed.size(), drawn.size());
    ASSERT_LT(drawn.size(), lines.front().end - lines.front().begin) << "the conjunct should join";
    for (size_t i = 0; i < drawn.size(); ++i) {
        EXPECT_EQ(placed[i].uvMin, drawn[i].uvMin) << i;
        EXPECT_EQ(placed[i].cluster, drawn[i].cluster) << i;
        const glm::vec2 d = toScreen.Apply(placed[i].min) - drawn[i].min;
        // Rounding to a whole pixel moves a glyph by at most half of one: 10.4 drawn at 10 is off
        // by 0.4. The glyph's width is not rounded, so it is held to a much tighter limit.
        EXPECT_LE(std::fabs(d.x), 0.5f) << i;
        EXPECT_LE(std::fabs(d.y), 0.5f) << i;
        EXPECT_NEAR(placed[i].max.x - placed[i].min.x, drawn[i].max.x - drawn[i].min.x, 1e-3f) << i;
    }
}

TEST_F(Fonts, RichTextTintsGlyphsAndPlacesInlineSprites) {
    ui::Text& t = Label("A<color=#00ff00>B</color>C<sprite name=\"coin_gold\">", 2000, false);
    // Set here so that the expected colours do not depend on the label's default.
    t.color = engine::Color::White();
    std::vector<text::GlyphQuad> glyphs;
    std::vector<text::SpriteQuad> spriteQuads;
    text::TextLayout layout(fonts_, atlas_);
    // The second argument is an opacity multiplied into each colour: white and the tag's green
    // both have alpha 1 and come out at 0.5.
    ASSERT_TRUE(layout.Append(t, 0.5f, glyphs, spriteQuads));
    // Only A, B and C become glyphs. The tags draw nothing and the sprite goes into its own list.
    ASSERT_EQ(glyphs.size(), 3u);
    EXPECT_EQ(glyphs[0].color, engine::Color(1, 1, 1, 0.5f));
    EXPECT_EQ(glyphs[1].color, engine::Color(0, 1, 0, 0.5f));
    EXPECT_EQ(glyphs[2].color, engine::Color(1, 1, 1, 0.5f));
    ASSERT_EQ(spriteQuads.size(), 1u);
    EXPECT_EQ(spriteQuads[0].sprite, "coin_gold");
    // An inline sprite is as wide as the font size, here 32.
    EXPECT_NEAR(spriteQuads[0].max.x - spriteQuads[0].min.x, t.fontSize, 1e-3f);
    EXPECT_GE(spriteQuads[0].min.x, glyphs[2].min.x);
}

// Twenty-six letters at size 48 do not fit together in so small an atlas. Emptying it midway makes
// room, but quads already made would point at images that are gone, so Append returns false and
// its output must not be drawn.
TEST_F(Fonts, FullAtlasEmptiesAndTheLabelIsLaidOutAgain) {
    text::GlyphAtlas small(128);
    text::TextLayout layout(fonts_, small);
    ui::Text& t = Label("ABCDEFGHIJKLMNOPQRSTUVWXYZ", 4000, false);
    t.fontSize = 48.0f;
    std::vector<text::GlyphQuad> glyphs;
    std::vector<text::SpriteQuad> spriteQuads;
    engine::LogCapture log;
    EXPECT_FALSE(layout.Append(t, 1.0f, glyphs, spriteQuads));
    EXPECT_GT(small.resets(), 0);
    EXPECT_TRUE(log.Contains("glyph atlas full"));
}

TEST(FontLibrary, UnreadableFontIsRefusedWithOneLine) {
    text::FontLibrary fonts;
    engine::LogCapture log;
    EXPECT_FALSE(fonts.AddFont(std::string(TW_FIXTURES_DIR) + "/no_such_font.ttf"));
    EXPECT_EQ(fonts.faceCount(), 0);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "cannot read font"), 1);
    // Without any face nothing is measured or drawn, and nothing breaks.
    EXPECT_EQ(fonts.AdvanceEm(U'A'), 0.0f);
    // With no faces the index is -1, so callers must check it before using it to pick a face.
    EXPECT_EQ(fonts.FaceFor(U'A'), -1);
    // The line height stays above zero even without a face, so lines still have a height to be
    // laid out with.
    EXPECT_GT(fonts.LineHeightEm(), 0.0f);
}

TEST(FontLibrary, SettingFontComesFirst) {
    const auto system = text::FindSystemFonts();
    // The second system font is used as the setting, because the first would lead the list anyway
    // and prove nothing about order.
    if (system.size() < 2) GTEST_SKIP() << "needs two system fonts";
    text::FontLibrary fonts;
    ASSERT_TRUE(fonts.LoadDefaults(system[1]));
    // The chosen font is added in front of the full system list, not moved within it: three system
    // fonts give four faces, with the chosen one present twice.
    EXPECT_EQ(fonts.faceCount(), int(system.size()) + 1);
    // The setting's face measures, not the first system face.
    text::FontLibrary second;
    ASSERT_TRUE(second.AddFont(system[1]));
    EXPECT_EQ(fonts.AdvanceEm(U'm'), second.AdvanceEm(U'm'));
}

}  // namespace
