/*
 * Places itself at the car's position plus a fixed world offset after the frame's updates, so the
 * car's rotation never swings the view.
 */
#include "vehicle/run_camera_follow.h"

#include "platform/engine/game_object.h"
#include "vehicle/car_spawner.h"

void RunCameraFollow::LateUpdate() {
    LevelScene::CarSpawner* s = spawner.Get();
    if (!s || !s->currentCar) return;
    const glm::vec3 car = s->currentCar->transform().position();
    transform().SetPosition(car + offset);
    transform().LookAt(car);
}
