/*
 * Turns live voices into interleaved stereo samples. Starts and updates only store targets,
 * parameters and stop times; Render does the work, asking LayerSample for each layer of each
 * unpaused voice, which in turn scales by Drive and Envelope. Voices hold pointers to event
 * definitions, so those must stay in place until the voice is stopped or a bank load clears the
 * table. Nothing here locks, so calls from different threads must be kept apart by the caller.
 */
#include "platform/audio/sdl/mixer.h"

#include <algorithm>
#include <cmath>

namespace audio {
namespace {

constexpr double kTwoPi = 6.283185307179586;

float Wave(Waveform wave, double phase) {
    switch (wave) {
        case Waveform::Sine: return float(std::sin(kTwoPi * phase));
        case Waveform::Square: return phase < 0.5 ? 1.0f : -1.0f;
        case Waveform::Saw: return float(2.0 * phase - 1.0);
        case Waveform::Triangle: return float(phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase);
    }
    return 0.0f;
}

}  // namespace

Mixer::Mixer(int sampleRate) : sampleRate_(std::clamp(sampleRate, 8000, 192000)) {}

void Mixer::BankLoaded(const SoundBank&) {
    // The system stops every voice of the old bank before it loads a new one; anything left
    // would point into the old definitions.
    voices_.clear();
}

void Mixer::VoiceStarted(VoiceId id, const EventDefinition& event) {
    Voice v;
    v.event = &event;
    v.layers.resize(event.layers.size());
    v.parameters.reserve(event.parameters.size());
    for (const ParameterDefinition& p : event.parameters) v.parameters.push_back(p.defaultValue);
    v.noise ^= uint32_t(id * 2654435761u);
    voices_[id] = std::move(v);
}

void Mixer::VoiceUpdated(VoiceId id, const VoiceState& state) {
    auto it = voices_.find(id);
    if (it == voices_.end()) return;
    Voice& v = it->second;
    v.targetGain = std::isfinite(state.gain) ? std::max(0.0f, state.gain) : 0.0f;
    v.pan = std::clamp(state.pan, -1.0f, 1.0f);
    v.paused = state.paused;
    // Only the first stopping update sets the time; setting it on each one would keep restarting
    // the release.
    if (state.stopping && !v.stopping) v.stopTime = v.time;
    v.stopping = state.stopping;
    const size_t n = std::min(v.parameters.size(), state.parameters.size());
    for (size_t i = 0; i < n; ++i) v.parameters[i] = state.parameters[i];
}

void Mixer::VoiceStopped(VoiceId id) { voices_.erase(id); }

// Maps the parameter's place in its range onto from..to: with range 0..100, value 25 and factors
// 0.5 to 1.5 the result is 0.75. A parameter index outside the list gives the neutral factor 1.
float Mixer::Drive(const Voice& v, const ParameterDrive& drive) const {
    if (drive.parameter < 0 || size_t(drive.parameter) >= v.parameters.size()) return 1.0f;
    const ParameterDefinition& p = v.event->parameters[size_t(drive.parameter)];
    const float span = p.maximum - p.minimum;
    const float t =
        span > 0.0f ? std::clamp((v.parameters[size_t(drive.parameter)] - p.minimum) / span, 0.0f, 1.0f) : 0.0f;
    return drive.from + (drive.to - drive.from) * t;
}

float Mixer::Envelope(const Voice& v, const SynthLayer& layer) const {
    const audio::Envelope& e = layer.envelope;
    const float t = float(v.time);
    float level = 1.0f;
    if (t < e.attack) {
        level = e.attack > 0.0f ? t / e.attack : 1.0f;
    } else if (t < e.attack + e.decay) {
        // With attack 0.1, decay 0.2 and sustain 0.5, time 0.2 is halfway through the decay and
        // gives 0.75.
        level = 1.0f - (1.0f - e.sustain) * ((t - e.attack) / e.decay);
    } else {
        level = e.sustain;
    }
    // The release: at the end of a one-shot's length, or from the moment a loop was stopped.
    float releaseFrom = -1.0f;
    // A 1 s one-shot with a 0.25 s release starts fading at 0.75 s; an earlier stop moves that
    // forward, a later one does not delay it.
    if (!v.event->loop) releaseFrom = std::max(0.0f, v.event->duration - e.release);
    if (v.stopping && v.stopTime >= 0.0)
        releaseFrom = releaseFrom < 0.0f ? float(v.stopTime) : std::min(releaseFrom, float(v.stopTime));
    if (releaseFrom >= 0.0f && t >= releaseFrom) {
        level *= e.release > 0.0f ? std::max(0.0f, 1.0f - (t - releaseFrom) / e.release) : 0.0f;
    }
    return level;
}

float Mixer::LayerSample(Voice& v, const SynthLayer& layer, LayerState& s) const {
    double frequency = layer.frequency;
    if (layer.kind == SynthKind::Sweep && !v.event->loop && v.event->duration > 0.0f) {
        const double t = std::min(1.0, v.time / v.event->duration);
        frequency = layer.frequency + (layer.toFrequency - layer.frequency) * t;
    }
    if (!layer.notes.empty() && layer.noteSeconds > 0.0f) {
        // Notes repeat: at 0.5 s with 0.2 s per note and four notes, step 2 plays. An offset of 12
        // semitones doubles the frequency.
        const size_t step = size_t(v.time / layer.noteSeconds) % layer.notes.size();
        frequency *= std::exp2(layer.notes[step] / 12.0);
    }
    frequency *= Drive(v, layer.pitch);
    const float amplitude = layer.gain * Drive(v, layer.volume) * Envelope(v, layer);
    if (layer.kind == SynthKind::Noise) {
        // White noise (xorshift) through a one-pole low-pass at the layer's frequency.
        v.noise ^= v.noise << 13;
        v.noise ^= v.noise >> 17;
        v.noise ^= v.noise << 5;
        const float white = float(v.noise) / 2147483648.0f - 1.0f;
        const float a = float(1.0 - std::exp(-kTwoPi * std::max(1.0, frequency) / sampleRate_));
        s.noiseLow += a * (white - s.noiseLow);
        return s.noiseLow * amplitude;
    }
    const float sample = Wave(layer.wave, s.phase);
    // Phase is accumulated rather than derived from the clock, so a change of frequency bends the
    // wave without a jump.
    s.phase += frequency / sampleRate_;
    s.phase -= std::floor(s.phase);
    return sample * amplitude;
}

void Mixer::Render(std::span<float> out) {
    std::fill(out.begin(), out.end(), 0.0f);
    const size_t frames = out.size() / 2;
    if (frames == 0) return;
    const double dt = 1.0 / sampleRate_;
    for (auto& [id, v] : voices_) {
        // A paused voice keeps its clock, phases and gain, so it resumes where it left off.
        if (v.paused) continue;
        // Spreads the gain change evenly over the block: from 0 to 1 in 4 frames it is 0.25, 0.5,
        // 0.75, 1.
        const float gainStep = (v.targetGain - v.gain) / float(frames);
        // Constant-power pan.
        const float angle = (v.pan + 1.0f) * 0.25f * float(kTwoPi) * 0.5f;
        // Pan -1, 0 and 1 give angles 0, pi/4 and pi/2, so the centre sends about 0.707 to each
        // side.
        const float left = std::cos(angle);
        const float right = std::sin(angle);
        const auto& layers = v.event->layers;
        for (size_t f = 0; f < frames; ++f) {
            float sample = 0.0f;
            for (size_t l = 0; l < layers.size(); ++l) sample += LayerSample(v, layers[l], v.layers[l]);
            v.gain += gainStep;
            sample *= v.gain;
            out[2 * f] += sample * left;
            out[2 * f + 1] += sample * right;
            v.time += dt;
        }
        v.gain = v.targetGain;
    }
    for (float& s : out) s = std::tanh(s);
}

}  // namespace audio
