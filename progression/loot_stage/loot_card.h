#pragma once
// One card of a loot-box opening on the stage. The card's animation (show, turn, reveal, end;
// replace out, replace in) calls back by clip events; the card credits its reward when it is
// revealed, once however often the event fires, then rests until the stage moves it to its
// place and, when the opening is done, sends it up and away. Each loot type has its own card
// (loot_cards.h) that dresses the face for its reward.
//
// Stencils keep a card's 3D content inside its own card: the face and the background write the
// card's id (100 + its index) and every renderer of the content draws only where that id is.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/data/car_properties.h"
#include "platform/anim/animation_clip.h"
#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"
#include "progression/loot_box_records.h"
#include "progression/loot_stage/loot_box_open_stage_preferences.h"

namespace anim {
class Animator;
}
namespace engine {
class GameObject;
class Transform;
}  // namespace engine
namespace render {
class Material;
class MeshRenderer;
class TextMesh;
}  // namespace render
struct LootBoxDescription;
class LootBoxOpenStage;

class LootCard : public engine::Component, public anim::AnimationEventReceiver {
public:
    // Animator triggers.
    static constexpr const char* kShow = "show";
    static constexpr const char* kReplaceOut = "replace out";
    static constexpr const char* kReplaceIn = "replace in";
    // Clip event names, each the operation it calls.
    static constexpr const char* kTurnEvent = "OnCardTurn";
    static constexpr const char* kRevealedEvent = "OnCardRevealed";
    static constexpr const char* kShowFinishedEvent = "ShowAnimationFinished";
    static constexpr const char* kReplaceOutFinishedEvent = "OnCardReplaceOutFinished";
    static constexpr const char* kReplaceInFinishedEvent = "OnCardReplaceInFinished";
    static constexpr int kStencilBase = 100;
    static constexpr float kLeaveHeight = 5.0f;  // metres up, world space

    engine::Ref<anim::Animator> animator;
    engine::Ref<render::TextMesh> amount;
    engine::Ref<render::MeshRenderer> card;  // the face; its second material wears the rarity colour
    engine::Ref<render::MeshRenderer> cardBackground;
    engine::Ref<render::TextMesh> title;
    engine::Ref<render::TextMesh> rarity;
    engine::Ref<engine::GameObject> shining;
    engine::Ref<engine::GameObject> newSign;
    int lootIndex = 0;
    LootCardReward reward;
    bool stacked = false;  // the card has finished its animation and rests
    bool credited = false;
    engine::Ref<LootBoxOpenStage> lbos;
    std::function<void()> OnReplaceOutFinished;

    void OnEnable() override;
    void OnDisable() override;
    void OnAnimationEvent(std::string_view function) override;

    virtual void UpdateCard(int index, const LootCardReward& cardReward);
    virtual void ShowCard();
    virtual void ReplaceCardOut(std::function<void()> callback);
    virtual void ReplaceCardIn();
    virtual void ShowAnimationFinished();
    virtual void OnCardRevealed();
    virtual void OnCardReplaceOutFinished();
    virtual void OnCardReplaceInFinished();
    // Gives the reward to the player; false (logged) when the save has no place for it.
    virtual bool CreditLoot();
    // Moves to a place on the stage; ignored while a move runs, at once when already there.
    virtual void MoveToCollection(const LootCardPlace& place);

    void OnCardTurn();
    // Credits the reward unless this card already has.
    void CreditLootIfShould();
    // The opening is done: the card leaves upwards after the cards before it.
    void OnLootBoxOpenDone(const LootBoxDescription& record);
    void ShowShining();
    void ShowIsNew(bool isNew);
    // Makes the car's card model under `spawnPoint` in the scheme (else the car's first one) once
    // it has loaded; nothing for a car the game does not know.
    void InstantiateCar(engine::Transform& spawnPoint, std::optional<ColorScheme> scheme = std::nullopt);
    void UpdateAmountAndCardMaterial(std::string_view prefix);
    // The material with this card's stencil id.
    render::Material& SetStencilID(render::Material& material) const;
    // Every renderer under `root` draws inside this card only.
    void SetStencilOnRenderers(engine::GameObject& root) const;
    static void DestroyAllChildren(engine::Transform& transform);

    int stencilId() const { return kStencilBase + lootIndex; }
    bool moving() const { return bool(translateAnimation_); }
    bool leaving() const { return bool(hideAnimation_); }

protected:
    const LootBoxOpenStagePreferences* Prefs() const;

private:
    engine::Routine Translate(LootCardPlace place, float duration);
    engine::Routine Leave(float delay, float duration);
    engine::Routine PlaceCar(CarsEnum car, engine::Ref<engine::Transform> spawnPoint,
                             std::optional<ColorScheme> scheme);

    engine::Coroutine translateAnimation_;
    engine::Coroutine hideAnimation_;
    engine::Coroutine carLoad_;
};
