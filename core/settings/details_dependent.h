#pragma once
// Shows a detail object (grass, small scenery) only while the details setting is on. It reads
// the setting once, when it starts, as detail objects do; the settings dialog switches the
// object itself when the player changes the setting. Without a settings manager the object
// stays as it is.

#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/object.h"

class DetailsDependent : public engine::Component {
public:
    engine::Ref<engine::GameObject> target;

    void Start() override;
};
