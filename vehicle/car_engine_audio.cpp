/*
 * Starts one instance of the sound event, feeds it engine speed and pedal each frame, and mutes or
 * restores it on the time warp's two events. Start looks up the parameter ids that the other
 * methods reuse, and OnDestroy undoes the subscriptions before it gives the instance back.
 */
#include "vehicle/car_engine_audio.h"

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/vehicle/vehicle_controller.h"
#include "vehicle/time_warp.h"

void CarEngineAudio::Start() {
    if (auto* warp = engine::Engine::Current()->FindObjectOfType<TimeWarp>()) {
        timeWarp_ = warp;
        warp->SlowDownTimeEvent.Add(this, &CarEngineAudio::OnSlowDown);
        warp->NormalTimeEvent.Add(this, &CarEngineAudio::OnNormalTime);
    }
    audio::AudioSystem* sound = audio::AudioSystem::Find();
    // Leaving here keeps the instance unset, and Update then returns at its validity check.
    if (!sound || Event.empty()) return;
    const audio::EventDescription description = sound->GetEvent(Event);
    instance_ = description.CreateInstance();
    instance_.Start();
    instance_.AttachTo(transform());
    rpmId_ = description.GetParameterId("RPM");
    loadId_ = description.GetParameterId("Load");
    volumeId_ = description.GetParameterId("EngineVolume");
    instance_.SetParameter(volumeId_, 1.0f);
}

void CarEngineAudio::Update() {
    if (!instance_.IsValid()) return;
    auto* vc = gameObject().GetComponent<vehicle_pkg::VehicleController>();
    if (!vc) return;
    const float maxRPM = vc->engine.maxRPM;
    // With a limit of 7000, 3500 rpm sends 50; a limit of zero sends 0 rather than dividing by it.
    instance_.SetParameter(rpmId_, maxRPM > 0.0f ? vc->engine.rpm() / maxRPM * 100.0f : 0.0f);
    instance_.SetParameter(loadId_, vc->input ? vc->input->vertical : 0.0f);
}

void CarEngineAudio::OnDestroy() {
    // The reference reads null if the warp was destroyed first, and there is then nothing to
    // unsubscribe from.
    if (auto* warp = timeWarp_.Get()) {
        warp->SlowDownTimeEvent.Remove(this, &CarEngineAudio::OnSlowDown);
        warp->NormalTimeEvent.Remove(this, &CarEngineAudio::OnNormalTime);
    }
    // The car is gone: its engine stops with it rather than playing on at the last position.
    instance_.Stop(audio::StopMode::Immediate);
    instance_.Release();
}

void CarEngineAudio::OnSlowDown() { instance_.SetParameter(volumeId_, 0.0f); }

void CarEngineAudio::OnNormalTime() { instance_.SetParameter(volumeId_, 1.0f); }
