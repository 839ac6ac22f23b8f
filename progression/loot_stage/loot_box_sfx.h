#pragma once
// The opening stage's sounds: the box's thump on landing, a sound per card shown and per card
// turned, and the box music while a box is open, with the garage music layer and the garage
// car's engine bus lowered for as long. Both come back to the volumes they had when they were
// lowered, once per opening, also when the stage goes away in the middle of one.

#include <string>

#include "platform/audio/audio_system.h"
#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"

class Music;

class LootBoxSfx : public engine::Component {
public:
    static constexpr const char* kGarageCarBus = "bus:/SFX/CarInGarage";
    static constexpr const char* kStageBus = "bus:/SFX/LootBox";
    static constexpr float kBusReturnDelay = 1.0f;  // seconds before the engine bus comes back
    static constexpr float kBusReturnRate = 1.0f;   // volume per second

    std::string ThumbRef;
    std::string LootCardShowRef;
    std::string LootCardTurnRef;
    std::string LootBoxMusicRef;
    float FadePercent = 0.3f;  // the duck factor, above 0 and at most 1

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // Bound to the stage's events.
    void OnLootBoxOpen();
    void OnLootBoxOpenDone();
    void OnLootBoxLanded();
    void OnLootCardShow();
    void OnLootCardTurn();

    // The id of a parameter of the box music.
    audio::ParameterId GetParamID(const std::string& name) const;
    bool ducked() const { return ducked_; }
    const audio::EventInstance& boxMusic() const { return boxMusic_; }

private:
    float Factor() const;
    void PlayOneShot(const std::string& path) const;
    engine::Routine RaiseBus(float target);

    engine::Ref<Music> music_;
    audio::Bus garageCarBus_;
    audio::EventDescription boxMusicDescription_;
    audio::EventInstance boxMusic_;
    // The volumes kept when the garage sounds were lowered.
    bool ducked_ = false;
    float keptMusic_ = 0.0f;
    float keptBus_ = 1.0f;
    engine::Coroutine raising_;
};
