/*
 * Credits one loot card to the player's save: money to a balance, blueprints to equipment, keys to
 * a car and paints to its colour states. CreditLootCard needs the data controller and then
 * branches on the card's type; a failed check is logged and returns false before anything is
 * changed. Balances and blueprints go through the economics manager when there is one, and
 * otherwise straight into the save data.
 */
#include "progression/loot_credit.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

#include "core/save/data_controller.h"
#include "platform/engine/log.h"
#include "progression/economics_manager.h"

using engine::Debug;
using Security::SafeInt;

namespace {

// Any type but Coins counts as hard currency. The data controller is used without a test, so
// callers must have checked it, as CreditLootCard does.
void AddBalance(LootType type, int amount) {
    DataController* data = DataController::Instance();
    EconomicsManager* economy = EconomicsManager::Instance();
    const bool coins = type == LootType::Coins;
    const int64_t before =
        coins ? (economy ? economy->CoinsCount() : data->CoinsProperty()).GetValue() : data->HardCurrency().GetValue();
    // The sum is made in 64 bits and then clamped, so 2147483600 plus 100 stops at 2147483647
    // instead of wrapping to a negative balance.
    const SafeInt after(int32_t(std::clamp<int64_t>(before + amount, INT32_MIN, INT32_MAX)));
    if (coins) {
        economy ? economy->SetCoinsCount(after) : data->SetCoinsProperty(after);
    } else {
        economy ? economy->SetHardCurrency(after) : data->SetHardCurrency(after);
    }
}

std::string CarName(CarsEnum car) { return std::string(ToString(car)); }

}  // namespace

bool CreditLootCard(const LootCardReward& card) {
    DataController* data = DataController::Instance();
    if (!data) {
        Debug::LogError("loot card: no data controller; the card is not credited");
        return false;
    }
    switch (card.Type) {
        case LootType::Coins:
        case LootType::HardCurrency: AddBalance(card.Type, card.Amount); return true;
        case LootType::Blueprint: {
            // The sub-type is optional and must be present before it is read; the validity test
            // keeps unknown numbers out of the enum cast below.
            if (!card.SubType || !IsValidEquipment(*card.SubType)) {
                Debug::LogError("loot card: a blueprint card without a known equipment kind is not credited");
                return false;
            }
            const Blueprint blueprint{card.Car, EquipmentEnum(*card.SubType), card.Rarity, card.Amount};
            if (EconomicsManager* economy = EconomicsManager::Instance()) {
                economy->AddBlueprint(blueprint);
            } else if (EquipmentData* record = data->GetCarEquipmentData(blueprint.BlueprintType, card.Car)) {
                record->Stuck = record->Stuck + card.Amount;
            }
            return true;
        }
        case LootType::CarKey: {
            CarsData* car = data->GetCarData(card.Car);
            if (!car) {
                Debug::LogError("loot card: no save record of " + CarName(card.Car) + "; its keys are not credited");
                return false;
            }
            // A negative stored count would swallow part of the reward: with -3 stored, a card of
            // 5 has to start from 0.
            if (car->CarKeysNum.GetValue() < 0) {
                Debug::LogWarning("loot card: " + CarName(card.Car) + " had " +
                                  std::to_string(car->CarKeysNum.GetValue()) + " keys in the save; counted from 0");
                car->CarKeysNum = SafeInt(int32_t{0});
            }
            data->AddCarKeys(card.Car, card.Amount);
            return true;
        }
        case LootType::CarPaint: {
            std::vector<CarColorSave>* schemes = data->GetCarColorStates(card.Car);
            // A missing sub-type becomes -1, which fails the same range test as a bad index and
            // appears as -1 in the log.
            const int index = card.SubType.value_or(-1);
            if (!schemes || index < 0 || size_t(index) >= schemes->size()) {
                Debug::LogError("loot card: " + CarName(card.Car) + " has no paint " + std::to_string(index) +
                                " in the save; the paint card is not credited");
                return false;
            }
            CarColorSave& scheme = (*schemes)[size_t(index)];
            // Only a locked paint changes, so a duplicate card cannot set back a paint in a later
            // state; it still returns true.
            if (scheme.carColorState == CarColorState::Locked) scheme.carColorState = CarColorState::Unlocked;
            return true;
        }
    }
    // Every case above returns, so only a type value outside the listed ones gets here.
    Debug::LogError("loot card: unknown loot type " + std::to_string(int(card.Type)) + "; not credited");
    return false;
}
