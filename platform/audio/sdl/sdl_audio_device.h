#pragma once
// The audible backend: the mixer behind an SDL audio device. The device's thread pulls mixed
// blocks; the audio system's calls reach the mixer under the device lock, so the two never
// race. Opening fails (null, one log line) when there is no sound device or SDL's audio driver is
// "dummy"; the game then plays on the null backend.

#include <memory>

#include "platform/audio/audio_backend.h"

namespace audio {

std::unique_ptr<AudioBackend> OpenSdlAudioDevice();

}  // namespace audio
