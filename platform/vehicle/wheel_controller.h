#pragma once
// One raycast wheel of a car. The wheel's object marks the top of its suspension travel; each
// physics step the controller casts a ray straight down the car's up axis, at most the spring
// travel plus the radius, and from the hit works out the spring and damper load and the tyre
// forces. The wheel's visual transform (the tyre mesh) is placed on the suspension and spun
// every frame.
//
// Units: metres, newtons, seconds. The spring is linear: `maxForce` at full compression, so its
// rate is maxForce / maxLength. Dampers are N per m/s of suspension speed, `bumpForce` while
// compressing and `reboundForce` while extending.

#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/physics/physics.h"

namespace physics {
class Collider;
class Rigidbody;
}  // namespace physics

namespace engine {
class Transform;
}

namespace vehicle_pkg {

// How a tyre grips one kind of ground. Grips multiply the wheel's own friction coefficients.
struct FrictionPreset {
    std::string name;
    float forwardGrip = 1.0f;          // peak longitudinal friction coefficient
    float sideGrip = 1.0f;             // peak lateral friction coefficient
    float rollingResistance = 0.015f;  // rolling loss per newton of load

    // "Generic" (dry hard ground), then gravel, grass, sand, mud, snow and ice.
    static const std::vector<FrictionPreset>& All();
    static const FrictionPreset& Generic();
    // Null when no preset has that name.
    static const FrictionPreset* Find(std::string_view name);
};

struct WheelSpring {
    float maxForce = 16000.0f;  // N at full compression
    float maxLength = 0.3f;     // m of travel
    float length = 0.3f;        // present length (maxLength when unloaded)
    float compression = 0.0f;   // m, maxLength - length
    float force = 0.0f;         // N, last step
    float rate() const { return maxLength > 0.0f ? maxForce / maxLength : 0.0f; }
};

struct WheelDamper {
    float bumpForce = 600.0f;     // N per m/s while compressing
    float reboundForce = 500.0f;  // N per m/s while extending
    float force = 0.0f;           // N, last step (negative while extending)
};

struct WheelFriction {
    float forceCoefficient = 1.0f;  // multiplies the ground preset's grip
    float slip = 0.0f;              // m/s of tyre slip, last step
    float force = 0.0f;             // N, magnitude of the tyre force, last step
};

struct WheelHit {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
    glm::vec3 forwardDir{0.0f, 0.0f, 1.0f};
    glm::vec3 sidewaysDir{1.0f, 0.0f, 0.0f};
    float distance = 0.0f;
    engine::Ref<physics::Collider> collider;
};

class VehicleController;

class WheelController final : public engine::Component {
public:
    float radius = 0.35f;
    float mass = 20.0f;  // of the wheel, for its spin
    WheelSpring spring;
    WheelDamper damper;
    WheelFriction forwardFriction;
    WheelFriction sideFriction{1.0f, 0.0f, 0.0f};
    // The tyre mesh moved along the suspension and spun; optional.
    engine::Ref<engine::Transform> visual;
    // Layers the suspension ray counts as ground.
    physics::LayerMask groundLayers = physics::kDefaultRaycastLayers;

    bool isGrounded() const { return grounded_; }
    const WheelHit& wheelHit() const { return hit_; }
    physics::Collider* hitCollider() const;

    const FrictionPreset& activeFrictionPreset() const { return *preset_; }
    void SetActiveFrictionPreset(const FrictionPreset& preset) { preset_ = &preset; }
    // By name; an unknown name keeps the present preset and logs a warning.
    bool SetActiveFrictionPreset(std::string_view name);

    float angularVelocity() const { return omega_; }  // rad/s, positive rolling forward
    float rpm() const;
    float load() const { return load_; }  // N pressing the tyre on the ground

    void Update() override;

private:
    friend class VehicleController;

    // Suspension ray and load, before the power train.
    void Sense(physics::Rigidbody& body, float dt);
    // Spin and slip once the tyre forces of the step are known.
    void FinishStep(physics::Rigidbody& body, float dt, float driveTorque, float brakeTorque, float fx, float fy,
                    bool sliding);

    const FrictionPreset* preset_ = &FrictionPreset::Generic();
    bool grounded_ = false;
    WheelHit hit_;
    float load_ = 0.0f;
    float omega_ = 0.0f;
    float spinAngle_ = 0.0f;  // degrees, for the visual
    float lastCompression_ = 0.0f;
};

}  // namespace vehicle_pkg
