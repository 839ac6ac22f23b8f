/*
 * Turns calls on small value handles into calls on the shared AudioCore. Each handle holds the
 * core weakly, so a call first locks it and checks that the handle is still current: descriptions
 * and buses by the bank's serial, instances by slot and generation. If that fails, the call does
 * nothing or returns an empty value. AudioSystem holds the lasting strong reference, looks up
 * paths to make handles, and passes the frame's time on.
 */
#include "platform/audio/audio_system.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/audio_core.h"
#include "platform/engine/assets.h"
#include "platform/engine/log.h"
#include "platform/engine/transform.h"

namespace audio {
namespace {

// The core behind a handle of the current bank, or null.
std::shared_ptr<AudioCore> CoreOf(const std::weak_ptr<AudioCore>& weak, uint32_t bankSerial) {
    // The returned pointer keeps the core alive for the rest of the call. Indices only have
    // meaning in the bank they came from, so a handle made under serial 1 gets null once a second
    // bank has raised it to 2.
    std::shared_ptr<AudioCore> core = weak.lock();
    if (!core || core->bankSerial() != bankSerial) return nullptr;
    return core;
}

}  // namespace

// EventDescription

bool EventDescription::IsValid() const { return event_ >= 0 && CoreOf(core_, bankSerial_) != nullptr; }

std::string EventDescription::path() const {
    auto core = CoreOf(core_, bankSerial_);
    return core && event_ >= 0 ? core->bank().events[size_t(event_)].path : std::string();
}

bool EventDescription::IsOneShot() const {
    auto core = CoreOf(core_, bankSerial_);
    return core && event_ >= 0 && !core->bank().events[size_t(event_)].loop;
}

bool EventDescription::IsPositional() const {
    auto core = CoreOf(core_, bankSerial_);
    return core && event_ >= 0 && core->bank().events[size_t(event_)].positional;
}

float EventDescription::Length() const {
    auto core = CoreOf(core_, bankSerial_);
    if (!core || event_ < 0) return 0.0f;
    const EventDefinition& def = core->bank().events[size_t(event_)];
    return def.loop ? 0.0f : def.duration;
}

ParameterId EventDescription::GetParameterId(std::string_view name) const {
    auto core = CoreOf(core_, bankSerial_);
    if (!core || event_ < 0) return {};
    return {core->FindParameter(event_, name)};
}

// The new instance is stopped and holds a slot until it is released or another bank is loaded;
// letting the handle go out of scope does not free it.
EventInstance EventDescription::CreateInstance() const {
    auto core = CoreOf(core_, bankSerial_);
    if (!core || event_ < 0) return {};
    return core->Create(event_);
}

// EventInstance: every call resolves the slot first, so a stale handle does nothing.

namespace {

// Keeps the core alive for as long as the instance pointer is in use. The pointer goes into the
// core's vector, so it serves one call and must not be stored.
struct LiveInstance {
    std::shared_ptr<AudioCore> core;
    AudioCore::Instance* instance = nullptr;
    explicit operator bool() const { return instance != nullptr; }
};

// No bank serial is needed here: LoadBank frees every instance, which raises its generation, so
// handles from the old bank fail in Resolve.
LiveInstance Lock(const std::weak_ptr<AudioCore>& weak, uint32_t slot, uint32_t generation) {
    LiveInstance live{weak.lock()};
    if (live.core) live.instance = live.core->Resolve(slot, generation);
    return live;
}

}  // namespace

bool EventInstance::IsValid() const { return bool(Lock(core_, slot_, generation_)); }

EventDescription EventInstance::GetDescription() const {
    auto live = Lock(core_, slot_, generation_);
    if (!live) return {};
    return EventDescription(core_, live.instance->event, live.core->bankSerial());
}

void EventInstance::Start() {
    if (auto live = Lock(core_, slot_, generation_)) live.core->Start(*live.instance);
}

void EventInstance::Stop(StopMode mode) {
    if (auto live = Lock(core_, slot_, generation_)) live.core->Stop(*live.instance, mode);
}

void EventInstance::Release() {
    if (auto live = Lock(core_, slot_, generation_)) live.core->Release(*live.instance);
}

// A handle whose instance is gone reads as Stopped, so code waiting for a sound to end need not
// test for validity first.
PlaybackState EventInstance::GetPlaybackState() const {
    auto live = Lock(core_, slot_, generation_);
    return live ? live.instance->state : PlaybackState::Stopped;
}

bool EventInstance::SetParameter(std::string_view name, float value) {
    auto live = Lock(core_, slot_, generation_);
    if (!live) return false;
    return live.core->SetParameter(*live.instance, live.core->FindParameter(live.instance->event, name), value);
}

// The index is checked only against this event's parameter count, so the id must come from the
// same event: index 1 taken from another event would set this event's second parameter.
bool EventInstance::SetParameter(ParameterId id, float value) {
    auto live = Lock(core_, slot_, generation_);
    return live && live.core->SetParameter(*live.instance, id.index, value);
}

float EventInstance::GetParameter(std::string_view name) const {
    auto live = Lock(core_, slot_, generation_);
    if (!live) return 0.0f;
    return GetParameter(ParameterId{live.core->FindParameter(live.instance->event, name)});
}

float EventInstance::GetParameter(ParameterId id) const {
    auto live = Lock(core_, slot_, generation_);
    if (!live || id.index < 0 || id.index >= int(live.instance->target.size())) return 0.0f;
    return live.instance->target[size_t(id.index)];
}

// Differs from GetParameter while a seek is under way: on a playing instance set from 0 to 1 at
// seek speed 2, this reads 0.2 after 0.1 s and GetParameter reads 1.
float EventInstance::GetParameterHeard(ParameterId id) const {
    auto live = Lock(core_, slot_, generation_);
    if (!live || id.index < 0 || id.index >= int(live.instance->heard.size())) return 0.0f;
    return live.instance->heard[size_t(id.index)];
}

// Only sets the flag. While it is set, Update holds elapsed time, seeking and fade still but goes
// on reporting the voice, and Stop cuts at once instead of fading.
void EventInstance::SetPaused(bool paused) {
    if (auto live = Lock(core_, slot_, generation_)) live.instance->paused = paused;
}

bool EventInstance::GetPaused() const {
    auto live = Lock(core_, slot_, generation_);
    return live && live.instance->paused;
}

void EventInstance::SetVolume(float volume) {
    auto live = Lock(core_, slot_, generation_);
    if (!live) return;
    if (!std::isfinite(volume)) {
        engine::Debug::LogWarning("audio: an instance volume that is not finite was refused");
        return;
    }
    // Negative volumes become 0. There is no upper limit, so 2 doubles the gain. Update picks the
    // change up.
    live.instance->volume = std::max(0.0f, volume);
}

float EventInstance::GetVolume() const {
    auto live = Lock(core_, slot_, generation_);
    return live ? live.instance->volume : 0.0f;
}

void EventInstance::Set3DPosition(glm::vec3 position) {
    auto live = Lock(core_, slot_, generation_);
    if (!live) return;
    if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z)) return;
    // Without detaching, the next Update would overwrite the position with the transform's. A
    // refused position leaves the attachment as it was.
    live.instance->attached = nullptr;
    live.instance->position = position;
}

