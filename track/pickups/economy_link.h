#pragma once
// The few places where pickups meet the economy: crediting the two currencies and reading the
// economy's coin and loot-box curves. Each answers "nothing" when the scene has no economy
// manager, so pickups still work (uncredited) in a scene opened on its own.

#include <optional>

namespace pickups_economy {

// Adds to the coin balance; false when there is no economy to credit.
bool AddCoins(int value);
// Adds to the hard-currency balance; false when there is no economy to credit.
bool AddHardCurrency(int value);
// The economy's coin curve at a spawn-point index (a nominal key before rounding down).
std::optional<float> CoinNominalAt(int spawnPointIndex);
// The economy's loot-box curve: the spawn-point index (before rounding up) of the run's loot box
// after `lootBoxesPickedUp` boxes so far.
std::optional<float> LootBoxIndexAt(int lootBoxesPickedUp);

}  // namespace pickups_economy
