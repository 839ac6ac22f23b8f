/*
 * Finds the followed object when none is held, eases the camera toward its position plus the
 * offset, then aims it from the newly eased place.
 */
#include "app/side_camera.h"

#include <cmath>

#include "platform/engine/engine.h"
#include "platform/engine/math.h"
#include "platform/engine/time.h"

namespace app {

void SideCamera::LateUpdate() {
    engine::GameObject* target = target_.Get();
    if (!target) {
        engine::Engine::Current()->ForEachScene([&](engine::Scene& scene) {
            scene.ForEachObject([&](engine::GameObject& o) {
                if (!target && o.activeInHierarchy() && o.CompareTag("Player")) target = &o;
            });
        });
        // Stored even when nothing matched, so the search runs again next frame.
        target_ = target;
    }
    if (!target) return;
    const glm::vec3 focus = target->transform().position();
    const glm::vec3 wanted = focus + offset;
    engine::Transform& self = transform();
    // Frame-rate independent easing toward the wanted place.
    const float k = 1.0f - std::exp(-smoothing * engine::Time::deltaTime());
    const glm::vec3 at = self.position() + (wanted - self.position()) * k;
    // The aim point shares the offset's z, so once settled the view has no slant along the track.
    self.SetPositionAndRotation(at, engine::Quat::LookRotation(focus + glm::vec3(0, 0, offset.z) - at));
}

}  // namespace app
