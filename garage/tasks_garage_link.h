#pragma once
// Carries the garage's car changes to the task manager: a car shown unlocked starts its tasks,
// a switch of cars saves and silences the previous car's.

#include "platform/engine/component.h"
#include "platform/engine/object.h"

struct CarProperties;
namespace Garage {
class CarSwitcher;
}

class TasksGarageLink : public engine::Component {
public:
    void OnEnable() override;
    void OnDisable() override;

private:
    void OnCarSpawn(bool firstSpawnedCar, const CarProperties& props);
    void OnCarSwitch();

    engine::Ref<Garage::CarSwitcher> subscribed_;
};
