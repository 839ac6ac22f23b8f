// The window and GL renderer seen from the outside: a run-like scene drawn under Xvfb with
// Mesa's software GL, checked pixel by pixel. With TW_SCREENSHOT_OUT set to a folder, the run's
// picture is written there as PNG.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/wait.h>

#include <stb_image.h>

#include "platform/engine/engine.h"
#include "platform/engine/file_io.h"
#include "platform/render/render_system.h"
#include "platform/render/shader.h"
#include "platform/ui/ui_system.h"
#include "tests/platform/gl/run_scene.h"
#include "tests/platform/gl/screen_picture.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::ColorDistance;
using testing_support::Picture;
constexpr int kWidth = testing_support::kScreenWidth;
constexpr int kHeight = testing_support::kScreenHeight;

class GlRun : public testing_support::XvfbTest {
protected:
    void SetUp() override {
        XvfbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        engine_ = std::make_unique<engine::Engine>();
        engine_->SetActiveScene(&engine_->CreateScene("Run"));
        ui_ = std::make_unique<ui::UISystem>(*engine_);
        std::string error;
        ASSERT_TRUE(screen_.LoadAssets(&error)) << error;
        ASSERT_TRUE(screen_.Open(*engine_, *ui_, &error)) << error;
        scene_ = testing_support::BuildRunScene({float(kWidth), float(kHeight)});
    }

    void TearDown() override {
        screen_.Close();
        ui_.reset();
        engine_.reset();
    }

    glm::vec2 Screen(glm::vec3 world) const { return glm::vec2(scene_.camera->WorldToScreenPoint(world)); }
    glm::vec3 CarPosition() const { return scene_.car->transform().position(); }

    std::unique_ptr<engine::Engine> engine_;
    std::unique_ptr<ui::UISystem> ui_;
    testing_support::GlScreen screen_;
    testing_support::RunScene scene_;
};

TEST_F(GlRun, AfterFiveSecondsShowsSkyRoadCarAndLabel) {
    engine_->StepSeconds(5.0f - 1.0f / 60.0f);
    const Picture pic = screen_.Capture("TW_SCREENSHOT_OUT", "gl_run.png");
    ASSERT_EQ(pic.width, kWidth);
    ASSERT_EQ(pic.height, kHeight);
    EXPECT_NEAR(CarPosition().z, 50.0f, 0.5f);

    // The sky across the top, away from the interface.
    for (float x : {700.0f, 900.0f, 1270.0f})
        EXPECT_LT(ColorDistance(pic.At({x, kHeight - 3.0f}), testing_support::kSky), 2.5f / 255) << x;

    // The camera follows the car, so the car sits in the middle of the picture, lit red.
    const glm::vec2 carAt = Screen(CarPosition());
    EXPECT_NEAR(carAt.x, kWidth / 2.0f, 2.0f);
    const engine::Color car = pic.At(carAt);
    EXPECT_GT(car.r, 0.4f);
    EXPECT_GT(car.r, 3.0f * car.g) << car.r << " " << car.g << " " << car.b;

    // The road's top face just behind the car: the road's colour, lit, neither sky nor paint.
    const glm::vec2 roadAt = Screen(CarPosition() + glm::vec3(0.0f, -0.6f, -4.0f));
    const engine::Color road = pic.At(roadAt);
    EXPECT_GT(ColorDistance(road, testing_support::kSky), 0.2f);
    EXPECT_GE(road.r, road.g);
    EXPECT_GE(road.g, road.b);
    EXPECT_LT(road.r, 0.8f);
    EXPECT_LT(road.r - road.b, 0.3f);

    // The label: white glyph pixels inside its line, none past the measured width.
    const ui::Rect box = scene_.label->rectTransform()->ScreenRect();
    const float measured = scene_.label->preferredWidth();
    int inside = 0, beyond = 0;
    for (int y = int(box.y); y < int(box.y + box.height); ++y) {
        for (int x = int(box.x); x < int(box.x + box.width); ++x) {
            const engine::Color c = pic.At({float(x), float(y)});
            if (c.r > 0.95f && c.g > 0.95f && c.b > 0.95f) (x <= box.x + measured + 2.0f ? inside : beyond)++;
        }
    }
    EXPECT_GT(inside, 400);
    EXPECT_EQ(beyond, 0);
    // The gold coin icon left of it.
    const engine::Color coin = pic.At(scene_.coin->rectTransform()->ScreenRect().center() + glm::vec2(0, -14));
    EXPECT_GT(coin.r, 0.6f);
    EXPECT_GT(coin.r, coin.b + 0.3f);

    // Road and car, then one batch for the whole interface; nothing uploaded on a steady frame.
    EXPECT_EQ(screen_.gl()->lastFrame().meshDraws, 2);
    EXPECT_EQ(screen_.gl()->lastFrame().uiDrawCalls, 1);
    EXPECT_EQ(screen_.gl()->lastFrame().uploads, 0);
}

