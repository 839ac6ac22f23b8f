// The software mixer listened to through a buffer: a scripted second of a run with the engine
// sound, its pitch following "RPM", and buses muting what plays on them.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/audio/audio_system.h"
#include "platform/audio/sdl/mixer.h"
#include "platform/audio/sdl/sdl_audio_device.h"
#include "platform/engine/engine.h"
#include "platform/engine/file_io.h"

namespace {

constexpr int kRate = 48000;
constexpr float kFrame = 1.0f / 60.0f;
constexpr size_t kFramesPerUpdate = kRate / 60;

class MixerRun : public testing::Test {
protected:
    void SetUp() override {
        auto mixer = std::make_unique<audio::Mixer>(kRate);
        mixer_ = mixer.get();
        system_ = std::make_unique<audio::AudioSystem>(std::move(mixer));
        auto bank = engine::ReadFile(std::string(TW_ASSETS_DIR) + "/sound_bank.json");
        ASSERT_TRUE(bank);
        ASSERT_TRUE(system_->LoadBank(*bank));
    }

    // One game frame: the system's update, then the frame's worth of sound.
    void Frame(std::vector<float>& heard) {
        system_->Update(kFrame);
        block_.resize(kFramesPerUpdate * 2);
        mixer_->Render(block_);
        for (size_t i = 0; i < kFramesPerUpdate; ++i) heard.push_back(block_[2 * i]);  // left channel
    }

    engine::Engine engine_;
    std::unique_ptr<audio::AudioSystem> system_;
    audio::Mixer* mixer_ = nullptr;
    std::vector<float> block_;
};

// The strongest period of a stretch of sound, found by autocorrelation, as a frequency.
float Pitch(const std::vector<float>& s, size_t begin, size_t length) {
    const size_t minLag = kRate / 1000;  // up to 1 kHz
    const size_t maxLag = kRate / 25;    // down to 25 Hz
    float best = -1.0f;
    size_t bestLag = 0;
    for (size_t lag = minLag; lag <= maxLag; ++lag) {
        double sum = 0, norm = 0;
        for (size_t i = begin; i + lag < begin + length; ++i) {
            sum += double(s[i]) * s[i + lag];
            norm += double(s[i]) * s[i];
        }
        const float r = norm > 0 ? float(sum / norm) : 0.0f;
        if (r > best) {
            best = r;
            bestLag = lag;
        }
    }
    return bestLag ? float(kRate) / float(bestLag) : 0.0f;
}

float Rms(const std::vector<float>& s, size_t begin, size_t end) {
    double sum = 0;
    for (size_t i = begin; i < end; ++i) sum += double(s[i]) * s[i];
    return end > begin ? float(std::sqrt(sum / double(end - begin))) : 0.0f;
}

TEST_F(MixerRun, EnginePitchRisesWithRpmOverAScriptedSecond) {
    audio::EventInstance engineSound = system_->CreateInstance("event:/Car/Engine");
    ASSERT_TRUE(engineSound.IsValid());
    engineSound.Start();
    std::vector<float> heard;
    // Idle for a quarter second, then the throttle opens: RPM climbs from 0 to 100 over the rest.
    for (int f = 0; f < 60; ++f) {
        const float rpm = f < 15 ? 0.0f : 100.0f * float(f - 15) / 45.0f;
        engineSound.SetParameter("RPM", rpm);
        engineSound.SetParameter("Load", f < 15 ? 0.0f : 1.0f);
        Frame(heard);
    }
    ASSERT_EQ(heard.size(), size_t(kRate));
    const size_t window = kRate / 10;
    const float idle = Pitch(heard, size_t(0.1 * kRate), window);
    const float middle = Pitch(heard, size_t(0.55 * kRate), window);
    const float top = Pitch(heard, size_t(0.88 * kRate), window);
    // The base tone is 38 Hz at idle and five times that at full RPM.
    RecordProperty("pitches", std::to_string(idle) + " " + std::to_string(middle) + " " + std::to_string(top));
    EXPECT_NEAR(idle, 38.0f, 3.0f);
    EXPECT_GT(middle, idle * 1.8f);
    EXPECT_GT(top, middle * 1.2f);
    EXPECT_NEAR(top, 38.0f * 4.6f, 20.0f);
    EXPECT_GT(Rms(heard, 0, heard.size()), 0.05f);
}

TEST_F(MixerRun, MutedSfxBusIsSilentAndUnmutingBringsItBack) {
    audio::EventInstance engineSound = system_->CreateInstance("event:/Car/Engine");
    engineSound.Start();
    system_->PlayOneShot("event:/Pickups/Coin");
    std::vector<float> heard;
    for (int f = 0; f < 6; ++f) Frame(heard);
    EXPECT_GT(Rms(heard, 0, heard.size()), 0.01f);

    system_->GetBus("bus:/SFX").SetMute(true);
    heard.clear();
    // The first block after the mute ramps the gain down; from then on, nothing.
    for (int f = 0; f < 10; ++f) Frame(heard);
    EXPECT_EQ(Rms(heard, kFramesPerUpdate, heard.size()), 0.0f);

    // Music is on its own bus and keeps playing while the effects are muted.
    audio::EventInstance music = system_->CreateInstance("event:/Music/Background");
    music.SetParameter("Intro", 1.0f);
    music.Start();
    heard.clear();
    for (int f = 0; f < 60; ++f) Frame(heard);
    EXPECT_GT(Rms(heard, heard.size() / 2, heard.size()), 0.01f);

    music.Stop(audio::StopMode::Immediate);
    system_->GetBus("bus:/SFX").SetMute(false);
    heard.clear();
    for (int f = 0; f < 6; ++f) Frame(heard);
    EXPECT_GT(Rms(heard, kFramesPerUpdate, heard.size()), 0.01f);
}

TEST_F(MixerRun, OneShotEndsAndStoppedVoicesLeaveTheMix) {
    ASSERT_TRUE(system_->PlayOneShot("event:/UI/Click"));
    std::vector<float> heard;
    Frame(heard);
    EXPECT_EQ(mixer_->voiceCount(), 1);
    EXPECT_GT(Rms(heard, 0, heard.size()), 0.01f);
    // The click lasts 0.08 s; after it the system stops the voice and the mix is silent.
    heard.clear();
    for (int f = 0; f < 20; ++f) Frame(heard);
    EXPECT_EQ(mixer_->voiceCount(), 0);
    EXPECT_EQ(Rms(heard, heard.size() - kFramesPerUpdate, heard.size()), 0.0f);
}

TEST(SdlAudioDevice, DummyDriverFallsBackToNoDevice) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    EXPECT_EQ(audio::OpenSdlAudioDevice(), nullptr);
}

}  // namespace
