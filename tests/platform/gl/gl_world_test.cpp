// World texts, world sprites and stencil masks on screen: a small stage seen head-on under
// Xvfb, checked pixel by pixel, with the 3D scene drawn straight to the screen and offscreen at
// a reduced scale. With TW_SCREENSHOT_OUT set to a folder, the pictures are written there.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/engine/engine.h"
#include "platform/render/camera.h"
#include "platform/render/downsampling.h"
#include "platform/render/material.h"
#include "platform/render/renderer.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/text_mesh.h"
#include "platform/ui/ui_system.h"
#include "tests/platform/gl/run_scene.h"
#include "tests/platform/gl/screen_picture.h"

namespace {

using testing_support::ColorDistance;
using testing_support::Picture;

constexpr engine::Color kBackdrop{0.1f, 0.1f, 0.1f, 1.0f};
constexpr engine::Color kFace{0.1f, 0.2f, 0.9f, 1.0f};
constexpr engine::Color kContent{0.1f, 0.9f, 0.2f, 1.0f};
constexpr engine::Color kSpriteTint{0.9f, 0.1f, 0.1f, 1.0f};

struct StageCase {
    const char* name;
    float sceneScale;
};

// A camera 5 m before the origin looking along +z at a dark backdrop: a label on the left, a
// tinted sprite above the middle, and on the right a card face writing reference 100 with a
// wider content bar in front of it that tests it, beside a bar testing a reference nobody writes.
class GlWorld : public testing_support::XvfbTest, public testing::WithParamInterface<StageCase> {
protected:
    void SetUp() override {
        XvfbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        engine_ = std::make_unique<engine::Engine>();
        engine_->SetActiveScene(&engine_->CreateScene("Stage"));
        ui_ = std::make_unique<ui::UISystem>(*engine_);
        std::string error;
        ASSERT_TRUE(screen_.LoadAssets(&error)) << error;
        ASSERT_TRUE(screen_.Open(*engine_, *ui_, &error)) << error;

        engine::GameObject& cam = engine::GameObject::Create("Stage Camera");
        cam.transform().SetPosition({0, 0, -5});
        camera_ = &cam.AddComponent<render::Camera>();
        camera_->clearFlags = render::CameraClearFlags::SolidColor;
        camera_->backgroundColor = kBackdrop;
        if (GetParam().sceneScale < 1.0f) {
            auto& d = cam.AddComponent<render::Downsampling>();
            d.method = render::DownsamplingMethod::QuadDownsampling;
            d.downsamplingFactor = d.staticCameraDownsamplingFactor = GetParam().sceneScale;
        }

        auto& label = engine::GameObject::Create("Label").AddComponent<render::TextMesh>();
        label.transform().SetPosition({-2.2f, 0, 0});
        label.characterSize = 1.0f;
        label.SetText("Fg");  // no mirror image of itself, either way up
        label_ = &label;

        auto& sprite = engine::GameObject::Create("Sign").AddComponent<render::SpriteRenderer>();
        sprite.transform().SetPosition({0, 1.4f, 0});
        sprite.size = {0.6f, 0.6f};
        sprite.color = kSpriteTint;
        sprite_ = &sprite;

        face_ = Quad("Card face", {1.6f, 0, 0}, {1.0f, 1.4f}, kFace, 100, true);
        Quad("Card content", {1.6f, 0, -0.5f}, {2.4f, 0.3f}, kContent, 100, false);
        Quad("Unmasked content", {1.6f, -1.2f, -0.5f}, {2.4f, 0.3f}, kContent, 101, false);
    }

    void TearDown() override {
        screen_.Close();
        ui_.reset();
        engine_.reset();
    }

    render::MeshRenderer* Quad(const char* name, glm::vec3 at, glm::vec2 size, engine::Color color, int stencil,
                               bool write) {
        engine::GameObject& o = engine::GameObject::Create(name);
        o.transform().SetPosition(at);
        o.AddComponent<render::MeshFilter>().SetSharedMesh(testing_support::BoxMesh({size, 0.01f}));
        auto m = std::make_shared<render::Material>("Unlit", name);
        m->SetColor(color);
        m->SetFloat("_Stencil", float(stencil));
        if (write) m->EnableKeyword("_STENCIL_WRITE");
        auto& r = o.AddComponent<render::MeshRenderer>();
        r.SetSharedMaterial(m);
        return &r;
    }

