#pragma once
// The sound bank: every bus and event the game can play, read from "assets/sound_bank.json".
// The audio system keeps its books from it (which bus an event plays on, how long a one-shot
// lasts, the range of each parameter); the mixer renders each event from its synthesis layers,
// since the game ships no recorded sound.
//
// The file, version 1 (times in seconds, frequencies in Hz, distances in metres):
//   "version": 1
//   "buses": list of { "path": "bus:/SFX/Car", "volume": 1 }. A bus's enclosing bus
//       ("bus:/SFX") must be listed too; the master "bus:/" always exists.
//   "events": list of
//       "path": "event:/Car/Engine"      "bus": "bus:/SFX/Car" (default "bus:/")
//       "loop": true, or "duration": 0.4 (a sound either loops or lasts)
//       "fadeOut": 0.3                   seconds a stop with fade takes
//       "volume": 0.8
//       "positional": true, "minDistance": 4, "maxDistance": 80
//       "parameters": list of { "name", "min", "max", "default", "seekSpeed" }
//       "layers": list (at least one) of
//           "kind": "tone" | "noise" | "sweep"
//           "wave": "sine" | "square" | "saw" | "triangle"
//           "frequency": 55, "toFrequency": 110 (the sweep's end)
//           "notes": [0, 3, 7], "noteSeconds": 0.25 (a stepped melody, in semitones)
//           "gain": 0.5
//           "envelope": { "attack", "decay", "sustain", "release" }
//           "pitch":  { "parameter": "RPM", "from": 1, "to": 5 }
//           "volume": { "parameter": "EngineVolume", "from": 0, "to": 1 }
// A layer's noise is white noise through a low-pass at `frequency`. The envelope's release is
// heard at the end of a one-shot's `duration` and when a looping sound is stopped.
//
// A bank is checked whole when it is read: one bad entry rejects the file with one log line, so
// the game never plays half a bank.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace audio {

inline constexpr std::string_view kMasterBusPath = "bus:/";

struct BusDefinition {
    std::string path;     // "bus:/SFX/LootBox"
    int parent = -1;      // index of the enclosing bus; -1 only for the master bus "bus:/"
    float volume = 1.0f;  // starting volume
};

struct ParameterDefinition {
    std::string name;  // "RPM"
    float minimum = 0.0f;
    float maximum = 1.0f;
    float defaultValue = 0.0f;  // within [minimum, maximum]
    float seekSpeed = 0.0f;     // units per second the heard value moves towards a new one; 0 = at once
};

enum class SynthKind { Tone, Noise, Sweep };
enum class Waveform { Sine, Square, Saw, Triangle };

// How a parameter scales a layer's pitch or volume: the factor runs linearly from `from` at the
// parameter's minimum to `to` at its maximum.
struct ParameterDrive {
    int parameter = -1;  // index into the event's parameters; -1 = not driven
    float from = 1.0f;
    float to = 1.0f;
};

struct Envelope {
    float attack = 0.005f;  // seconds to full level
    float decay = 0.0f;     // seconds from full level down to `sustain`
    float sustain = 1.0f;   // level held until the sound ends or is stopped (0..1)
    float release = 0.05f;  // seconds to silence at the end
};

struct SynthLayer {
    SynthKind kind = SynthKind::Tone;
    Waveform wave = Waveform::Sine;
    float frequency = 440.0f;    // Hz: the tone's pitch, the sweep's start, the noise's low-pass cut-off
    float toFrequency = 440.0f;  // Hz: the sweep's end (reached at the end of the event)
    std::vector<float> notes;    // semitones above `frequency`, stepped through in a loop
    float noteSeconds = 0.25f;   // length of one note when `notes` is not empty
    float gain = 1.0f;           // 0..1
    Envelope envelope;
    ParameterDrive pitch;
    ParameterDrive volume;
};

struct EventDefinition {
    std::string path;       // "event:/Nitro/NitroActivation"
    int bus = 0;            // index into the bank's buses
    bool loop = false;      // plays until stopped; otherwise ends after `duration`
    float duration = 0.0f;  // seconds, for events that do not loop (> 0)
    float fadeOut = 0.0f;   // seconds a stop with fade takes
    float volume = 1.0f;
    bool positional = false;    // heard from its 3D position
    float minDistance = 1.0f;   // metres: full level inside
    float maxDistance = 50.0f;  // metres: silent beyond (> minDistance)
    std::vector<ParameterDefinition> parameters;
    std::vector<SynthLayer> layers;

    int FindParameter(std::string_view name) const;
};

struct SoundBank {
    std::vector<BusDefinition> buses;  // buses[0] is the master bus
    std::vector<EventDefinition> events;

    int FindBus(std::string_view path) const;
    int FindEvent(std::string_view path) const;
};

// Reads and checks a bank. On a fault returns nullopt and puts a one-line reason in `error`.
std::optional<SoundBank> ParseSoundBank(std::string_view jsonText, std::string* error);

}  // namespace audio
