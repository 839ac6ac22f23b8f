// The background music through the game's scene switches: the layer parameters per scene, and
// what the software mixer then plays in the garage.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "core/audio/music.h"
#include "core/scenes/scene_controller.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/sdl/mixer.h"
#include "platform/engine/engine.h"
#include "platform/engine/file_io.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"

namespace {

// The mixer is built with this rate and Power divides by it, so the tone checks measure the right
// frequencies only while both use the same constant.
constexpr int kRate = 48000;
// One step of a game running at 60 frames a second; the 1200 steps allowed in Reach are therefore
// 20 seconds of game time.
constexpr float kFrame = 1.0f / 60.0f;

using Layers = std::array<float, 3>;  // Intro, Garage, Countryside

class MusicThroughScenes : public testing::Test {
protected:
    // Builds the sound system and loads its bank before a test opens a scene, because the Music
    // component made by the main scene refers to events by path.
    void SetUp() override {
        auto mixer = std::make_unique<audio::Mixer>(kRate);
        // The raw pointer is taken before the move hands ownership to the AudioSystem. It is kept
        // so that a test can render the mix itself, and stays usable only as long as sound_ lives.
        mixer_ = mixer.get();
        sound_ = std::make_unique<audio::AudioSystem>(std::move(mixer));
        engine_.AddSubsystem(sound_.get());
        const auto bank = engine::ReadFile(std::string(TW_ASSETS_DIR) + "/sound_bank.json");
        ASSERT_TRUE(bank);
        ASSERT_TRUE(sound_->LoadBank(*bank));
        for (const char* name : {"Garage", "LevelScene", "IntroScene"})
            engine_.RegisterScene(name, [](engine::Scene&) {});
        // This loader runs when Open loads the scene, not here, so a test can still change
        // musicPath_ between SetUp and Open.
        engine_.RegisterScene("MainScene", [this](engine::Scene&) {
            auto& controller = engine::GameObject::Create("SceneController").AddComponent<SceneController>();
            // The first scene the controller goes to by itself: the tests wait for IntroScene
            // after Open without asking for a switch.
            controller.RegularScene = SceneNamesEnum::IntroScene;
            music_ = &engine::GameObject::Create("Music").AddComponent<Music>();
            music_->MusicRef = musicPath_;
            music_->HumanDeathRef = "event:/Driver/HumanDeath";
        });
    }
    // Members are destroyed in reverse order, sound_ before engine_. Removing the subsystem first
    // keeps the engine from holding a pointer to a destroyed object.
    void TearDown() override { engine_.RemoveSubsystem(sound_.get()); }

    void Open() { engine_.SetActiveScene(engine_.LoadScene("MainScene")); }
    // Until `scene` is on screen with the fade done.
    bool Reach(SceneNamesEnum scene) {
        // The bound turns a switch that never finishes into a failed assertion instead of an
        // endless loop.
        for (int i = 0; i < 1200; ++i) {
            const SceneController* c = SceneController::Instance();
            const engine::Scene* active = engine_.ActiveScene();
            // The scene's name alone is not enough, since the scene can be active while the fade
            // still runs; the switch, the fade and the fader's alpha must all be finished.
            if (c && active && active->name() == SceneName(scene) && !c->IsSwitching() && !c->isFading &&
                c->FaderAlpha() == 0.0f)
                return true;
            engine_.Step(kFrame);
        }
        return false;
    }
    // Reads the values Music reports, not what the mixer plays, in the order of Layers. It needs
    // music_, which is set only once the main scene has loaded.
    Layers Now() const {
        return {music_->GetCurrentVolume(BackgroundMusicEnum::Intro),
                music_->GetCurrentVolume(BackgroundMusicEnum::Garage),
                music_->GetCurrentVolume(BackgroundMusicEnum::Countryside)};
    }

