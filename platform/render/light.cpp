/*
 * Ties a light to the render registry that is current when it is enabled, and remembers it so
 * disabling leaves that same registry.
 */
#include "platform/render/light.h"

#include "platform/engine/transform.h"
#include "platform/render/render_registry.h"

namespace render {

glm::vec3 Light::direction() const { return transform().forward(); }

void Light::OnEnable() {
    registry_ = RenderRegistry::Current();
    if (registry_) RenderRegistry::Enlist(registry_->lights, this);
}

void Light::OnDisable() {
    if (registry_) RenderRegistry::Delist(registry_->lights, this);
    registry_ = nullptr;
}

}  // namespace render
