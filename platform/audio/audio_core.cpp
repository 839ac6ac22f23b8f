/*
 * Keeps a table of sound instances and bus settings, moves them on with time and reports the
 * running voices to the backend. An instance is created stopped and then started; Update moves its
 * parameters and fade, ends it when its time or fade runs out, and otherwise mixes its gain and
 * pan. Slots are reused, and a generation number tells an old handle from the slot's present
 * owner. Event indices point into the loaded bank, so loading another one first frees the
 * instances.
 */
#include "platform/audio/audio_core.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "platform/engine/log.h"
#include "platform/engine/transform.h"

namespace audio {

AudioCore::~AudioCore() {
    // The backend hears every voice end, so a device mixer can free what it holds.
    for (Instance& i : instances_) {
        if (i.used && i.state != PlaybackState::Stopped) backend_->VoiceStopped(i.voice);
    }
}

// The key, not the message, decides what counts as a repeat. Callers build keys such as the path
// or path#parameter, and LoadBank clears the set so a new bank warns afresh.
void AudioCore::WarnOnce(std::string key, std::string_view message) {
    if (!warned_.insert(std::move(key)).second) return;
    engine::Debug::LogWarning(message);
}

bool AudioCore::LoadBank(std::string_view jsonText) {
    std::string error;
    std::optional<SoundBank> parsed = ParseSoundBank(jsonText, &error);
    if (!parsed) {
        engine::Debug::LogError("audio: sound bank refused (" + error + "); the sounds loaded before stay");
        return false;
    }
    // Voices end while the old bank is still in place: the backend may use it until BankLoaded,
    // and an instance's event index means nothing in the new one. Parsing came first, so a refused
    // bank leaves everything playing.
    for (Instance& i : instances_) {
        if (!i.used) continue;
        if (i.state != PlaybackState::Stopped) EndVoice(i);
        Free(i);
    }
    bank_ = std::move(*parsed);
    ++bankSerial_;
    buses_.assign(bank_.buses.size(), BusState{});
    for (size_t b = 0; b < bank_.buses.size(); ++b) buses_[b].volume = bank_.buses[b].volume;
    warned_.clear();
    backend_->BankLoaded(bank_);
    return true;
}

int AudioCore::FindEvent(std::string_view path) {
    const int event = bank_.FindEvent(path);
    if (event < 0) WarnOnce(std::string(path), "audio: no event \"" + std::string(path) + "\" in the sound bank");
    return event;
}

int AudioCore::FindBus(std::string_view path) {
    const int bus = HasBank() ? bank_.FindBus(path) : -1;
    if (bus < 0) WarnOnce(std::string(path), "audio: no bus \"" + std::string(path) + "\" in the sound bank");
    return bus;
}

int AudioCore::FindParameter(int event, std::string_view name) {
    const EventDefinition& def = bank_.events[size_t(event)];
    const int p = def.FindParameter(name);
    if (p < 0) {
        std::string key = def.path + "#" + std::string(name);
        WarnOnce(key, "audio: event \"" + def.path + "\" has no parameter \"" + std::string(name) + "\"");
    }
    return p;
}

EventInstance AudioCore::Create(int event) {
    if (liveCount_ >= AudioSystem::kMaxInstances) {
        WarnOnce("#limit", "audio: too many sounds at once; \"" + bank_.events[size_t(event)].path +
                               "\" and later ones are dropped");
        return {};
    }
    // Growing the vector can move its elements, so an Instance reference must not be kept across a
    // call to Create.
    if (instances_.empty()) instances_.emplace_back();  // slot 0 stays unused
    uint32_t slot;
    if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        slot = uint32_t(instances_.size());
        instances_.emplace_back();
    }
    Instance& i = instances_[slot];
    const EventDefinition& def = bank_.events[size_t(event)];
    // A reused slot carries its former owner's data, so each field but the generation is set
    // again; Free has already raised that one.
    i.used = true;
    i.released = false;
    i.paused = false;
    i.event = event;
    i.state = PlaybackState::Stopped;
    i.voice = 0;
    i.volume = 1.0f;
    i.elapsed = 0.0f;
    i.fade = 1.0f;
    i.position = glm::vec3(0.0f);
    i.attached = nullptr;
    i.target.resize(def.parameters.size());
    for (size_t p = 0; p < def.parameters.size(); ++p) i.target[p] = def.parameters[p].defaultValue;
    i.heard = i.target;
    i.lastGain = 0.0f;
    i.lastPan = 0.0f;
    ++liveCount_;
    return EventInstance(weak_from_this(), slot, i.generation);
}

