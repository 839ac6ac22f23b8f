/*
 * Plays the stage's sounds and lowers the garage music and the car's bus while a box is open.
 * OnLootBoxOpen keeps both volumes before lowering them and OnLootBoxOpenDone gives them back: the
 * music at once, the bus by a coroutine after a delay. The ducked_ flag pairs the two calls, and
 * OnDestroy uses it with the raising_ handle to see what still has to be restored.
 */
#include "progression/loot_stage/loot_box_sfx.h"

#include <algorithm>
#include <cmath>

#include "core/audio/music.h"
#include "platform/engine/time.h"

namespace {

audio::AudioSystem* Audio() { return audio::AudioSystem::Find(); }

}  // namespace

void LootBoxSfx::Awake() {
    music_ = engine::Ref<Music>(Music::Instance());
    if (audio::AudioSystem* system = Audio()) garageCarBus_ = system->GetBus(kGarageCarBus);
}

void LootBoxSfx::Start() {
    audio::AudioSystem* system = Audio();
    if (!system || LootBoxMusicRef.empty()) return;
    boxMusicDescription_ = system->GetEvent(LootBoxMusicRef);
    boxMusic_ = boxMusicDescription_.CreateInstance();
}

float LootBoxSfx::Factor() const {
    // A factor of 0 would lose the volumes it is meant to give back.
    return std::isfinite(FadePercent) ? std::clamp(FadePercent, 0.01f, 1.0f) : 1.0f;
}

void LootBoxSfx::OnLootBoxOpen() {
    // A second open before the opening is done must not keep the lowered volumes as the ones to
    // restore; it only starts the box music again.
    if (!ducked_) {
        ducked_ = true;
        if (raising_) StopCoroutine(raising_);
        raising_ = {};
        keptMusic_ = music_ ? music_->GetCurrentVolume(BackgroundMusicEnum::Garage) : 0.0f;
        keptBus_ = garageCarBus_.GetVolume();
        if (music_) music_->SetVolume(BackgroundMusicEnum::Garage, keptMusic_ * Factor());
        garageCarBus_.SetVolume(keptBus_ * Factor());
    }
    boxMusic_.Start();
}

void LootBoxSfx::OnLootBoxOpenDone() {
    boxMusic_.Stop(audio::StopMode::AllowFadeOut);
    if (!ducked_) return;
    ducked_ = false;
    if (music_) music_->SetVolume(BackgroundMusicEnum::Garage, keptMusic_);
    // An inactive object cannot run the coroutine, so the bus gets its volume back in one step.
    if (gameObject().activeInHierarchy()) {
        raising_ = StartCoroutine(RaiseBus(keptBus_));
    } else {
        garageCarBus_.SetVolume(keptBus_);
    }
}

// From 0.3 back to 1.0 this takes the delay of one second and then about 0.7 seconds at one volume
// unit per second.
engine::Routine LootBoxSfx::RaiseBus(float target) {
    co_await engine::WaitForSeconds{kBusReturnDelay};  // scaled, as the stage
    float volume = garageCarBus_.GetVolume();
    while (volume < target) {
        volume = std::min(target, volume + kBusReturnRate * engine::Time::deltaTime());
        garageCarBus_.SetVolume(volume);
        co_await engine::NextFrame{};
    }
    garageCarBus_.SetVolume(target);
    raising_ = {};
}

void LootBoxSfx::OnLootBoxLanded() { PlayOneShot(ThumbRef); }
void LootBoxSfx::OnLootCardShow() { PlayOneShot(LootCardShowRef); }
void LootBoxSfx::OnLootCardTurn() { PlayOneShot(LootCardTurnRef); }

void LootBoxSfx::PlayOneShot(const std::string& path) const {
    if (audio::AudioSystem* system = Audio(); system && !path.empty()) system->PlayOneShot(path);
}

audio::ParameterId LootBoxSfx::GetParamID(const std::string& name) const {
    return boxMusicDescription_.GetParameterId(name);
}

void LootBoxSfx::OnDestroy() {
    // A stage gone in the middle of an opening gives the garage its sounds back at once.
    if (ducked_) {
        ducked_ = false;
        if (music_) music_->SetVolume(BackgroundMusicEnum::Garage, keptMusic_);
        garageCarBus_.SetVolume(keptBus_);
    } else if (raising_) {
        // The raise ends with this component, so a bus caught halfway is set to its target here.
        garageCarBus_.SetVolume(keptBus_);
    }
    if (audio::AudioSystem* system = Audio()) system->GetBus(kStageBus).StopAllEvents(audio::StopMode::Immediate);
    boxMusic_.Release();
}
