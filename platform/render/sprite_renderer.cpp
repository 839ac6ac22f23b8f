/*
 * Gives a sprite's world bounds by carrying a flat local box through its object's matrix.
 */
#include "platform/render/sprite_renderer.h"

#include "platform/engine/transform.h"

namespace render {

Bounds SpriteRenderer::bounds() const {
    const Bounds local(glm::vec3(0.0f), glm::vec3(size, 0.0f));
    return local.Transformed(transform().localToWorldMatrix());
}

}  // namespace render
