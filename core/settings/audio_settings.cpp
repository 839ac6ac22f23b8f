/*
 * Looks up the two sound buses on waking, so that the start step can record their current volumes.
 */
#include "core/settings/audio_settings.h"

void AudioSettings::Awake() {
    if (audio::AudioSystem* sound = audio::AudioSystem::Find()) {
        musicBus = sound->GetBus("bus:/Music");
        sfxBus = sound->GetBus("bus:/SFX");
    }
}

void AudioSettings::Start() {
    MusicVolume = musicBus.GetVolume();
    SFXVolume = sfxBus.GetVolume();
}
