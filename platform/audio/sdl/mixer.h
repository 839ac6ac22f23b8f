#pragma once
// The software mixer: renders every live voice from its event's synthesis layers (tones, swept
// tones, filtered noise, stepped melodies, envelopes, parameter-driven pitch and volume) into
// interleaved stereo floats. It is an ordinary audio backend, so the audio system drives it the
// same way it drives the null recorder; the device backend only hands its buffer to the sound
// card. Rendering to a buffer needs no device, which is how the tests listen to it.
//
// Gains from the system are reached over one rendered block, so volume changes never click.
// A voice's clock is the mixer's own (samples rendered while not paused).

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "platform/audio/audio_backend.h"

namespace audio {

class Mixer final : public AudioBackend {
public:
    explicit Mixer(int sampleRate = 48000);

    void BankLoaded(const SoundBank& bank) override;
    void VoiceStarted(VoiceId voice, const EventDefinition& event) override;
    void VoiceUpdated(VoiceId voice, const VoiceState& state) override;
    void VoiceStopped(VoiceId voice) override;

    // Adds `frames` stereo frames to nothing: `out` (2 × frames floats) is overwritten with the
    // mix, clipped softly to −1..1.
    void Render(std::span<float> out);

    int sampleRate() const { return sampleRate_; }
    int voiceCount() const { return int(voices_.size()); }

private:
    struct LayerState {
        double phase = 0.0;  // 0..1
        float noiseLow = 0.0f;
    };
    struct Voice {
        const EventDefinition* event = nullptr;
        float gain = 0.0f;        // heard now
        float targetGain = 0.0f;  // from the last update
        float pan = 0.0f;
        bool paused = false;
        bool stopping = false;
        double time = 0.0;       // seconds played
        double stopTime = -1.0;  // when stopping began
        std::vector<float> parameters;
        std::vector<LayerState> layers;
        uint32_t noise = 0x9E3779B9u;
    };

    float LayerSample(Voice& v, const SynthLayer& layer, LayerState& s) const;
    float Envelope(const Voice& v, const SynthLayer& layer) const;
    float Drive(const Voice& v, const ParameterDrive& drive) const;

    int sampleRate_;
    std::unordered_map<VoiceId, Voice> voices_;
    std::vector<VoiceId> finished_;
};

}  // namespace audio
