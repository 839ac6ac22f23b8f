#pragma once
// The opening stage's data: the card template of each loot type, where the cards of a box come
// to rest (two sets of places, one for odd and one for even card counts, and per card count the
// place of each card), what one key of an unlocked car is worth when its card is exchanged, and
// the timing of the cards' moves. Read from assets/loot_box_stage.json; a file missing a
// template, a layout or a key value is refused whole.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "core/patterns/serialized_dictionary.h"
#include "core/patterns/singleton_scriptable_object.h"
#include "platform/engine/animation_curve.h"
#include "progression/loot_box_records.h"

// The two sets of final places.
enum class EvenOdd : int32_t { Odd = 1, Even = 2 };

// One resting place of a card on the stage, in the card spawn point's space.
struct LootCardPlace {
    glm::vec3 position{0.0f};
    float scale = 1.0f;
};

class LootBoxOpenStagePreferences : public SingletonScriptableObject<LootBoxOpenStagePreferences> {
public:
    // A box deals at most this many cards; every count from 1 up has its layout.
    static constexpr int kMaxCards = 7;

    // Loot type -> object template path of its card.
    SerializedDictionary<LootType, std::string> LootCardPrefabs;
    // Card count -> per card index, the index of its place in the set of that count's parity.
    SerializedDictionary<int, std::vector<int>> CardsFinalPosRemap;
    // Car rarity -> the reward (coins or hard currency) one key of an unlocked car turns into.
    SerializedDictionary<RarityEnum, LootCardReward> CarKeyValue;
    float delayAfterAllLootReveal = 2.0f;  // seconds of game time
    engine::AnimationCurve lootCardAnimationCurve = engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    float lootCardAnimationDuration = 0.5f;  // seconds
    // The stage's two sets of places, handed to the stage when the garage is built.
    SerializedDictionary<EvenOdd, std::vector<LootCardPlace>> cardsFinalPos;

    // The template path of a type's card; null when the data has none.
    const std::string* CardTemplate(LootType type) const { return LootCardPrefabs.Find(type); }
};

// Null (one log line naming the field) when the text is not a whole set of stage preferences.
std::unique_ptr<LootBoxOpenStagePreferences> LoadLootBoxStagePreferences(std::string_view jsonText);
// Reads "loot_box_stage.json" from the asset folder into the asset database; false (logged) when
// it is missing or refused: boxes then open without the stage.
bool LoadLootBoxStageAssets(engine::AssetDatabase& assets);
