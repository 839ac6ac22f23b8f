#pragma once
// A plain side-on camera for the run until the run's own cameras exist: it stands off the track
// on +x, looks back across it, and follows the object tagged "Player" along the track.

#include <glm/vec3.hpp>

#include "platform/engine/component.h"
#include "platform/engine/object.h"

namespace app {

class SideCamera final : public engine::Component {
public:
    glm::vec3 offset{14.0f, 2.5f, 4.0f};  // metres from the followed object
    float smoothing = 6.0f;               // 1/s; higher follows more tightly

    void LateUpdate() override;

private:
    engine::Ref<engine::GameObject> target_;
};

}  // namespace app