glm::vec3 EventInstance::Get3DPosition() const {
    auto live = Lock(core_, slot_, generation_);
    return live ? live.instance->position : glm::vec3(0.0f);
}

void EventInstance::AttachTo(engine::Transform& transform) {
    auto live = Lock(core_, slot_, generation_);
    if (!live) return;
    live.instance->attached = transform;
    live.instance->position = transform.position();
}

void EventInstance::Detach() {
    if (auto live = Lock(core_, slot_, generation_)) live.instance->attached = nullptr;
}

// Start computes this too, so it can be read before the first Update; once the voice ends it is 0.
float EventInstance::FinalGain() const {
    auto live = Lock(core_, slot_, generation_);
    return live ? live.instance->lastGain : 0.0f;
}

float EventInstance::FinalPan() const {
    auto live = Lock(core_, slot_, generation_);
    return live ? live.instance->lastPan : 0.0f;
}

// Bus

bool Bus::IsValid() const { return bus_ >= 0 && CoreOf(core_, bankSerial_) != nullptr; }

std::string Bus::path() const {
    auto core = CoreOf(core_, bankSerial_);
    return core && bus_ >= 0 ? core->bank().buses[size_t(bus_)].path : std::string();
}

void Bus::SetMute(bool mute) {
    auto core = CoreOf(core_, bankSerial_);
    // The mute is kept apart from the volume, so unmuting brings back the volume set before. Both
    // last until another bank is loaded.
    if (core && bus_ >= 0) core->busState(bus_).muted = mute;
}

