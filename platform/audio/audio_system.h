#pragma once
// The game's sound: events and buses found by path in the sound bank ("event:/Nitro/...",
// "bus:/SFX"), instances of events with named parameters, one-shots at a position, and bus mute
// and volume. One AudioSystem per engine, registered as its subsystem; it keeps all the books
// (what plays, for how long, how loud after buses, distance and fades) and tells its backend
// only what each voice should sound like, so the null recorder and the device mixer behave alike.
//
// Handles (EventDescription, EventInstance, Bus) are small values. A handle from an unknown path,
// a released-and-finished instance, an older bank or a system that is gone is invalid: every call
// on it is safe and does nothing. An unknown path is logged once per path.
//
// The system runs on real time, not game time: slowing or pausing the game does not stretch
// sounds; the game sets parameters or pauses instances when it wants that.

#include <cstdint>
#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <string_view>

#include "platform/audio/audio_backend.h"
#include "platform/engine/engine.h"

namespace engine {
class AssetDatabase;
class Transform;
}  // namespace engine

namespace audio {

class AudioCore;
class EventInstance;

enum class StopMode { AllowFadeOut, Immediate };
enum class PlaybackState { Stopped, Playing, Stopping };

// A parameter of one event, looked up once by name so per-frame sets skip the string search.
struct ParameterId {
    int index = -1;
    bool IsValid() const { return index >= 0; }
};

class EventDescription {
public:
    EventDescription() = default;
    bool IsValid() const;
    std::string path() const;  // empty when invalid
    bool IsOneShot() const;    // ends by itself (does not loop)
    bool IsPositional() const;
    float Length() const;  // seconds; 0 for looping events
    // Unknown names log once per event and name and give an invalid id.
    ParameterId GetParameterId(std::string_view name) const;
    EventInstance CreateInstance() const;

private:
    friend class AudioSystem;
    friend class AudioCore;
    friend class EventInstance;
    EventDescription(std::weak_ptr<AudioCore> core, int event, uint32_t bankSerial)
        : core_(std::move(core)), event_(event), bankSerial_(bankSerial) {}
    std::weak_ptr<AudioCore> core_;
    int event_ = -1;
    uint32_t bankSerial_ = 0;
};

class EventInstance {
public:
    EventInstance() = default;
    bool IsValid() const;
    EventDescription GetDescription() const;

    // Starts from the beginning; an instance that is playing restarts.
    void Start();
    // With AllowFadeOut the sound fades over the event's fade-out time; Immediate cuts it.
    void Stop(StopMode mode = StopMode::AllowFadeOut);
    // The instance goes away once it has stopped (at once when it is not playing); the handle
    // stays usable until then.
    void Release();
    PlaybackState GetPlaybackState() const;
    bool IsPlaying() const { return GetPlaybackState() != PlaybackState::Stopped; }

    // Values are clamped to the range the bank gives the parameter; a value that is not finite
    // is refused. False when nothing was set (unknown name or invalid handle).
    bool SetParameter(std::string_view name, float value);
    bool SetParameter(ParameterId id, float value);
    // The value last set (after clamping), or 0 when unknown.
    float GetParameter(std::string_view name) const;
    float GetParameter(ParameterId id) const;
    // The value the sound is heard at: it follows the set value at the parameter's seek speed.
    float GetParameterHeard(ParameterId id) const;

    void SetPaused(bool paused);
    bool GetPaused() const;
    // The instance's own volume factor (0 or more; a value that is not finite is refused).
    void SetVolume(float volume);
    float GetVolume() const;

    // Where a positional sound is heard from. Attaching follows a transform every update until
    // it is detached or destroyed (then the last position stays).
    void Set3DPosition(glm::vec3 position);
    glm::vec3 Get3DPosition() const;
    void AttachTo(engine::Transform& transform);
    void Detach();

    // The gain and pan the backend was given at the last update (0 when stopped).
    float FinalGain() const;
    float FinalPan() const;

private:
    friend class AudioCore;
    EventInstance(std::weak_ptr<AudioCore> core, uint32_t slot, uint32_t generation)
        : core_(std::move(core)), slot_(slot), generation_(generation) {}
    std::weak_ptr<AudioCore> core_;
    uint32_t slot_ = 0;
    uint32_t generation_ = 0;
};

class Bus {
public:
    Bus() = default;
    bool IsValid() const;
    std::string path() const;
    // A muted bus silences every event on it and on the buses inside it.
    void SetMute(bool mute);
    bool GetMute() const;
    // Volume factor (0 or more); the heard level multiplies the volumes of all enclosing buses.
    void SetVolume(float volume);
    float GetVolume() const;
    // Stops every instance playing on this bus and the buses inside it.
    void StopAllEvents(StopMode mode);

private:
    friend class AudioCore;
    friend class AudioSystem;
    Bus(std::weak_ptr<AudioCore> core, int bus, uint32_t bankSerial)
        : core_(std::move(core)), bus_(bus), bankSerial_(bankSerial) {}
    std::weak_ptr<AudioCore> core_;
    int bus_ = -1;
    uint32_t bankSerial_ = 0;
};

class AudioSystem : public engine::Subsystem {
public:
    // At most this many instances exist at once; more are refused with a warning.
    static constexpr int kMaxInstances = 512;
    static constexpr std::string_view kBankAsset = "sound_bank.json";

    explicit AudioSystem(std::unique_ptr<AudioBackend> backend);
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    // The audio system registered with the current engine, or null.
    static AudioSystem* Find();

    // Replaces the bank. Every instance of the old bank stops at once and its handles go invalid.
    // A bank that fails its checks is refused with one error line and the old one stays.
    bool LoadBank(std::string_view jsonText);
    // Reads the bank from the assets folder.
    bool LoadBankAsset(const engine::AssetDatabase& assets, std::string_view relativePath = kBankAsset);
    bool HasBank() const;
    const SoundBank& bank() const;

    EventDescription GetEvent(std::string_view path);
    EventInstance CreateInstance(std::string_view path);
    // Plays an event that ends by itself once, heard from `position`. False when the path is
    // unknown, the event loops (it would never end) or too many sounds play.
    bool PlayOneShot(std::string_view path, glm::vec3 position = glm::vec3(0.0f));
    Bus GetBus(std::string_view path);

    // The ears: where positional sounds are heard from. `forward` and `up` need not be unit length.
    void SetListener(glm::vec3 position, glm::vec3 forward, glm::vec3 up);
    void AttachListener(engine::Transform& transform);

    // Advances every sound by `seconds` of real time and updates the backend.
    void Update(float seconds);
    // Engine hook: runs Update with the frame's real time.
    void EndFrame() override;

    int InstanceCount() const;  // instances that exist (playing or not)
    int PlayingCount() const;
    AudioBackend& backend();

private:
    std::shared_ptr<AudioCore> core_;
};

}  // namespace audio
