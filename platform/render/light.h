#pragma once
// A light in the scene. The track's sun is a directional light shining along its transform's
// forward; the render settings point at it so the style can turn and colour it.

#include <cstdint>

#include <glm/glm.hpp>

#include "platform/engine/color.h"
#include "platform/engine/component.h"

namespace render {

struct RenderRegistry;

enum class LightType { Directional, Point, Spot };
enum class LightShadows { None, Hard, Soft };

class Light : public engine::Component {
public:
    LightType type = LightType::Directional;
    engine::Color color = engine::Color::White();
    float intensity = 1.0f;
    float range = 10.0f;      // point and spot lights, metres
    float spotAngle = 30.0f;  // spot lights, full cone in degrees
    LightShadows shadows = LightShadows::None;
    float shadowStrength = 1.0f;
    uint32_t cullingMask = 0xFFFFFFFFu;  // layers it lights

    // The direction the light travels (its transform's forward).
    glm::vec3 direction() const;
    // Colour times intensity, what a shader adds up.
    engine::Color finalColor() const { return color * intensity; }

    void OnEnable() override;
    void OnDisable() override;

private:
    RenderRegistry* registry_ = nullptr;
};

}  // namespace render
