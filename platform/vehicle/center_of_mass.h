#pragma once
// Puts the car's centre of mass at `centerOfMassOffset`, in the car's local space, and keeps it
// there when the offset changes (upgrades and ballast move it at run time).

#include <glm/vec3.hpp>

#include "platform/engine/component.h"

namespace vehicle_pkg {

class CenterOfMass final : public engine::Component {
public:
    glm::vec3 centerOfMassOffset{0.0f, 0.0f, -0.2f};

    void Start() override;
    void FixedUpdate() override;

private:
    void Apply();
    bool applied_ = false;
    glm::vec3 appliedOffset_{0.0f};
};

}  // namespace vehicle_pkg
