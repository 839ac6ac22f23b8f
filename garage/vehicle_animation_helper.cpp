/*
 * Plays the show car's moves and fades the light of the garage's car materials, prompted by three
 * events and a few direct calls. OnEnable subscribes and keeps each event source with its tokens,
 * so that OnDisable detaches from the same objects. Moving to the street or the garage sets a
 * trigger and starts a fade coroutine, while the other moves only set a trigger. fading_ marks a
 * running fade, which a new one replaces.
 */
#include "garage/vehicle_animation_helper.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "core/scenes/scene_controller.h"
#include "core/style/style.h"
#include "garage/car_switcher.h"
#include "platform/anim/animator.h"
#include "platform/engine/game_object.h"
#include "platform/engine/time.h"
#include "platform/render/material.h"

namespace Garage {
namespace {

constexpr const char* kBleed = "_ColorBleedRGB";
constexpr const char* kEffect = "_LightMapEffect";
constexpr const char* kAttenuation = "_LightMapAttenuation";

// With no style the list is empty, and both the loop in OnEnable and the fade then write nothing.
std::vector<std::shared_ptr<render::Material>> GarageCarMaterials() {
    const Style* style = Style::Instance();
    return style ? style->CarsMaterials(SceneNamesEnum::Garage) : std::vector<std::shared_ptr<render::Material>>{};
}

engine::Color Blend(engine::Color a, engine::Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

}  // namespace

void VehicleAnimationHelper::OnEnable() {
    // A material the garage has not lit yet starts in the street's light.
    for (const auto& material : GarageCarMaterials()) {
        // kEffect is tested on behalf of all three values: a material that has it keeps its
        // present light, so enabling again does not undo an earlier fade.
        if (material->HasProperty(kEffect)) continue;
        material->SetColor(kBleed, bottomColorOutdoor);
        material->SetFloat(kEffect, lightMapEffectOutdoor);
        material->SetFloat(kAttenuation, lightMapAttenuationOutdoor);
    }
    if (auto* switcher = gameObject().GetComponent<CarSwitcher>()) {
        cs_ = switcher;
        beforeSpawnToken_ = switcher->BeforeCarSpawnEvent.AddOwned(this, [this] { Trigger("changeOut"); });
        spawnToken_ = switcher->CarSpawnEvent.AddOwned(this, [this](bool animateToStreet, const CarProperties&) {
            const SceneController* scenes = SceneController::Instance();
            // toStreet needs both the event's flag and Garage as the previous scene. In the other
            // cases, a missing SceneController included, the car plays changeIn and the materials
            // keep their light.
            const bool firstAfterStart = scenes && scenes->PreviousScene() == SceneNamesEnum::Garage;
            if (animateToStreet && firstAfterStart) {
                MoveToStreet();
            } else {
                Trigger("changeIn");
            }
        });
    }
    if (SceneController* scenes = SceneController::Instance()) {
        scenes_ = scenes;
        fadeToken_ = scenes->BeforeSceneFade.AddOwned(this, [this](SceneNamesEnum) { Trigger("gameStart"); });
    }
}

void VehicleAnimationHelper::OnDisable() {
    // The cast holds because OnEnable stores nothing but a CarSwitcher in cs_. A null reference
    // leaves nothing to detach from.
    if (auto* switcher = static_cast<CarSwitcher*>(cs_.Get())) {
        switcher->CarSpawnEvent.Remove(spawnToken_);
        switcher->BeforeCarSpawnEvent.Remove(beforeSpawnToken_);
    }
    if (auto* scenes = static_cast<SceneController*>(scenes_.Get())) scenes->BeforeSceneFade.Remove(fadeToken_);
    cs_ = scenes_ = nullptr;
    fading_ = false;
}

void VehicleAnimationHelper::MoveToStreet() {
    Trigger("toStreet");
    Fade(bottomColorOutdoor, lightMapEffectOutdoor, lightMapAttenuationOutdoor);
}

void VehicleAnimationHelper::MoveToGarage() {
    Trigger("toGarage");
    Fade(bottomColorIndoor, lightMapEffectIndoor, lightMapAttenuationIndoor);
}

void VehicleAnimationHelper::VehicleUpgraded() { Trigger("upgrade"); }

void VehicleAnimationHelper::Trigger(const char* name) {
    const auto animators = gameObject().GetComponentsInChildren<anim::Animator>(true);
    if (!animators.empty()) animators.front()->SetTrigger(name);
}

void VehicleAnimationHelper::Fade(engine::Color bottom, float effect, float attenuation) {
    // Two fades at once would overwrite each other's values on the same materials. The new one
    // starts from whatever light the old one had reached, so turning back halfway does not jump.
    if (fading_) StopCoroutine(materialAnimation_);
    // Set before the start, so that the routine's own clearing comes last even if it ends before
    // StartCoroutine returns.
    fading_ = true;
    materialAnimation_ = StartCoroutine(MaterialAnimation(bottom, effect, attenuation));
}

engine::Routine VehicleAnimationHelper::MaterialAnimation(engine::Color bottom, float effect, float attenuation) {
    const auto materials = GarageCarMaterials();
    if (!materials.empty()) {
        // The first material's light is the starting point for the whole list; a material that
        // differs takes over the blended value on the first step.
        const render::Material& first = *materials.front();
        const engine::Color fromBottom = first.GetColor(kBleed);
        const float fromEffect = first.GetFloat(kEffect), fromAttenuation = first.GetFloat(kAttenuation);
        float elapsed = 0.0f;
        // A fade of no length lands at once.
        while (animDuration > 0.0f && elapsed / animDuration < 1.0f) {
            elapsed += engine::Time::deltaTime();
            // The last frame may overshoot: 0.95 s plus 0.1 s of a 1 s fade gives 1.05, held at 1.
            const float t = std::clamp(elapsed / animDuration, 0.0f, 1.0f);
            for (const auto& material : materials) {
                material->SetColor(kBleed, Blend(fromBottom, bottom, t));
                // From 1.35 to 1.0, a quarter of the way through, this gives 1.35 - 0.35 * 0.25 =
                // 1.2625.
                material->SetFloat(kEffect, fromEffect + (effect - fromEffect) * t);
                material->SetFloat(kAttenuation, fromAttenuation + (attenuation - fromAttenuation) * t);
            }
            co_await engine::NextFrame{};
        }
        // Lands on the exact targets, and is the only write when animDuration is zero or less.
        for (const auto& material : materials) {
            material->SetColor(kBleed, bottom);
            material->SetFloat(kEffect, effect);
            material->SetFloat(kAttenuation, attenuation);
        }
    }
    fading_ = false;
}

}  // namespace Garage
