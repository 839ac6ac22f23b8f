#pragma once
// The seam between the audio system and whatever makes the sound. The system decides what plays
// and how loud (instances, parameters, fades, buses, distance); a backend only renders voices
// from what it is told here. The null backend records the calls for tests and headless runs; the
// device mixer implements the same calls.

#include <cstdint>
#include <span>

#include "platform/audio/sound_bank.h"

namespace audio {

// One start of one instance. Never reused within a system's life.
using VoiceId = uint64_t;

// What a voice should sound like after an update.
struct VoiceState {
    float gain = 0.0f;     // final linear gain: event × instance × buses × distance × fade; 0 when muted
    float pan = 0.0f;      // −1 full left .. 1 full right (0 for sounds without a position)
    float elapsed = 0.0f;  // seconds the voice has played (paused time not counted)
    bool paused = false;
    bool stopping = false;              // fading out after a stop
    std::span<const float> parameters;  // heard values, in the event's parameter order
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    // A bank was loaded; `bank` stays valid until the next BankLoaded or the system's end.
    virtual void BankLoaded(const SoundBank& bank) = 0;
    virtual void VoiceStarted(VoiceId voice, const EventDefinition& event) = 0;
    // Called once per system update for every voice that is still playing.
    virtual void VoiceUpdated(VoiceId voice, const VoiceState& state) = 0;
    // The voice is gone: ended, faded out or stopped at once.
    virtual void VoiceStopped(VoiceId voice) = 0;
};

}  // namespace audio
