/*
 * Ties recording to focus; both start paths share StartRecording, whose IsRecording check prevents
 * starting a running recorder again.
 */
#include "services/connectivity/session_recorder_init.h"

void SessionRecorderInit::StartRecording() {
    if (recorder && !recorder->IsRecording()) recorder->Start(APIkey, kFramesPerSecond);
}

void SessionRecorderInit::OnApplicationFocus(bool hasFocus) {
    if (!recorder) return;
    if (hasFocus) {
        StartRecording();
    } else {
        recorder->Stop();
    }
}
