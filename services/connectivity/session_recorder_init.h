#pragma once
// Records the session with the recording client while the game has focus: started when the
// component starts and whenever focus comes back, stopped when focus is lost. The client is off
// unless a developer setting turns it on; its key is a setting and is never logged.

#include <memory>
#include <string>

#include "platform/engine/component.h"
#include "platform/services/session_recorder.h"

class SessionRecorderInit : public engine::Component {
public:
    static constexpr int kFramesPerSecond = 5;

    std::string APIkey;  // 40 hexadecimal digits, from the build settings
    std::shared_ptr<services::SessionRecorder> recorder;

    void Start() override { StartRecording(); }
    void OnApplicationFocus(bool hasFocus) override;

private:
    void StartRecording();
};
