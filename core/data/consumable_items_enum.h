#pragma once
// The kinds of pickup a track can hold. Fuel, nitro and blueprints have negative values, coins of
// the several denominations the small positive ones; the values are what the data files name.

#include <cstdint>

enum class ConsumableItemsEnum : int32_t {
    Battery = -4,
    Blueprint = -3,
    Nitro = -2,
    Jerrycan = -1,
    None = 0,
    CoinNickel = 1,
    CoinBronze = 2,
    CoinSilver = 3,
    CoinGold = 4,
    CoinGoldGroup = 5,
    CoinsChest = 6,
    CoinNickelGroup = 7,
    CoinBronzeGroup = 8,
    CoinSilverGroup = 9,
    LootBox = 10,
    HardCurrency = 11,
};
