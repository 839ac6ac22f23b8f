/*
 * Starts the music event and turns its layers up or down as scenes load. Start creates the event
 * instance, looks up the three parameter ids and subscribes to the scene controller; from then on
 * each scene load reaches SetVolume, which finds the layer's id through IdOf. The first component
 * to wake is kept in a slot belonging to the current engine, where Instance finds it.
 */
#include "core/audio/music.h"

#include "core/scenes/scene_controller.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"

namespace {

struct MusicSlot {
    engine::Ref<Music> instance;
};

// The slot lives in the engine's own state instead of a global, so it belongs to one engine.
// Without a current engine the result is null, and Instance then returns null too.
MusicSlot* Slot() {
    engine::Engine* e = engine::Engine::Current();
    return e ? &e->StaticState<MusicSlot>() : nullptr;
}

}  // namespace

Music* Music::Instance() {
    MusicSlot* slot = Slot();
    return slot ? slot->instance.Get() : nullptr;
}

void Music::Awake() {
    if (MusicSlot* slot = Slot(); slot && !slot->instance) slot->instance = this;
}

void Music::Start() {
    audio::AudioSystem* sound = audio::AudioSystem::Find();
    if (!sound) {
        engine::Debug::LogWarning("music: no audio system; the game stays silent");
    } else {
        // A path the bank lacks is logged once by the audio system; the handles stay silent.
        musicEventDescription_ = sound->GetEvent(MusicRef);
        musicInstance_ = musicEventDescription_.CreateInstance();
        musicInstance_.Start();
        INTRO_ID_ = GetParamID("Intro", musicEventDescription_);
        GARAGE_ID_ = GetParamID("Garage", musicEventDescription_);
        COUNTRYSIDE_ID_ = GetParamID("Countryside", musicEventDescription_);
    }
    // The subscription does not depend on the audio system: a silent game still follows the
    // scenes.
    if (SceneController* scenes = SceneController::Instance()) {
        subscribed_ = scenes;
        scenes->AfterSceneLoad.Add(this, &Music::OnAfterSceneLoad);
    } else {
        engine::Debug::LogWarning("music: SceneController == null; the music will not follow the scenes");
    }
}

void Music::OnDestroy() {
    // Unsubscribes from the controller remembered in Start, not from whichever one is the instance
    // now; if that controller is already gone, there is nothing to remove.
    if (SceneController* scenes = subscribed_.Get()) scenes->AfterSceneLoad.Remove(this, &Music::OnAfterSceneLoad);
    subscribed_ = nullptr;
}

// An invalid description yields a default id, so callers need no check of their own.
audio::ParameterId Music::GetParamID(std::string_view name, const audio::EventDescription& description) {
    return description.IsValid() ? description.GetParameterId(name) : audio::ParameterId{};
}

// Each case sets just the layers it names, and the others keep their last value. Garage sets all
// three, so it is the case that brings the intro layer back to 0.
void Music::OnAfterSceneLoad(SceneNamesEnum scene) {
    switch (scene) {
        case SceneNamesEnum::Garage:
            SetVolume(BackgroundMusicEnum::Intro, 0.0f);
            SetVolume(BackgroundMusicEnum::Garage, 1.0f);
            SetVolume(BackgroundMusicEnum::Countryside, 0.0f);
            break;
        case SceneNamesEnum::LevelScene:
            SetVolume(BackgroundMusicEnum::Garage, 0.0f);
            SetVolume(BackgroundMusicEnum::Countryside, 1.0f);
            break;
        case SceneNamesEnum::IntroScene: SetVolume(BackgroundMusicEnum::Intro, 1.0f); break;
    }
}

// Returns a pointer so that null can stand for a value outside the enum, which a cast from an
// integer could produce; both volume methods test for it.
const audio::ParameterId* Music::IdOf(BackgroundMusicEnum layer) const {
    switch (layer) {
        case BackgroundMusicEnum::Intro: return &INTRO_ID_;
        case BackgroundMusicEnum::Garage: return &GARAGE_ID_;
        case BackgroundMusicEnum::Countryside: return &COUNTRYSIDE_ID_;
    }
    return nullptr;
}

void Music::SetVolume(BackgroundMusicEnum layer, float value) {
    if (const audio::ParameterId* id = IdOf(layer)) musicInstance_.SetParameter(*id, value);
}

float Music::GetCurrentVolume(BackgroundMusicEnum layer) const {
    const audio::ParameterId* id = IdOf(layer);
    return id ? musicInstance_.GetParameter(*id) : 0.0f;
}

void Music::OnHumanDeath() {
    if (audio::AudioSystem* sound = audio::AudioSystem::Find()) sound->PlayOneShot(HumanDeathRef, glm::vec3(0.0f));
}
