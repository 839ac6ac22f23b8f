#pragma once
// The loot-box opening stage as an editor would have laid it out: a small stage high above the
// garage floor with its own camera place, the box that drops onto it, the burst of particles,
// the point the cards come out of, the counter of cards still inside, and over the garage's
// interface a full-screen tap area with its hint and the continue button, shown only while a
// box is open. Also the cards' templates ("LootBox/Card/<Type>") and the key model.

namespace engine {
class Engine;
class GameObject;
class Transform;
}  // namespace engine
class LootBoxOpenStage;
class Style;
class UIDialogsManager;

namespace content {

namespace loot_stage_names {
inline constexpr const char* kStage = "LootBoxStage";
inline constexpr const char* kStageUi = "LootBoxStageUI";
inline constexpr const char* kTapArea = "LootBoxStageTap";
inline constexpr const char* kContinue = "LootBoxStageContinue";
inline constexpr const char* kKeyTemplate = "LootBox/Key";
}  // namespace loot_stage_names

void RegisterLootBoxStageTemplates(engine::Engine& engine);
// The stage under `root`, its interface on a canvas of its own above `garageCanvas` (which it
// hides while a box is open), and the main camera's move to the stage and back. Null (logged)
// when the stage's preferences are not loaded: boxes then open without it.
LootBoxOpenStage* BuildLootBoxStage(engine::GameObject& root, engine::GameObject& garageCanvas,
                                    engine::Transform& camera, const Style& style, UIDialogsManager& dialogs);

}  // namespace content
