/*
 * Each function looks up the economics manager at the moment of the call, so nothing is cached
 * between scenes. The two credits read the present balance, combine it with the value through
 * AddToBalance and store the result.
 */
#include "track/pickups/economy_link.h"

#include "progression/economics_manager.h"
#include "core/save/balance.h"

namespace pickups_economy {

bool AddCoins(int value) {
    EconomicsManager* economy = EconomicsManager::Instance();
    if (!economy) return false;
    economy->SetCoinsCount(AddToBalance(economy->CoinsCount(), value));
    return true;
}

bool AddHardCurrency(int value) {
    EconomicsManager* economy = EconomicsManager::Instance();
    if (!economy) return false;
    economy->SetHardCurrency(AddToBalance(economy->HardCurrency(), value));
    return true;
}

std::optional<float> CoinNominalAt(int spawnPointIndex) {
    const EconomicsManager* economy = EconomicsManager::Instance();
    // A curve of length 0 gives nullopt as well, so a caller can tell a missing curve from one
    // that evaluates to 0.
    if (!economy || economy->CoinTrackIndexToNominal.Length() == 0) return std::nullopt;
    return economy->CoinTrackIndexToNominal.Evaluate(float(spawnPointIndex));
}

std::optional<float> LootBoxIndexAt(int lootBoxesPickedUp) {
    const EconomicsManager* economy = EconomicsManager::Instance();
    if (!economy || economy->LootboxCollectedToDropIndex.Length() == 0) return std::nullopt;
    return economy->LootboxCollectedToDropIndex.Evaluate(float(lootBoxesPickedUp));
}

}  // namespace pickups_economy