// Material and global values set by game code show on screen.
struct PropertyCase {
    const char* name;
    void (*apply)(render::MeshRenderer& car);
    bool (*check)(engine::Color carPixel);
};

class GlRunProperty : public GlRun, public testing::WithParamInterface<PropertyCase> {};

TEST_P(GlRunProperty, ReachesThePixels) {
    engine_->StepSeconds(0.5f);
    GetParam().apply(*scene_.carRenderer);
    engine_->Step(1.0f / 60.0f);
    const Picture pic = screen_.Capture();
    const engine::Color c = pic.At(Screen(CarPosition()));
    EXPECT_TRUE(GetParam().check(c)) << GetParam().name << ": " << c.r << " " << c.g << " " << c.b;
}

INSTANTIATE_TEST_SUITE_P(
    Gl, GlRunProperty,
    testing::Values(PropertyCase{"Color",
                                 [](render::MeshRenderer& r) {
                                     r.material()->SetColor({0.1f, 0.2f, 0.9f, 1.0f});
                                 },
                                 [](engine::Color c) { return c.b > 0.4f && c.b > 2.0f * c.r; }},
                    PropertyCase{"PaintChannels",
                                 [](render::MeshRenderer& r) {
                                     // White vertex colours take the sum of the three paint colours.
                                     r.material()->SetColor(engine::Color::White());
                                     r.material()->SetColor("_ColorR", {0.0f, 0.5f, 0.0f, 1.0f});
                                     r.material()->SetColor("_ColorG", {0.0f, 0.4f, 0.0f, 1.0f});
                                     r.material()->SetColor("_ColorB", {0.0f, 0.0f, 0.0f, 1.0f});
                                 },
                                 [](engine::Color c) { return c.g > 0.5f && c.r < 0.15f && c.b < 0.15f; }},
                    PropertyCase{"NoLightReaches",
                                 [](render::MeshRenderer& r) {
                                     // Neither ambient nor sun: what is left is the shadow's tint.
                                     r.material()->SetFloat("_LightMapEffect", 0.0f);
                                     r.material()->SetFloat("_LightMapAttenuation", 0.0f);
                                 },
                                 [](engine::Color c) { return c.r < 0.25f; }},
                    PropertyCase{"FloorBleed",
                                 [](render::MeshRenderer& r) {
                                     // The car's side does not look up: it takes the floor's blue.
                                     r.material()->SetColor(engine::Color::White());
                                     r.material()->SetColor("_ColorBleedRGB", {0.0f, 0.0f, 0.6f, 1.0f});
                                 },
                                 [](engine::Color c) { return c.b > c.r + 0.2f; }},
                    PropertyCase{"Cutoff",
                                 [](render::MeshRenderer& r) {
                                     r.material()->SetFloat("_Cutoff", 0.5f);
                                     r.material()->SetFloat("_Opacity", 0.2f);
                                 },
                                 // Cut away: the sky shows where the car was.
                                 [](engine::Color c) { return ColorDistance(c, testing_support::kSky) < 0.02f; }},
                    PropertyCase{"ColorTint",
                                 [](render::MeshRenderer&) {
                                     render::Shader::SetGlobalColor("_ColorTint", {0.0f, 0.0f, 1.0f, 1.0f});
                                 },
                                 // Red paint tinted pure blue leaves almost nothing.
                                 [](engine::Color c) { return c.r < 0.02f && c.g < 0.02f; }},
                    PropertyCase{"PropertyBlock",
                                 [](render::MeshRenderer& r) {
                                     render::MaterialPropertyBlock b;
                                     b.SetColor("_Color", {0.1f, 0.9f, 0.1f, 1.0f});
                                     r.SetPropertyBlock(b);
                                 },
                                 [](engine::Color c) { return c.g > 0.4f && c.g > 2.0f * c.r; }}),
    [](const testing::TestParamInfo<PropertyCase>& info) { return std::string(info.param.name); });

