/*
 * Looks up the materials the style lists for this object's scene and puts the first on the
 * renderer beside it, once, at start.
 */
#include "vehicle/material_selector.h"

#include "core/scenes/scene_names.h"
#include "core/style/style.h"
#include "platform/engine/game_object.h"
#include "platform/engine/scene.h"
#include "platform/render/material.h"
#include "platform/render/renderer.h"

void MaterialSelector::Start() {
    const Style* style = Style::Instance();
    render::Renderer* renderer = gameObject().GetComponent<render::Renderer>();
    const std::optional<SceneNamesEnum> scene = ParseSceneName(gameObject().scene().name());
    // With any of the three missing, the renderer is left as it was.
    if (!style || !renderer || !scene) return;
    const auto materials = style->CarsMaterials(*scene);
    if (!materials.empty()) renderer->SetSharedMaterial(materials.front());
}
