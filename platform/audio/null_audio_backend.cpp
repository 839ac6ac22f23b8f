/*
 * Calls and live voices are kept apart: bank loads, starts and stops go into a bounded queue,
 * while a table holds each live voice's latest state. An update changes the table alone, so
 * frequent updates cannot push older starts and stops out of the queue.
 */
#include "platform/audio/null_audio_backend.h"

namespace audio {

void NullAudioBackend::Record(Call call) {
    // With a limit of 0 the code below would pop from an empty deque, so the call is only counted.
    if (maxCalls_ == 0) {
        ++dropped_;
        return;
    }
    if (calls_.size() >= maxCalls_) {
        calls_.pop_front();
        ++dropped_;
    }
    calls_.push_back(std::move(call));
}

void NullAudioBackend::BankLoaded(const SoundBank& /*bank*/) {
    voices_.clear();
    Record({CallKind::BankLoaded, 0, {}});
}

void NullAudioBackend::VoiceStarted(VoiceId voice, const EventDefinition& event) {
    Voice& v = voices_[voice];
    v.path = event.path;
    v.parameters.assign(event.parameters.size(), 0.0f);
    Record({CallKind::VoiceStarted, voice, event.path});
}

void NullAudioBackend::VoiceUpdated(VoiceId voice, const VoiceState& state) {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return;  // never started: the record shows no such voice
    Voice& v = it->second;
    v.parameters.assign(state.parameters.begin(), state.parameters.end());
    v.state = state;
    // The copied state still refers to the caller's parameters, so it is pointed at the voice's
    // own copy.
    v.state.parameters = v.parameters;
    ++v.updates;
}

void NullAudioBackend::VoiceStopped(VoiceId voice) {
    auto it = voices_.find(voice);
    // The path is taken before the erase destroys it; an unknown voice is recorded with an empty
    // path.
    std::string path = it != voices_.end() ? it->second.path : std::string();
    if (it != voices_.end()) voices_.erase(it);
    Record({CallKind::VoiceStopped, voice, std::move(path)});
}

int NullAudioBackend::CountCalls(CallKind kind, std::string_view path) const {
    int n = 0;
    for (const Call& c : calls_) {
        if (c.kind == kind && (path.empty() || c.path == path)) ++n;
    }
    return n;
}

const NullAudioBackend::Voice* NullAudioBackend::FindVoice(VoiceId voice) const {
    auto it = voices_.find(voice);
    return it != voices_.end() ? &it->second : nullptr;
}

std::vector<VoiceId> NullAudioBackend::LiveVoices(std::string_view path) const {
    std::vector<VoiceId> ids;
    for (const auto& [id, v] : voices_) {
        if (path.empty() || v.path == path) ids.push_back(id);
    }
    return ids;
}

}  // namespace audio
