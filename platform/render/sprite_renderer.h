#pragma once
// A sprite of the interface's sprite atlas standing in the world (the box's rarity signs, a
// card's arrow): one quad in its object's x–y plane, centred on the object, read from the −z
// side, drawn see-through with depth test and without depth write. A name the atlas does not
// hold is logged once per renderer and name, and draws nothing.
//
// Without a material the sprite draws in the transparent queue; a material gives it its queue
// and its stencil ("_Stencil", "_STENCIL_WRITE").

#include <string>

#include <glm/vec2.hpp>

#include "platform/engine/color.h"
#include "platform/render/renderer.h"

namespace render {

class SpriteRenderer : public Renderer {
public:
    std::string sprite;  // a sprite name of the sprite atlas (assets/sprites.json); unknown: logged once, draws nothing
    engine::Color color{1, 1, 1, 1};
    glm::vec2 size{1, 1};  // world width and height, centred on the object
    bool flipX = false;

    Bounds bounds() const override;

private:
    friend class RenderSystem;
    std::string warnedSprite_;  // the unknown name last logged
};

}  // namespace render