    glm::vec2 Screen(glm::vec3 world) const { return glm::vec2(camera_->WorldToScreenPoint(world)); }

    std::unique_ptr<engine::Engine> engine_;
    std::unique_ptr<ui::UISystem> ui_;
    testing_support::GlScreen screen_;
    render::Camera* camera_ = nullptr;
    render::TextMesh* label_ = nullptr;
    render::SpriteRenderer* sprite_ = nullptr;
    render::MeshRenderer* face_ = nullptr;
};

TEST_P(GlWorld, MaskedContentShowsOnlyInsideItsCardBesideTextAndSprite) {
    engine_->Step(1.0f / 60.0f);
    const Picture pic = screen_.Capture("TW_SCREENSHOT_OUT", std::string("gl_world_") + GetParam().name + ".png");
    const float tolerance = 0.08f;

    // The content bar shows where it crosses the card, and nowhere beyond the card's sides.
    EXPECT_LT(ColorDistance(pic.At(Screen({1.6f, 0, 0})), kContent), tolerance);
    EXPECT_LT(ColorDistance(pic.At(Screen({1.6f, 0.5f, 0})), kFace), tolerance);
    EXPECT_LT(ColorDistance(pic.At(Screen({0.75f, 0, 0})), kBackdrop), tolerance);
    EXPECT_LT(ColorDistance(pic.At(Screen({2.45f, 0, 0})), kBackdrop), tolerance);
    // A bar whose reference no card wrote is nowhere.
    EXPECT_LT(ColorDistance(pic.At(Screen({1.6f, -1.2f, 0})), kBackdrop), tolerance);

    // The sprite's plain white, tinted, fills its square; the label puts white ink in its box.
    EXPECT_LT(ColorDistance(pic.At(Screen({0, 1.4f, 0})), kSpriteTint), tolerance);
    EXPECT_LT(ColorDistance(pic.At(Screen({0, 1.8f, 0})), kBackdrop), tolerance);
    const render::Bounds box = label_->bounds();
    const glm::vec2 lo = Screen(box.min()), hi = Screen(box.max());
    const ui::Rect area{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
    const int ink = pic.Count(area, engine::Color::White(), 0.1f);
    EXPECT_GT(ink, int(area.width * area.height * 0.1f)) << "the label drew too little";
    EXPECT_LT(ink, int(area.width * area.height * 0.9f)) << "the label is a block, not letters";
    EXPECT_EQ(pic.Count({0, 0, lo.x - 4, float(testing_support::kScreenHeight)}, engine::Color::White(), 0.1f), 0);
}

TEST_P(GlWorld, TextIsShapedOnceAndNotAgainWhileItStays) {
    engine_->Step(1.0f / 60.0f);
    const int laid = label_->layoutCount();
    const int calls = screen_.gl()->lastFrame().drawCalls;
    engine_->Step(1.0f / 60.0f);
    engine_->Step(1.0f / 60.0f);
    EXPECT_EQ(label_->layoutCount(), laid);
    EXPECT_EQ(screen_.gl()->lastFrame().drawCalls, calls);
    EXPECT_EQ(screen_.gl()->lastFrame().uploads, 0);
}

// A card that goes takes its mask with it: the next frame's content finds nothing to show in.
TEST_P(GlWorld, AMaskLastsOneFrame) {
    const glm::vec2 middle = Screen({1.6f, 0, 0});
    EXPECT_LT(ColorDistance(screen_.Capture().At(middle), kContent), 0.08f);
    face_->SetEnabled(false);
    EXPECT_LT(ColorDistance(screen_.Capture().At(middle), kBackdrop), 0.08f);
}

INSTANTIATE_TEST_SUITE_P(Render, GlWorld, testing::Values(StageCase{"full", 1.0f}, StageCase{"offscreen", 0.5f}),
                         [](const testing::TestParamInfo<StageCase>& info) { return std::string(info.param.name); });

}  // namespace
