// The graphics tiers as drawn: the whole game under Xvfb with Mesa's software GL. At the highest
// tier the car's shadow lies on the road; at the lowest there is none and the 3D scene is drawn
// at 0.666 of the screen's size under a full-size display. With TW_RUN_SCREENSHOTS set to a
// folder, the pictures are written there.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "core/settings/settings_manager.h"
#include "core/style/style.h"
#include "platform/engine/application.h"
#include "platform/engine/time.h"
#include "platform/render/camera.h"
#include "platform/ui/rect_transform.h"
#include "platform/vehicle/vehicle_controller.h"
#include "tests/platform/gl/screen_picture.h"
#include "tests/run_ui/run_game.h"
#include "tests/support/temp_dir.h"
#include "vehicle/game_manager.h"

namespace {

using MainScene::SettingsManager;
using testing_support::Picture;

class QualityPictures : public testing_support::XvfbTest {
protected:
    // A run on a device whose stored settings are those of `tier` (0..2).
    void StartRun(int tier) {
        std::string error;
        ASSERT_TRUE(screen_.LoadAssets(&error)) << error;
        game_ = std::make_unique<tw_test::RunGame>(folder_.path(), [this, tier, &error](tw_test::RunGame& game) {
            engine::Prefs& prefs = game.engine.prefs();
            prefs.SetInt("settingQualityTier", tier);
            for (const char* key : {"settingMAXFPS", "settingDetails"}) prefs.SetInt(key, tier > 0 ? 1 : 0);
            for (const char* key : {"settingShadows", "settingHighRes"}) prefs.SetInt(key, tier > 1 ? 1 : 0);
            screen_.Open(game.engine, game.interface, &error, testing_support::Drawing::CapturesOnly);
        });
        ASSERT_NE(screen_.gl(), nullptr) << error;
        ASSERT_TRUE(game_->EnterLevel());
        // The car settles on the road, then the game stands still for the pictures.
        game_->Frames(90);
        engine::Time::SetTimeScale(0.0f);
        game_->Frames(2);
    }
    void TearDown() override {
        screen_.Close();
        game_.reset();
    }
    Picture Capture(const char* file) { return screen_.Capture("TW_RUN_SCREENSHOTS", file); }
    glm::vec3 CarOnScreen() const {
        const auto& car = game_->manager()->CurrentVehicleProperties;
        const auto* controller = car ? car->ActiveVehicleController.Get() : nullptr;
        return controller ? render::Camera::main()->WorldToScreenPoint(controller->transform().position())
                          : glm::vec3(-1);
    }

    testing_support::TempDir folder_;
    testing_support::GlScreen screen_;
    std::unique_ptr<tw_test::RunGame> game_;
};

float Brightness(engine::Color c) { return c.r + c.g + c.b; }

TEST_F(QualityPictures, TheHighestTierDrawsTheCarsShadowOnTheRoad) {
    StartRun(2);
    if (IsSkipped() || HasFatalFailure()) return;
    const Picture shadowed = Capture("tier3_shadows.png");
    EXPECT_GT(screen_.gl()->lastFrame().shadowCasters, 0);
    EXPECT_EQ(screen_.gl()->lastFrame().sceneWidth, testing_support::kScreenWidth);

    // The same still frame with shadows off: what turned darker is the shadow.
    SettingsManager* settings = SettingsManager::Instance();
    ASSERT_NE(settings, nullptr);
    settings->SetShadows(false);
    settings->ApplySettingShadows();
    const Picture plain = Capture("tier3_no_shadows.png");
    EXPECT_EQ(screen_.gl()->lastFrame().shadowCasters, 0);

    const glm::vec3 car = CarOnScreen();
    ASSERT_GT(car.z, 0.0f) << "the car is in view";
    // Darkened pixels from the car's middle down: its shadow on the road beside and behind it,
    // within a car's length or two of it.
    int darker = 0;
    for (int y = 0; y < int(car.y); ++y) {
        for (int x = std::max(0, int(car.x) - 400); x < std::min(plain.width, int(car.x) + 400); ++x) {
            const glm::vec2 p(float(x) + 0.5f, float(y) + 0.5f);
            if (Brightness(plain.At(p)) - Brightness(shadowed.At(p)) > 0.15f) ++darker;
        }
    }
    EXPECT_GT(darker, 400);
}

TEST_F(QualityPictures, TheLowestTierDrawsNoShadowAndTheSceneAtTwoThirdsUnderAFullSizeDisplay) {
    StartRun(0);
    if (IsSkipped() || HasFatalFailure()) return;
    EXPECT_EQ(engine::Application::targetFrameRate(), 30);
    const Picture run = Capture("tier1.png");
    const render::GlFrameCounters& drawn = screen_.gl()->lastFrame();
    EXPECT_EQ(drawn.shadowCasters, 0);
    EXPECT_EQ(drawn.sceneWidth,
              int(std::lround(testing_support::kScreenWidth * SettingsManager::kLowResolutionFactor)));
    EXPECT_EQ(drawn.sceneHeight,
              int(std::lround(testing_support::kScreenHeight * SettingsManager::kLowResolutionFactor)));
    ASSERT_EQ(run.width, testing_support::kScreenWidth);

    // The display on top is drawn at full size over the scaled scene: the pause button in its
    // own colour.
    const engine::GameObject* pause = game_->Find("PauseButton");
    ASSERT_NE(pause, nullptr);
    const ui::Rect box = pause->GetComponent<ui::RectTransform>()->ScreenRect();
    EXPECT_GT(run.Count(box, Style::Instance()->colors.buttonColorDark, 0.06f), int(box.width * box.height * 0.4f));
    // The sky shows above the road, so the scaled scene covers the screen.
    EXPECT_GT(run.Count(ui::Rect{0, float(run.height) - 60.0f, float(run.width), 60.0f}, run.At({640, 700}), 0.05f),
              run.width * 60 / 2);
}

}  // namespace