TEST_F(GlRun, MeshChangeIsUploadedAgainAndSkyShowsWithoutCamera) {
    engine_->Step(1.0f / 60.0f);
    // Rewriting the car's mesh moves its version: one upload, then steady again.
    auto mesh = scene_.car->GetComponent<render::MeshFilter>()->mesh();
    mesh->SetVertices(testing_support::BoxMesh({0.5f, 0.5f, 0.5f})->vertices());
    engine_->Step(1.0f / 60.0f);
    EXPECT_EQ(screen_.gl()->lastFrame().uploads, 1);
    engine_->Step(1.0f / 60.0f);
    EXPECT_EQ(screen_.gl()->lastFrame().uploads, 0);

    scene_.camera->gameObject().SetActive(false);
    const Picture pic = screen_.Capture();
    EXPECT_LT(ColorDistance(pic.At({640, 360}), testing_support::kSky), 2.5f / 255);
}

// The game itself under the same display: a scripted run writes its picture.
TEST_F(GlRun, GameWritesScreenshotAfterFrames) {
    testing_support::TempDir dir;
    const std::string shot = (dir / "shot.png").string();
    // The game's process meets the same system GL and D-Bus allocations as this one (see
    // xvfb_display.cpp), so it runs without the leak check too.
    const std::string command = "ASAN_OPTIONS=detect_leaks=0 " + std::string(TW_GAME_BINARY) +
                                " --frames 400 --screenshot " + shot + " --data-dir " + dir.path().string() +
                                " --assets-dir " + TW_ASSETS_DIR + " > " + (dir / "log.txt").string() + " 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << engine::ReadFile(dir / "log.txt").value_or("");
    int w = 0, h = 0, channels = 0;
    unsigned char* pixels = stbi_load(shot.c_str(), &w, &h, &channels, 4);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(w, kWidth);
    EXPECT_EQ(h, kHeight);
    // A new player's first scene is a run: after the fade-in the sky shows at the top right, and
    // the middle of the picture, where the side camera keeps the car, holds the lit road and car.
    const engine::Color sky = render::RenderSettings().skyColor;
    auto at = [&](int x, int y) {
        const unsigned char* p = pixels + (size_t(y) * size_t(w) + size_t(x)) * 4;
        return engine::Color{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1.0f};
    };
    auto isSky = [&](engine::Color c) {
        return std::abs(c.r - sky.r) < 0.02f && std::abs(c.g - sky.g) < 0.02f && std::abs(c.b - sky.b) < 0.02f;
    };
    EXPECT_TRUE(isSky(at(w - 20, 10)));
    int drawn = 0, reddish = 0, total = 0;
    for (int y = h / 2 - 60; y < h / 2 + 60; ++y) {
        for (int x = w / 2 - 120; x < w / 2 + 120; ++x) {
            const engine::Color c = at(x, y);
            ++total;
            drawn += !isSky(c) && (c.r + c.g + c.b) > 0.05f;
            reddish += c.r > 0.5f && c.g < 0.35f && c.b < 0.35f;  // the first car's red paint
        }
    }
    EXPECT_GT(drawn, total / 2);
    EXPECT_GT(reddish, 100);
    stbi_image_free(pixels);
}

}  // namespace