    engine::Engine engine_;
    std::unique_ptr<audio::AudioSystem> sound_;
    audio::Mixer* mixer_ = nullptr;
    Music* music_ = nullptr;
    std::string musicPath_ = "event:/Music/Background";
};

// The power of one frequency in a stretch of sound (Goertzel).
double Power(const std::vector<float>& s, double hz) {
    // The phase the tone advances per sample; 55 Hz at 48000 samples a second gives about 0.0072
    // radians.
    const double w = 2.0 * M_PI * hz / kRate;
    const double k = 2.0 * std::cos(w);
    double a = 0, b = 0;
    for (float x : s) {
        const double c = x + k * a - b;
        b = a;
        a = c;
    }
    // The last two states hold the whole result, so no spectrum is stored. Dividing by the length
    // means the stretch must not be empty.
    return (a * a + b * b - k * a * b) / double(s.size());
}

// Notes only one layer plays: the garage's triangle melody on 147 Hz, the countryside's square
// melody on 196 Hz and its 55 Hz bass.
double GarageTone(const std::vector<float>& s) {
    double sum = 0;
    // Semitones above the base note: 0, 4 and 11 give 147, about 185.2 and about 277.5 Hz.
    for (double semis : {0.0, 4.0, 11.0}) sum += Power(s, 147.0 * std::pow(2.0, semis / 12.0));
    return sum;
}
double CountrysideTone(const std::vector<float>& s) {
    double sum = Power(s, 55.0);
    for (double semis : {0.0, 4.0, 9.0}) sum += Power(s, 196.0 * std::pow(2.0, semis / 12.0));
    return sum;
}

TEST_F(MusicThroughScenes, EachSceneSetsItsLayersAndTheGarageSoundsLikeTheGarage) {
    Open();
    std::vector<Layers> seen;
    ASSERT_TRUE(Reach(SceneNamesEnum::IntroScene));
    seen.push_back(Now());
    // The garage is entered twice, from the intro and from the countryside, to show that it clears
    // whichever layer was on before.
    for (SceneNamesEnum next : {SceneNamesEnum::Garage, SceneNamesEnum::LevelScene, SceneNamesEnum::Garage}) {
        SceneController::Instance()->FadeAndLoadScene(next);
        ASSERT_TRUE(Reach(next));
        seen.push_back(Now());
    }
    EXPECT_EQ(seen, (std::vector<Layers>{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 1, 0}}));
    // A restart of the intro sets its layer again and leaves the rest.
    music_->OnAfterSceneLoad(SceneNamesEnum::IntroScene);
    EXPECT_EQ(Now(), (Layers{1, 1, 0}));
    // Returns to the garage's layers, since the restart above left the intro's layer on as well
    // and it would be heard in the mix.
    music_->OnAfterSceneLoad(SceneNamesEnum::Garage);

    // The parameters ease at their seek speed; then the mix holds the garage's melody.
    engine_.StepSeconds(3.0f, kFrame);
    // Two seconds of two interleaved channels, 192000 floats; every second one, starting at 0,
    // gives 96000 samples of the left channel.
    std::vector<float> block(size_t(kRate) * 2 * 2);
    mixer_->Render(block);
    std::vector<float> left;
    for (size_t i = 0; i < block.size(); i += 2) left.push_back(block[i]);
    // A ratio does not depend on the overall loudness; the absolute floor after it rules out a
    // near-silent mix that happens to have the right proportions.
    EXPECT_GT(GarageTone(left), 20.0 * CountrysideTone(left));
    EXPECT_GT(GarageTone(left), 1e-4);
}

TEST_F(MusicThroughScenes, AMusicEventTheBankLacksIsOneLineOfSilenceAndTheScenesGoOn) {
    musicPath_ = "event:/Music/Nowhere";
    // The capture starts before Open so that a message logged while the scene loads is counted
    // too.
    engine::LogCapture log;
    Open();
    ASSERT_TRUE(Reach(SceneNamesEnum::IntroScene));
    SceneController::Instance()->FadeAndLoadScene(SceneNamesEnum::Garage);
    ASSERT_TRUE(Reach(SceneNamesEnum::Garage));
    // Either level will do, but the sum must be one over both scenes: the failure may not be
    // reported again at each switch.
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "event:/Music/Nowhere") +
                  log.Count(engine::LogLevel::Error, "event:/Music/Nowhere"),
              1);
    // With a working event this layer would be 1 in the garage, as the test above shows.
    EXPECT_EQ(music_->GetCurrentVolume(BackgroundMusicEnum::Garage), 0.0f);
    EXPECT_EQ(sound_->PlayingCount(), 0);
}

// A second Music component does not take over the instance from the first.
TEST(MusicInstance, TheFirstMusicStaysTheOne) {
    engine::Engine engine;
    engine.SetActiveScene(&engine.CreateScene("Main"));
    Music& first = engine::GameObject::Create("Music").AddComponent<Music>();
    Music& second = engine::GameObject::Create("Music2").AddComponent<Music>();
    EXPECT_EQ(Music::Instance(), &first);
    EXPECT_NE(Music::Instance(), &second);
}

}  // namespace