// A default handle has slot 0 and fails at once. If slot 3 was handed out at generation 1 and then
// freed, it now holds generation 2, so the old handle gets null even when a new sound lives there.
AudioCore::Instance* AudioCore::Resolve(uint32_t slot, uint32_t generation) {
    if (slot == 0 || slot >= instances_.size()) return nullptr;
    Instance& i = instances_[slot];
    return i.used && i.generation == generation ? &i : nullptr;
}

void AudioCore::Free(Instance& instance) {
    instance.used = false;
    ++instance.generation;  // every handle to it now reads as invalid
    instance.attached = nullptr;
    freeSlots_.push_back(uint32_t(&instance - instances_.data()));
    --liveCount_;
}

void AudioCore::Start(Instance& instance) {
    // A restart ends the old voice and takes a fresh id, so the backend sees two voices rather
    // than one that jumps back. The paused flag is kept: an instance paused before Start begins
    // paused.
    if (instance.state != PlaybackState::Stopped) backend_->VoiceStopped(instance.voice);
    instance.state = PlaybackState::Playing;
    instance.voice = nextVoice_++;
    instance.elapsed = 0.0f;
    instance.fade = 1.0f;
    instance.heard = instance.target;  // a new start is heard at the values set, no seek
    if (auto* t = instance.attached.Get()) instance.position = t->position();
    backend_->VoiceStarted(instance.voice, *EventOf(instance));
    ComputeMix(instance);
}

void AudioCore::EndVoice(Instance& instance) {
    backend_->VoiceStopped(instance.voice);
    instance.state = PlaybackState::Stopped;
    instance.lastGain = 0.0f;
    instance.lastPan = 0.0f;
}

void AudioCore::Stop(Instance& instance, StopMode mode) {
    if (instance.state == PlaybackState::Stopped) return;
    // A paused sound is not heard, so it has nothing to fade.
    const bool cut = mode == StopMode::Immediate || EventOf(instance)->fadeOut <= 0.0f || instance.paused;
    if (cut) {
        EndVoice(instance);
        if (instance.released) Free(instance);
        return;
    }
    // Only the state changes; Update lowers the fade. fadeOut is above zero here, which Update's
    // division relies on.
    instance.state = PlaybackState::Stopping;
}

// A playing instance is only marked; Update or Stop frees it when its voice ends.
void AudioCore::Release(Instance& instance) {
    instance.released = true;
    if (instance.state == PlaybackState::Stopped) Free(instance);
}

bool AudioCore::SetParameter(Instance& instance, int parameter, float value) {
    const EventDefinition& def = *EventOf(instance);
    if (parameter < 0 || parameter >= int(def.parameters.size())) return false;
    const ParameterDefinition& p = def.parameters[size_t(parameter)];
    if (!std::isfinite(value)) {
        WarnOnce(def.path + "#" + p.name + "#nan",
                 "audio: \"" + p.name + "\" of \"" + def.path + "\" refused a value that is not finite");
        return false;
    }
    instance.target[size_t(parameter)] = std::clamp(value, p.minimum, p.maximum);
    if (instance.state == PlaybackState::Stopped || p.seekSpeed <= 0.0f)
        instance.heard[size_t(parameter)] = instance.target[size_t(parameter)];
    return true;
}

bool AudioCore::BusWithin(int bus, int ancestor) const {
    for (int b = bus; b >= 0; b = bank_.buses[size_t(b)].parent) {
        if (b == ancestor) return true;
    }
    return false;
}

float AudioCore::BusGain(int bus) const {
    float gain = 1.0f;
    for (int b = bus; b >= 0; b = bank_.buses[size_t(b)].parent) {
        const BusState& s = buses_[size_t(b)];
        if (s.muted) return 0.0f;
        gain *= s.volume;
    }
    return gain;
}

