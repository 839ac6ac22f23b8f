#pragma once
// The box that drops onto the opening stage: dressed in its definition's texture, colour and
// rarity sign when an opening starts, faded in, faded out by the stage half-way through its
// opening, and sent away when the opening is done. The fade moves the box material's alpha
// cut-off and the signs' opacity together.

#include <functional>
#include <memory>
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"
#include "progression/loot_box_records.h"

namespace anim {
class Animator;
}
namespace engine {
class GameObject;
}
namespace render {
class Material;
class MeshRenderer;
class Texture2D;
}  // namespace render
struct LootBoxDescription;

class LootBoxBehaviour : public engine::Component {
public:
    static constexpr float kFadeInSeconds = 0.1f;
    static constexpr float kFadeOutSeconds = 0.3f;

    engine::Ref<anim::Animator> animator;  // triggers "drop" and "hide"
    engine::Ref<render::MeshRenderer> lootBoxMeshRenderer;
    std::shared_ptr<render::Material> signsMaterial;  // its "_Opacity" fades
    // Its sprite renderers take the box's dark colour; its children, one per rarity named after
    // it ("Rare"), show only the box's own.
    engine::Ref<engine::GameObject> spritesRoot;
    // The box's texture by its definition's name; null leaves the texture as it is.
    std::function<std::shared_ptr<render::Texture2D>(const std::string&)> textures;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

    void OnLootBoxOpen(const LootBoxDescription& record, const LootBoxReward& reward);
    // Called by the stage half-way through the opening.
    void OnLootBoxMiddleHiding();
    void OnLootBoxOpenDone(const LootBoxDescription& record);

    const std::shared_ptr<render::Material>& lootboxMaterial() const { return lootboxMaterial_; }
    bool fading() const { return bool(materialOpacityAnimation_); }

private:
    void TakeMaterial();
    void StartFade(float target, float seconds);
    engine::Routine Fade(float target, float seconds);

    std::shared_ptr<render::Material> lootboxMaterial_;
    engine::Coroutine materialOpacityAnimation_;
};
