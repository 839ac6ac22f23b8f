#pragma once
// Ground markings and the wheels that read them. A collider's object carries a GroundType naming
// one of the vehicle package's friction presets; each wheel's detector switches its wheel to that
// preset while the wheel stands on it. The preset stays after the wheel leaves the marked ground,
// until it touches another marked collider.

#include <cstdint>
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/object.h"

namespace physics {
class Collider;
}
namespace vehicle_pkg {
class WheelController;
}

class GroundType : public engine::Component {
public:
    // A preset name of vehicle_pkg::FrictionPreset::All().
    std::string groundType = "Generic";
};

class GroundTypeDetector : public engine::Component {
public:
    // The wheel this detector serves; found on the same object at start when left empty.
    engine::Ref<vehicle_pkg::WheelController> wheelController;

    void Start() override;
    void FixedUpdate() override;

private:
    // The marking of the collider under the wheel, looked up again when the wheel meets another
    // collider or after components were added, not every step.
    const GroundType* MarkingOf(physics::Collider& collider);

    engine::Ref<physics::Collider> lastCollider_;
    engine::Ref<GroundType> lastMarking_;
    bool hadMarking_ = false;
    uint64_t lastVersion_ = 0;
};