void AudioCore::StopBus(int bus, StopMode mode) {
    for (Instance& i : instances_) {
        if (i.used && i.state != PlaybackState::Stopped && BusWithin(EventOf(i)->bus, bus)) Stop(i, mode);
    }
}

void AudioCore::SetListener(glm::vec3 position, glm::vec3 forward, glm::vec3 up) {
    listenerAttached_ = nullptr;
    listenerPosition_ = position;
    // With up (0,1,0) and forward (0,0,1) this gives (1,0,0), the default right axis.
    const glm::vec3 right = glm::cross(up, forward);
    const float length = glm::length(right);
    // Forward along up says nothing about left and right: keep the last good ear axis.
    if (std::isfinite(length) && length > 1e-6f) listenerRight_ = right / length;
}

void AudioCore::ComputeMix(Instance& instance) {
    const EventDefinition& def = *EventOf(instance);
    float gain = def.volume * instance.volume * BusGain(def.bus) * instance.fade;
    float pan = 0.0f;
    if (def.positional) {
        const glm::vec3 offset = instance.position - listenerPosition_;
        const float distance = glm::length(offset);
        if (distance >= def.maxDistance) {
            gain = 0.0f;
        } else if (distance > def.minDistance) {
            // Falls in a straight line between the two distances: with minimum 10 and maximum 50,
            // a sound at 20 keeps 1 - 10/40 = 0.75. Equal distances do not reach this division,
            // since the first branch takes them.
            gain *= 1.0f - (distance - def.minDistance) / (def.maxDistance - def.minDistance);
        }
        // The direction's share along the right axis: 1 is right, -1 left, 0 straight ahead or
        // behind. Closer than 1e-4 there is no usable direction, so the pan stays centred.
        if (distance > 1e-4f) pan = std::clamp(glm::dot(offset / distance, listenerRight_), -1.0f, 1.0f);
    }
    instance.lastGain = gain;
    instance.lastPan = pan;
}

void AudioCore::Update(float seconds) {
    if (!std::isfinite(seconds) || seconds < 0.0f) seconds = 0.0f;
    if (auto* t = listenerAttached_.Get()) {
        listenerPosition_ = t->position();
        listenerRight_ = t->right();
    }
    for (Instance& i : instances_) {
        if (!i.used || i.state == PlaybackState::Stopped) continue;
        const EventDefinition& def = *EventOf(i);
        if (auto* t = i.attached.Get()) i.position = t->position();
        if (!i.paused) {
            i.elapsed += seconds;
            for (size_t p = 0; p < def.parameters.size(); ++p) {
                const float speed = def.parameters[p].seekSpeed;
                const float step = speed * seconds;
                const float diff = i.target[p] - i.heard[p];
                // Moves by at most one step and lands exactly on the target. At seek speed 2 and
                // 0.1 s the step is 0.2, so from 0.5 towards 1 it goes 0.7, 0.9, 1.
                i.heard[p] =
                    speed <= 0.0f || std::abs(diff) <= step ? i.target[p] : i.heard[p] + std::copysign(step, diff);
            }
            if (i.state == PlaybackState::Stopping) i.fade = std::max(0.0f, i.fade - seconds / def.fadeOut);
        }
        const bool ended = (i.state == PlaybackState::Stopping && i.fade <= 0.0f) ||
                           (i.state == PlaybackState::Playing && !def.loop && i.elapsed >= def.duration);
        // An ended voice gets VoiceStopped and no further VoiceUpdated. An instance not yet
        // released stays in its slot and can be started again.
        if (ended) {
            EndVoice(i);
            if (i.released) Free(i);
            continue;
        }
        ComputeMix(i);
        VoiceState state;
        state.gain = i.lastGain;
        state.pan = i.lastPan;
        state.elapsed = i.elapsed;
        state.paused = i.paused;
        state.stopping = i.state == PlaybackState::Stopping;
        state.parameters = i.heard;
        backend_->VoiceUpdated(i.voice, state);
    }
}

int AudioCore::PlayingCount() const {
    int n = 0;
    for (const Instance& i : instances_) n += i.used && i.state != PlaybackState::Stopped;
    return n;
}

}  // namespace audio
