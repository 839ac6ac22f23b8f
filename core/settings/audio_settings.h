#pragma once
// Two mute switches for the music and the effects, as the run's pause window shows them. They
// store nothing: the next start restores the stored sound settings.

#include "platform/audio/audio_system.h"
#include "platform/engine/component.h"

class AudioSettings : public engine::Component {
public:
    audio::Bus musicBus;
    audio::Bus sfxBus;
    float SFXVolume = 1.0f;  // the buses' volumes when the switches started
    float MusicVolume = 1.0f;

    void MusicOnButton() { musicBus.SetMute(false); }
    void MusicOffButton() { musicBus.SetMute(true); }
    void SFXOnButton() { sfxBus.SetMute(false); }
    void SFXOffButton() { sfxBus.SetMute(true); }

    void Awake() override;
    void Start() override;
};
