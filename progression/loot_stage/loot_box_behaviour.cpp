/*
 * Dresses, shows and hides the loot box model in answer to the loot box system's open and done
 * events, which it hears only while enabled. An opening sets the sign, colours and texture from
 * the box's definition, turns shadows on, triggers the drop and starts the fade in; the stage asks
 * for the fade out, and the done event turns shadows off and triggers the hide. Both fades work on
 * one cached material through a single coroutine handle, so a new fade replaces the running one.
 */
#include "progression/loot_stage/loot_box_behaviour.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "platform/anim/animator.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/engine/transform.h"
#include "platform/render/material.h"
#include "platform/render/renderer.h"
#include "platform/render/sprite_renderer.h"
#include "progression/loot_box_system.h"

namespace {

constexpr const char* kCutoff = "_Cutoff";
constexpr const char* kOpacity = "_Opacity";
constexpr const char* kNoShadows = "_DISABLE_SHADOWCAST";
// Indexed by the definition's rarity value, so the order must follow the enum, and the sign
// objects must carry exactly these names: index 2 shows the child called "Rare".
constexpr std::array<std::string_view, 5> kRarityNames = {"Common", "Uncommon", "Rare", "Elite", "Legendary"};

// Eases from `from` to `to` as t goes from 0 to 1, flat at both ends.
float SmoothStep(float from, float to, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    // At a quarter of the time the eased value is 0.0625 * 2.5, about 0.16; at half it is 0.5.
    t = t * t * (3.0f - 2.0f * t);
    return from + (to - from) * t;
}

}  // namespace

void LootBoxBehaviour::Start() { TakeMaterial(); }

void LootBoxBehaviour::TakeMaterial() {
    if (lootboxMaterial_) return;
    if (render::MeshRenderer* box = lootBoxMeshRenderer.Get()) lootboxMaterial_ = box->sharedMaterial();
}

void LootBoxBehaviour::OnEnable() {
    if (LootBoxSystem* system = LootBoxSystem::Instance()) {
        system->OnLootBoxOpen.Add(this, &LootBoxBehaviour::OnLootBoxOpen);
        system->OnLootBoxOpenDone.Add(this, &LootBoxBehaviour::OnLootBoxOpenDone);
    }
}

void LootBoxBehaviour::OnDisable() {
    if (LootBoxSystem* system = LootBoxSystem::Instance()) {
        system->OnLootBoxOpen.Remove(this, &LootBoxBehaviour::OnLootBoxOpen);
        system->OnLootBoxOpenDone.Remove(this, &LootBoxBehaviour::OnLootBoxOpenDone);
    }
}

void LootBoxBehaviour::OnLootBoxOpen(const LootBoxDescription& record, const LootBoxReward&) {
    // An opening may arrive before the material was taken; without it the texture and the fade
    // would be skipped.
    TakeMaterial();
    const LootBoxSystem* system = LootBoxSystem::Instance();
    const LootBoxScriptableObj* definition = system ? system->GetLootBoxScriptableObj(record) : nullptr;
    if (!definition) {
        engine::Debug::LogWarning("loot box stage: no definition for the opened box; the box keeps its last look");
    } else if (engine::GameObject* root = spritesRoot.Get()) {
        std::vector<render::SpriteRenderer*> tinted;
        root->GetComponents(tinted);
        for (render::SpriteRenderer* sprite : tinted) sprite->color = definition->Colors.dark;
        const size_t r = size_t(definition->RarityType);
        const std::string_view rarity = r < kRarityNames.size() ? kRarityNames[r] : std::string_view();
        for (int i = 0; i < root->transform().childCount(); ++i) {
            engine::GameObject& sign = root->transform().GetChild(i)->gameObject();
            sign.SetActive(sign.Name() == rarity);
        }
    }
    if (lootboxMaterial_) {
        lootboxMaterial_->DisableKeyword(kNoShadows);
        if (definition && textures) {
            if (std::shared_ptr<render::Texture2D> texture = textures(definition->TextureForMesh)) {
                lootboxMaterial_->SetTexture("_AlbedoTexture", texture);
                lootboxMaterial_->SetMainTexture(texture);  // what our lit shader samples
            }
        }
    }
    if (anim::Animator* a = animator.Get()) a->SetTrigger("drop");
    if (render::MeshRenderer* box = lootBoxMeshRenderer.Get()) box->shadowCastingMode = render::ShadowCastingMode::On;
    StartFade(1.0f, kFadeInSeconds);
}

void LootBoxBehaviour::OnLootBoxMiddleHiding() { StartFade(0.0f, kFadeOutSeconds); }

void LootBoxBehaviour::OnLootBoxOpenDone(const LootBoxDescription&) {
    // Undoes the shadow set-up of OnLootBoxOpen, in the material's keyword and in the renderer's
    // mode alike.
    if (lootboxMaterial_) lootboxMaterial_->EnableKeyword(kNoShadows);
    if (render::MeshRenderer* box = lootBoxMeshRenderer.Get()) box->shadowCastingMode = render::ShadowCastingMode::Off;
    if (anim::Animator* a = animator.Get()) a->SetTrigger("hide");
}

void LootBoxBehaviour::StartFade(float target, float seconds) {
    if (materialOpacityAnimation_) StopCoroutine(materialOpacityAnimation_);
    materialOpacityAnimation_ = {};
    // Fade reads the material without a check, so it must exist here. The old fade is already
    // stopped at this point, and an inactive object keeps the values that fade reached.
    if (!lootboxMaterial_ || !gameObject().activeInHierarchy()) return;
    materialOpacityAnimation_ = StartCoroutine(Fade(target, seconds));
}

engine::Routine LootBoxBehaviour::Fade(float target, float seconds) {
    // Held by the coroutine itself, so the material lives through the waits between frames.
    const std::shared_ptr<render::Material> box = lootboxMaterial_;
    // Starting from the present cut-off lets a fade that interrupts another go on without a jump.
    const float start = box->GetFloat(kCutoff);
    float elapsed = 0.0f;
    while (true) {
        elapsed += engine::Time::deltaTime();  // scaled, as the stage's animations
        const float t = seconds > 0.0f ? elapsed / seconds : 1.0f;
        if (t >= 1.0f) break;
        // The cut-off runs opposite to the target: a target of 1 ends at cut-off 0. From 1,
        // halfway through a fade in, it stands at 0.5.
        box->SetFloat(kCutoff, SmoothStep(start, 1.0f - target, t));
        if (signsMaterial) signsMaterial->SetFloat(kOpacity, SmoothStep(start, target, t));
        co_await engine::NextFrame{};
    }
    // The loop leaves before writing its last step, so the exact end value is set here, also when
    // the duration is zero.
    box->SetFloat(kCutoff, 1.0f - target);
    // The signs end where the box does.
    if (signsMaterial) signsMaterial->SetFloat(kOpacity, target);
    materialOpacityAnimation_ = {};
}
