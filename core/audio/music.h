#pragma once
// The background music: one endless event, started once and never stopped, whose three layers
// (the intro's, the garage's and the countryside's) are three parameters of the event, set when
// a content scene has loaded. The middleware eases each parameter at its own seek speed; the
// game does no fading of its own. Also the one-shot heard when the driver dies.

#include <string>
#include <string_view>

#include "core/scenes/scene_names.h"
#include "platform/audio/audio_system.h"
#include "platform/engine/component.h"
#include "platform/engine/object.h"

class SceneController;

enum class BackgroundMusicEnum { Intro = 0, Garage = 1, Countryside = 2 };

class Music : public engine::Component {
public:
    std::string MusicRef;       // the music event's path
    std::string HumanDeathRef;  // the driver-death one-shot's path

    // The first Music made; a later one neither replaces it nor goes away.
    static Music* Instance();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void OnAfterSceneLoad(SceneNamesEnum scene);
    // The layer's parameter, 0 to 1; any other layer value does nothing.
    void SetVolume(BackgroundMusicEnum layer, float value);
    // The value last set on the layer's parameter; 0 for any other layer value.
    float GetCurrentVolume(BackgroundMusicEnum layer) const;
    void OnHumanDeath();

    static audio::ParameterId GetParamID(std::string_view name, const audio::EventDescription& description);

private:
    const audio::ParameterId* IdOf(BackgroundMusicEnum layer) const;

    audio::EventInstance musicInstance_;
    audio::EventDescription musicEventDescription_;
    audio::ParameterId INTRO_ID_, GARAGE_ID_, COUNTRYSIDE_ID_;
    engine::Ref<SceneController> subscribed_;
};
