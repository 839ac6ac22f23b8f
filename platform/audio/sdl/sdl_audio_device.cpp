/*
 * Connects the mixer to an SDL playback device. Opening starts SDL's audio subsystem, opens the
 * device, builds the mixer for the rate obtained and starts playback; from then on SDL calls Fill
 * for each block. The backend calls forward to the same mixer under the device lock, and they need
 * a successful Open first, because the mixer does not exist before it.
 */
#include "platform/audio/sdl/sdl_audio_device.h"

#include <cstring>
#include <string>

#include <SDL.h>

#include "platform/audio/sdl/mixer.h"
#include "platform/engine/log.h"

namespace audio {
namespace {

class SdlAudioDevice final : public AudioBackend {
public:
    SdlAudioDevice() = default;
    ~SdlAudioDevice() override {
        // Closing the device first ends the callbacks, which use the mixer that is destroyed after
        // this body.
        if (device_ != 0) SDL_CloseAudioDevice(device_);
        if (started_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        // The last SDL part to go shuts SDL down, which also lets go of its D-Bus connection.
        if (SDL_WasInit(0) == 0) SDL_Quit();
    }

    bool Open() {
        const char* driver = SDL_getenv("SDL_AUDIODRIVER");
        if (driver && std::strcmp(driver, "dummy") == 0) {
            engine::Debug::Log("audio: SDL_AUDIODRIVER is dummy, no sound device");
            return false;
        }
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            engine::Debug::LogWarning(std::string("audio: no sound device: ") + SDL_GetError());
            return false;
        }
        // Set before the device is opened, so a failure further down still makes the destructor
        // release the subsystem.
        started_ = true;
        SDL_AudioSpec want{};
        want.freq = 48000;
        want.format = AUDIO_F32SYS;
        want.channels = 2;
        want.samples = 1024;
        want.callback = &SdlAudioDevice::Fill;
        want.userdata = this;
        SDL_AudioSpec have{};
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
        if (device_ == 0) {
            engine::Debug::LogWarning(std::string("audio: cannot open the sound device: ") + SDL_GetError());
            return false;
        }
        // The device may run at a rate other than 48000, so the mixer takes the one obtained. SDL
        // opens devices paused, so the callback cannot run before the mixer exists.
        mixer_ = std::make_unique<Mixer>(have.freq);
        SDL_PauseAudioDevice(device_, 0);
        engine::Debug::Log("audio: playing at " + std::to_string(have.freq) + " Hz");
        return true;
    }

    void BankLoaded(const SoundBank& bank) override {
        SDL_LockAudioDevice(device_);
        mixer_->BankLoaded(bank);
        SDL_UnlockAudioDevice(device_);
    }
    void VoiceStarted(VoiceId voice, const EventDefinition& event) override {
        SDL_LockAudioDevice(device_);
        mixer_->VoiceStarted(voice, event);
        SDL_UnlockAudioDevice(device_);
    }
    void VoiceUpdated(VoiceId voice, const VoiceState& state) override {
        SDL_LockAudioDevice(device_);
        mixer_->VoiceUpdated(voice, state);
        SDL_UnlockAudioDevice(device_);
    }
    void VoiceStopped(VoiceId voice) override {
        SDL_LockAudioDevice(device_);
        mixer_->VoiceStopped(voice);
        SDL_UnlockAudioDevice(device_);
    }

private:
    // Runs on SDL's audio thread with the device locked.
    static void Fill(void* userdata, Uint8* stream, int length) {
        auto* self = static_cast<SdlAudioDevice*>(userdata);
        auto* samples = reinterpret_cast<float*>(stream);
        // SDL gives the length in bytes: 8192 bytes are 2048 floats, or 1024 stereo frames.
        self->mixer_->Render(std::span<float>(samples, size_t(length) / sizeof(float)));
    }

    SDL_AudioDeviceID device_ = 0;
    bool started_ = false;
    std::unique_ptr<Mixer> mixer_;
};

}  // namespace

std::unique_ptr<AudioBackend> OpenSdlAudioDevice() {
    auto device = std::make_unique<SdlAudioDevice>();
    // On failure the device is destroyed here, and its destructor undoes whatever Open had
    // started.
    if (!device->Open()) return nullptr;
    return device;
}

}  // namespace audio