bool Bus::GetMute() const {
    auto core = CoreOf(core_, bankSerial_);
    return core && bus_ >= 0 && core->busState(bus_).muted;
}

void Bus::SetVolume(float volume) {
    auto core = CoreOf(core_, bankSerial_);
    if (!core || bus_ < 0) return;
    if (!std::isfinite(volume)) {
        engine::Debug::LogWarning("audio: a volume that is not finite was refused for \"" + path() + "\"");
        return;
    }
    core->busState(bus_).volume = std::max(0.0f, volume);
}

float Bus::GetVolume() const {
    auto core = CoreOf(core_, bankSerial_);
    return core && bus_ >= 0 ? core->busState(bus_).volume : 0.0f;
}

void Bus::StopAllEvents(StopMode mode) {
    auto core = CoreOf(core_, bankSerial_);
    if (core && bus_ >= 0) core->StopBus(bus_, mode);
}

// AudioSystem

AudioSystem::AudioSystem(std::unique_ptr<AudioBackend> backend)
    : core_(std::make_shared<AudioCore>(std::move(backend))) {}

AudioSystem::~AudioSystem() = default;

AudioSystem* AudioSystem::Find() {
    engine::Engine* engine = engine::Engine::Current();
    return engine ? engine->GetSubsystem<AudioSystem>() : nullptr;
}

bool AudioSystem::LoadBank(std::string_view jsonText) { return core_->LoadBank(jsonText); }

bool AudioSystem::LoadBankAsset(const engine::AssetDatabase& assets, std::string_view relativePath) {
    std::optional<std::string> text = assets.ReadText(relativePath);
    if (!text) {
        engine::Debug::LogError("audio: sound bank \"" + std::string(relativePath) +
                                "\" could not be read; the game stays silent");
        return false;
    }
    return core_->LoadBank(*text);
}

bool AudioSystem::HasBank() const { return core_->HasBank(); }
const SoundBank& AudioSystem::bank() const { return core_->bank(); }

EventDescription AudioSystem::GetEvent(std::string_view path) {
    const int event = core_->FindEvent(path);
    if (event < 0) return {};
    return EventDescription(core_, event, core_->bankSerial());
}

EventInstance AudioSystem::CreateInstance(std::string_view path) { return GetEvent(path).CreateInstance(); }

bool AudioSystem::PlayOneShot(std::string_view path, glm::vec3 position) {
    const int event = core_->FindEvent(path);
    if (event < 0) return false;
    if (core_->bank().events[size_t(event)].loop) {
        core_->WarnOnce(std::string(path) + "#oneshot",
                        "audio: \"" + std::string(path) + "\" loops, so it is not played as a one-shot");
        return false;
    }
    EventInstance instance = core_->Create(event);
    if (!instance.IsValid()) return false;
    // The order matters: the position has to be in place when Start mixes the first gain and pan,
    // and Release on an instance not yet started would free it at once, so nothing would play.
    // From here on Update frees the slot when the event's duration has passed.
    instance.Set3DPosition(position);
    instance.Start();
    instance.Release();
    return true;
}

Bus AudioSystem::GetBus(std::string_view path) {
    const int bus = core_->FindBus(path);
    if (bus < 0) return {};
    return Bus(core_, bus, core_->bankSerial());
}

void AudioSystem::SetListener(glm::vec3 position, glm::vec3 forward, glm::vec3 up) {
    core_->SetListener(position, forward, up);
}

void AudioSystem::AttachListener(engine::Transform& transform) { core_->AttachListener(transform); }

void AudioSystem::Update(float seconds) { core_->Update(seconds); }

// A caller that also runs Update itself in the same frame moves the sounds on twice.
void AudioSystem::EndFrame() { core_->Update(engine::Time::unscaledDeltaTime()); }

// Includes stopped instances not yet released; these count towards kMaxInstances as well.
int AudioSystem::InstanceCount() const { return core_->InstanceCount(); }
// Counts paused and fading instances too.
int AudioSystem::PlayingCount() const { return core_->PlayingCount(); }
AudioBackend& AudioSystem::backend() { return core_->backend(); }

}  // namespace audio
