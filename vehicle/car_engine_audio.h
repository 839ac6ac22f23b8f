#pragma once
// The engine's sound: one looping positional instance that follows the car. Each frame its
// "RPM" parameter is the engine speed as a percentage of the rev limit and "Load" is the pedal
// (−1..1). The engine falls silent ("EngineVolume" 0) while the time warp has the game in slow
// motion and comes back when normal time returns.

#include <string>

#include "platform/audio/audio_system.h"
#include "platform/engine/component.h"
#include "platform/engine/object.h"

class TimeWarp;

class CarEngineAudio : public engine::Component {
public:
    std::string Event;  // the sound bank's event path, e.g. "event:/Car/Engine"

    void Start() override;
    void Update() override;
    void OnDestroy() override;

    const audio::EventInstance& instance() const { return instance_; }

private:
    void OnSlowDown();
    void OnNormalTime();

    audio::EventInstance instance_;
    audio::ParameterId rpmId_;
    audio::ParameterId loadId_;
    audio::ParameterId volumeId_;
    engine::Ref<TimeWarp> timeWarp_;
};
