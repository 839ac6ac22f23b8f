#pragma once
// The audio system's books, shared by its handles (which hold it weakly, so a handle outliving
// the system reads as invalid). Only the audio folder includes this header.

#include <cstdint>
#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/audio/audio_backend.h"
#include "platform/audio/audio_system.h"
#include "platform/engine/object.h"

namespace engine {
class Transform;
}

namespace audio {

class AudioCore : public std::enable_shared_from_this<AudioCore> {
public:
    struct Instance {
        uint32_t generation = 1;
        bool used = false;
        bool released = false;
        bool paused = false;
        int event = -1;
        PlaybackState state = PlaybackState::Stopped;
        VoiceId voice = 0;
        float volume = 1.0f;
        float elapsed = 0.0f;  // seconds played
        float fade = 1.0f;     // 1 → 0 while stopping
        glm::vec3 position{0.0f};
        engine::Ref<engine::Transform> attached;
        std::vector<float> target;  // set values
        std::vector<float> heard;   // values moving towards them at seek speed
        float lastGain = 0.0f;
        float lastPan = 0.0f;
    };
    struct BusState {
        float volume = 1.0f;
        bool muted = false;
    };

    explicit AudioCore(std::unique_ptr<AudioBackend> backend) : backend_(std::move(backend)) {}
    ~AudioCore();

    bool LoadBank(std::string_view jsonText);
    bool HasBank() const { return bankSerial_ != 0; }
    const SoundBank& bank() const { return bank_; }
    uint32_t bankSerial() const { return bankSerial_; }
    AudioBackend& backend() { return *backend_; }

    // Lookups; unknown paths warn once each.
    int FindEvent(std::string_view path);
    int FindBus(std::string_view path);
    int FindParameter(int event, std::string_view name);
    void WarnOnce(std::string key, std::string_view message);

    EventInstance Create(int event);
    // The live instance behind a handle, or null.
    Instance* Resolve(uint32_t slot, uint32_t generation);
    const EventDefinition* EventOf(const Instance& instance) const { return &bank_.events[size_t(instance.event)]; }

    void Start(Instance& instance);
    void Stop(Instance& instance, StopMode mode);
    void Release(Instance& instance);
    bool SetParameter(Instance& instance, int parameter, float value);

    BusState& busState(int bus) { return buses_[size_t(bus)]; }
    // True when `bus` is `ancestor` or lies inside it.
    bool BusWithin(int bus, int ancestor) const;
    void StopBus(int bus, StopMode mode);

    void SetListener(glm::vec3 position, glm::vec3 forward, glm::vec3 up);
    void AttachListener(engine::Transform& transform) { listenerAttached_ = transform; }
    void Update(float seconds);

    int InstanceCount() const { return liveCount_; }
    int PlayingCount() const;

private:
    void EndVoice(Instance& instance);
    void Free(Instance& instance);
    void ComputeMix(Instance& instance);
    float BusGain(int bus) const;

    std::unique_ptr<AudioBackend> backend_;
    SoundBank bank_;
    uint32_t bankSerial_ = 0;
    std::vector<BusState> buses_;
    std::vector<Instance> instances_;  // slot 0 unused, so a default handle is invalid
    std::vector<uint32_t> freeSlots_;
    int liveCount_ = 0;
    VoiceId nextVoice_ = 1;
    std::unordered_set<std::string> warned_;

    glm::vec3 listenerPosition_{0.0f};
    glm::vec3 listenerRight_{1.0f, 0.0f, 0.0f};
    engine::Ref<engine::Transform> listenerAttached_;
};

}  // namespace audio
