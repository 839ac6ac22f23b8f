#pragma once
// The plain shapes the generated car and equipment models are made of.

#include <memory>
#include <string>

#include "platform/engine/color.h"

namespace render {
class Material;
class Mesh;
}  // namespace render

namespace content {

struct Size3;

// A box centred on the origin; four vertices per face so each face keeps its own normal.
std::shared_ptr<render::Mesh> BoxMesh(std::string name, Size3 size);
// A cylinder along x, `radius` round and `width` wide, with flat ends.
std::shared_ptr<render::Mesh> CylinderMesh(std::string name, float radius, float width);
std::shared_ptr<render::Material> ColourMaterial(std::string name, engine::Color colour);

}  // namespace content
