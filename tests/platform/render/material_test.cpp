/*
 * Checks materials, shader properties, global shader state, fog and textures through the values
 * they hand back, with nothing drawn. Much of it is about who shares what: renderers share a
 * material until one asks for its own copy, and global values belong to an engine and go with it.
 * Version counters are compared only for having grown, not for exact values. Tests that use game
 * objects or global state create an Engine first, while plain materials, property blocks and
 * textures are used without one.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/render/material.h"
#include "platform/render/render_settings.h"
#include "platform/render/renderer.h"
#include "platform/render/shader.h"
#include "platform/render/texture.h"

using namespace render;
using engine::Color;
using engine::Engine;
using engine::GameObject;

namespace {

TEST(Material, RendererCopiesItsMaterialOnceAndLeavesTheSharedOneAlone) {
    Engine engine;
    auto paint = std::make_shared<Material>("Lit", "CarPaint");
    paint->SetColor("_ColorR", Color::Red());
    GameObject& a = GameObject::Create("a");
    GameObject& b = GameObject::Create("b");
    auto& ra = a.AddComponent<MeshRenderer>();
    auto& rb = b.AddComponent<MeshRenderer>();
    ra.SetSharedMaterial(paint);
    rb.SetSharedMaterial(paint);

    // The first call to material() copies the shared material and puts the copy in the renderer's
    // slot, so sharedMaterial() returns the copy too, as the blue check below shows. Code that
    // only reads should call sharedMaterial() to avoid the copy.
    std::shared_ptr<Material> own = ra.material();
    ASSERT_NE(own, paint);
    EXPECT_EQ(ra.material(), own);  // the same copy from then on
    EXPECT_EQ(own->name, "CarPaint (Instance)");
    EXPECT_EQ(own->GetColor("_ColorR"), Color::Red());
    own->SetColor("_ColorR", Color::Blue());
    EXPECT_EQ(paint->GetColor("_ColorR"), Color::Red());
    EXPECT_EQ(rb.sharedMaterial(), paint);

    // Recolouring the shared asset reaches every renderer that still shares it.
    paint->SetColor("_ColorR", Color::Green());
    EXPECT_EQ(rb.sharedMaterial()->GetColor("_ColorR"), Color::Green());
    EXPECT_EQ(ra.sharedMaterial()->GetColor("_ColorR"), Color::Blue());

    // Setting the shared material again drops the copy; the next material() makes a new one.
    ra.SetSharedMaterial(paint);
    EXPECT_EQ(ra.sharedMaterial(), paint);
    // own still holds the old copy, so a new material cannot land at the same address and the
    // comparison of pointers can be relied on.
    EXPECT_NE(ra.material(), own);

    GameObject& bare = GameObject::Create("bare");
    engine::LogCapture log;
    // An empty slot has nothing to copy: the result is null and a message is logged, so callers
    // have to be ready for null.
    EXPECT_EQ(bare.AddComponent<MeshRenderer>().material(), nullptr);
    EXPECT_TRUE(log.Contains("no material"));
}

TEST(Material, MaterialsCopiesEverySlotOnce) {
    Engine engine;
    auto body = std::make_shared<Material>("Lit", "Body");
    auto glass = std::make_shared<Material>("Lit", "Glass");
    auto& r = GameObject::Create("car").AddComponent<MeshRenderer>();
    r.SetSharedMaterials({body, glass});
    const auto first = r.materials();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_NE(first[0], body);
    EXPECT_NE(first[1], glass);
    // Comparing the vectors compares the pointers in them, so this holds only if the second call
    // returns the same two copies and makes no new ones.
    EXPECT_EQ(r.materials(), first);
}

TEST(Material, ValuesReadBackByNameOrIdAndByKind) {
    Material m("Lit");
    // Equal names give equal ids and different names different ones, so an id can stand in for the
    // name in any of these calls.
    const int opacity = Shader::PropertyToID("_Opacity");
    EXPECT_EQ(opacity, Shader::PropertyToID("_Opacity"));
    EXPECT_NE(opacity, Shader::PropertyToID("_Cutoff"));
    EXPECT_EQ(Shader::IDToName(opacity), "_Opacity");
    // Having an id does not mean that a material has the property; it appears once a value is set.
    EXPECT_FALSE(m.HasProperty(opacity));

    m.SetFloat(opacity, 0.25f);
    EXPECT_TRUE(m.HasProperty("_Opacity"));
    EXPECT_FLOAT_EQ(m.GetFloat("_Opacity"), 0.25f);
    // A colour and a vector are one kind; a float is another.
    m.SetColor("_Tint", Color(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(m.GetVector("_Tint"), glm::vec4(0.1f, 0.2f, 0.3f, 0.4f));
    // Reading a value as the wrong kind gives that kind's zero and does not convert it: 0 for a
    // float, and the clear colour below once a float has replaced the vector.
    EXPECT_FLOAT_EQ(m.GetFloat("_Tint"), 0.0f);
    m.SetFloat("_Tint", 2.0f);  // a new kind replaces the old value
    EXPECT_EQ(m.GetColor("_Tint"), Color::Clear());

    auto tex = std::make_shared<Texture2D>(32, 1, "gradient");
    m.SetMainTexture(tex);
    // SetMainTexture and the SetColor without a name are short forms that write to _MainTex and
    // _Color.
    EXPECT_EQ(m.GetTexture("_MainTex"), tex);
    m.SetColor(Color::Yellow());
    EXPECT_EQ(m.GetColor("_Color"), Color::Yellow());

    const uint64_t before = m.version();
    m.EnableKeyword("_DISABLE_SHADOWCAST");
    // Enabling twice keeps a single entry, so one DisableKeyword is enough to turn it off again.
    m.EnableKeyword("_DISABLE_SHADOWCAST");
    EXPECT_EQ(m.shaderKeywords().size(), 1u);
    EXPECT_TRUE(m.IsKeywordEnabled("_DISABLE_SHADOWCAST"));
    m.DisableKeyword("_DISABLE_SHADOWCAST");
    EXPECT_FALSE(m.IsKeywordEnabled("_DISABLE_SHADOWCAST"));
    EXPECT_GT(m.version(), before);

    Material other("Unlit", "other");
    // Copies the property values but leaves the target's own shader name; the texture is shared by
    // pointer, not duplicated.
    other.CopyPropertiesFrom(m);
    EXPECT_EQ(other.shaderName, "Unlit");
    EXPECT_EQ(other.GetTexture("_MainTex"), tex);
}

TEST(Material, PropertyBlockCarriesArraysAndClears) {
    MaterialPropertyBlock block;
    EXPECT_TRUE(block.isEmpty());
    const std::vector<glm::vec4> colours = {{1, 0, 0, 1}, {0, 1, 0, 1}};
    block.SetVectorArray("_Color", colours);
    ASSERT_EQ(block.GetVectorArray("_Color").size(), 2u);
    EXPECT_EQ(block.GetVectorArray("_Color")[1], colours[1]);
    block.Clear();
    EXPECT_TRUE(block.isEmpty());
    // After Clear an unknown array reads as empty, so the caller needs no separate check for
    // whether it exists.
    EXPECT_TRUE(block.GetVectorArray("_Color").empty());
}

TEST(ShaderGlobals, BelongToTheEngineSoEachEngineStartsClean) {
    {
        // The inner braces end this engine before the next one is made, so a value that outlived
        // its engine would show up in the checks on fresh.
        Engine engine;
        Shader::SetGlobalVector("_FogY", {10, 2, 1, 0});
        Shader::SetGlobalFloat("_FogBlurYbyX", 0.5f);
        Shader::SetGlobalColor("_ShadowTint", Color::Black());
        Shader::EnableKeyword("_GLOBALTINT_ON");
        RenderSettings::Current().fogDensity = 0.3f;
        EXPECT_EQ(Shader::GetGlobalVector("_FogY"), glm::vec4(10, 2, 1, 0));
        EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_FogBlurYbyX"), 0.5f);
        EXPECT_EQ(Shader::GetGlobalColor("_ShadowTint"), Color::Black());
        EXPECT_TRUE(Shader::IsKeywordEnabled("_GLOBALTINT_ON"));
    }
    Engine fresh;
    // A global that was never set reads as zero, and the fog density is back at its default of
    // 0.01.
    EXPECT_EQ(Shader::GetGlobalVector("_FogY"), glm::vec4(0.0f));
    EXPECT_FALSE(Shader::IsKeywordEnabled("_GLOBALTINT_ON"));
    EXPECT_FLOAT_EQ(RenderSettings::Current().fogDensity, 0.01f);
}

// Visibility is the share of the object's own colour that is left: 1 is clear and 0 is fully
// fogged. The linear cases depend on start and end, the exponential ones on density, and the
// unused fields are 0.
struct FogCase {
    FogMode mode;
    float density, start, end, distance, visibility;
};
class FogVisibility : public testing::TestWithParam<FogCase> {};

TEST_P(FogVisibility, FollowsTheFogMode) {
    Engine engine;
    RenderSettings& s = RenderSettings::Current();
    const FogCase c = GetParam();
    s.fog = true;
    s.fogMode = c.mode;
    s.fogDensity = c.density;
    s.fogStartDistance = c.start;
    s.fogEndDistance = c.end;
    EXPECT_NEAR(s.FogVisibility(c.distance), c.visibility, 1e-5f);
    // With fog off, the same distance must be fully clear whatever the mode and the other settings
    // say.
    s.fog = false;
    EXPECT_FLOAT_EQ(s.FogVisibility(c.distance), 1.0f);
}

// Linear is (end - distance) / (end - start) held within 0 to 1: at 200 that is 100 / 200 = 0.5.
// With start equal to end the division would be by zero, so the result jumps from 1 to 0 at the
// end. Exponential is e^-(density * distance), so e^-1 at 100; the squared mode squares the
// product first, giving e^-1 at 100 and e^-4 at 200. A negative distance would give more than 1
// and is held at 1.
INSTANTIATE_TEST_SUITE_P(
    Render, FogVisibility,
    testing::Values(FogCase{FogMode::Linear, 0, 100, 300, 50, 1.0f}, FogCase{FogMode::Linear, 0, 100, 300, 200, 0.5f},
                    FogCase{FogMode::Linear, 0, 100, 300, 400, 0.0f},
                    FogCase{FogMode::Linear, 0, 300, 300, 299, 1.0f},  // no span: clear up to the end
                    FogCase{FogMode::Linear, 0, 300, 300, 300, 0.0f},
                    FogCase{FogMode::Exponential, 0.01f, 0, 0, 100, 0.36787944f},
                    FogCase{FogMode::ExponentialSquared, 0.01f, 0, 0, 100, 0.36787944f},
                    FogCase{FogMode::ExponentialSquared, 0.01f, 0, 0, 200, 0.01831564f},
                    FogCase{FogMode::Exponential, 0.01f, 0, 0, -50, 1.0f}));

TEST(Texture, PixelsAreWrittenWholeAndSampledByWrapMode) {
    Texture2D t(4, 1, "strip");
    engine::LogCapture log;
    const std::vector<Color> wrong(3, Color::White());
    // The number of pixels must be exactly width * height; otherwise the call returns false and
    // logs both figures.
    EXPECT_FALSE(t.SetPixels(wrong));
    EXPECT_TRUE(log.Contains("3 pixels for a 4x1 texture"));
    const std::vector<Color> ramp = {Color(0, 0, 0, 1), Color(1, 0, 0, 1), Color(0, 1, 0, 1), Color(0, 0, 1, 1)};
    ASSERT_TRUE(t.SetPixels(ramp));
    const uint64_t v = t.version();
    t.Apply();
    // Apply raises the version, so a holder of an older number can tell that the texture has
    // changed.
    EXPECT_GT(t.version(), v);
    // The default wrap mode repeats, so column 5 of 4 is 5 - 4 = 1; with Clamp it stops at the
    // last column, 3.
    EXPECT_EQ(t.GetPixel(5, 0), ramp[1]);  // repeats
    t.wrapMode = WrapMode::Clamp;
    EXPECT_EQ(t.GetPixel(5, 0), ramp[3]);
    // Halfway between the centres of pixels 1 and 2.
    const Color mid = t.GetPixelBilinear(0.5f, 0.5f);
    // Pixel centres lie at half positions, so u = 0.5 gives 0.5 * 4 - 0.5 = 1.5, an even mix of
    // red pixel 1 and green pixel 2.
    EXPECT_NEAR(mid.r, 0.5f, 1e-5f);
    EXPECT_NEAR(mid.g, 0.5f, 1e-5f);
    t.filterMode = FilterMode::Point;
    // Point filtering takes the pixel that contains the position: 0.3 * 4 = 1.2 falls in pixel 1,
    // with no blending.
    EXPECT_EQ(t.GetPixelBilinear(0.3f, 0.5f), ramp[1]);
}

}  // namespace
