/*
 * Passes the car switcher's spawn and switch events on to the task manager for as long as the
 * component is enabled, dropping them when no task manager exists.
 */
#include "garage/tasks_garage_link.h"

#include "garage/car_switcher.h"
#include "progression/task_manager.h"

void TasksGarageLink::OnEnable() {
    // The second condition prevents a double subscription, which would deliver each event twice.
    if (Garage::CarSwitcher* switcher = Garage::GarageLinks::Switcher(); switcher && !subscribed_) {
        subscribed_ = switcher;
        switcher->CarSpawnEvent.Add(this, &TasksGarageLink::OnCarSpawn);
        switcher->CarSwitchEvent.Add(this, &TasksGarageLink::OnCarSwitch);
    }
}

void TasksGarageLink::OnDisable() {
    Garage::CarSwitcher* switcher = subscribed_.Get();
    // Cleared even if the switcher is already gone, so the next OnEnable can subscribe to a new
    // one.
    subscribed_ = nullptr;
    if (!switcher) return;
    switcher->CarSpawnEvent.Remove(this, &TasksGarageLink::OnCarSpawn);
    switcher->CarSwitchEvent.Remove(this, &TasksGarageLink::OnCarSwitch);
}

void TasksGarageLink::OnCarSpawn(bool firstSpawnedCar, const CarProperties& props) {
    if (TaskManager* tasks = TaskManager::Instance()) tasks->OnCarSpawn(firstSpawnedCar, props);
}

void TasksGarageLink::OnCarSwitch() {
    if (TaskManager* tasks = TaskManager::Instance()) tasks->OnCarSwitch();
}
