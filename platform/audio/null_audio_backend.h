#pragma once
// A backend that makes no sound and writes down what it was asked: the bank, each voice started
// and stopped, and the latest state of every live voice. Tests read the record; headless runs use
// it too, so the record is bounded (the oldest calls drop out first).

#include <cstddef>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/audio/audio_backend.h"

namespace audio {

class NullAudioBackend : public AudioBackend {
public:
    enum class CallKind { BankLoaded, VoiceStarted, VoiceStopped };
    struct Call {
        CallKind kind;
        VoiceId voice = 0;
        std::string path;  // the event's path for starts and stops, empty for the bank
    };
    struct Voice {
        std::string path;
        VoiceState state;  // `parameters` points into `parameters` below
        std::vector<float> parameters;
        int updates = 0;
    };

    explicit NullAudioBackend(size_t maxCalls = 4096) : maxCalls_(maxCalls) {}

    void BankLoaded(const SoundBank& bank) override;
    void VoiceStarted(VoiceId voice, const EventDefinition& event) override;
    void VoiceUpdated(VoiceId voice, const VoiceState& state) override;
    void VoiceStopped(VoiceId voice) override;

    const std::deque<Call>& calls() const { return calls_; }
    size_t droppedCalls() const { return dropped_; }
    // Starts (or stops) of voices of `path` still in the record.
    int CountCalls(CallKind kind, std::string_view path = {}) const;
    // The live voice, or null once it was stopped.
    const Voice* FindVoice(VoiceId voice) const;
    // Live voices of `path`, in no particular order.
    std::vector<VoiceId> LiveVoices(std::string_view path = {}) const;
    void ClearCalls() { calls_.clear(); }

private:
    void Record(Call call);

    size_t maxCalls_;
    size_t dropped_ = 0;
    std::deque<Call> calls_;
    std::unordered_map<VoiceId, Voice> voices_;
};

}  // namespace audio
