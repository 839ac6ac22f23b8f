/*
 * Places the camera, then aims it, as the aim depends on position.
 */
#include "garage/garage_camera_views.h"

#include "platform/engine/transform.h"

namespace Garage {

void GarageCameraViews::Place(glm::vec3 position) {
    transform().SetPosition(position);
    transform().LookAt(carTarget);
}

}  // namespace Garage
