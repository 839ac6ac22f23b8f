#pragma once
// The five cards of the opening stage, one per loot type; each dresses the face for its reward.
// Coins and hard currency show their coin model and "+amount"; blueprint, key and paint cards
// show the car's card model beside the part, the key or the paint can with "×amount", and the
// blueprint and key cards a bar of what the player holds towards the next level or the unlock.

#include <string>

#include "platform/engine/object.h"
#include "progression/loot_stage/loot_card.h"

class LootBoxCardProgressBar;

// Coins and hard currency: the coin model under the card's stencil.
class LootCardCoins : public LootCard {
public:
    engine::Ref<render::MeshRenderer> lootMesh;
    void UpdateCard(int index, const LootCardReward& cardReward) override;
};

class LootCardHardCurrency : public LootCard {
public:
    engine::Ref<render::MeshRenderer> lootMesh;
    void UpdateCard(int index, const LootCardReward& cardReward) override;
};

class LootCardBlueprint : public LootCard {
public:
    engine::Ref<engine::Transform> spawnPointEquipment;
    engine::Ref<engine::Transform> spawnPointCar;
    engine::Ref<render::TextMesh> subType;  // the equipment's title
    engine::Ref<LootBoxCardProgressBar> progressBar;
    void UpdateCard(int index, const LootCardReward& cardReward) override;
    void OnCardRevealed() override;
};

class LootCardCarKey : public LootCard {
public:
    engine::Ref<engine::Transform> spawnPointKey;
    engine::Ref<engine::Transform> spawnPointCar;
    engine::Ref<render::TextMesh> subType;
    engine::Ref<LootBoxCardProgressBar> progressBar;
    std::string keyPrefab;  // template path of the key model
    void UpdateCard(int index, const LootCardReward& cardReward) override;
    void OnCardRevealed() override;
};

class LootCardColor : public LootCard {
public:
    engine::Ref<engine::Transform> spawnPointCar;
    engine::Ref<render::TextMesh> subType;
    engine::Ref<LootBoxCardProgressBar> progressBar;
    engine::Ref<render::MeshRenderer> paintCan;
    void UpdateCard(int index, const LootCardReward& cardReward) override;
};
