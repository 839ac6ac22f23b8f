#pragma once
// Crediting one loot card to the save: coins and hard currency through the economy (so the
// balances announce the income), blueprint parts to the car's equipment kind, keys to the car,
// and a locked paint scheme of the car made available. Nothing is saved here: an opening saves
// once when it finishes.

#include "progression/loot_box_records.h"

// False (logged) when the save has no place for the card (no such car record, no such scheme);
// what could be credited is.
bool CreditLootCard(const LootCardReward& card);
