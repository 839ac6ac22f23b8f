#pragma once
// Reading the offers file (assets/offers.json): the system's mindset and the five collections.
//
//   {"MindSet": 0,
//    "Soft": [OFFER, ...], "Hard": [...], "LootBoxes": [...], "Nuts": [...], "Coins": [...]}
//   OFFER: {"name": "SoftFreeCoins", "Hash": 2001, "Permanent": false, "LifeTime": 1440,
//           "Description": "...", "OfferPrefab": "UI/Offers/Free",
//           "Payment": {"type": "OfferPaymentCoins", "Price": 1500, "IsConsumable": false},
//           "Reward": {"type": "OfferRewardLootBox", "Value": "Rare", "PityLootBox": "PityRare",
//                      "PityValue": 4, "ApplyReward": false},
//           "Conditions": [{"type": "OfferConditionSessions", "SessionsCount": [3, 1000000]}]}
//
// Payments, rewards and conditions are told apart by their "type"; box rewards name boxes of the
// loot-box file. An offer that is wrong on its own (an unknown type, a hash another offer took,
// a negative price, a box the loot-box file lacks, a pity step below 1, a fixed-list offer that
// is not permanent) is left out with one log line naming it. A file that is not JSON or not
// shaped as above is refused whole.

#include <memory>
#include <string_view>
#include <vector>

#include "platform/engine/assets.h"
#include "progression/offers/basic_offer.h"

class LootBoxesDropCycle;

struct OffersAsset : engine::DataAsset {
    MindSetEnum MindSet = MindSetEnum::None;
    std::vector<std::unique_ptr<BasicOffer>> offers;
    OffersCollection Soft, Hard, LootBoxes, Nuts, Coins;
};

// Null (logged) when the text is not an offers file. Box rewards look their boxes up in `boxes`
// (without it every box offer is left out).
std::unique_ptr<OffersAsset> LoadOffersTable(std::string_view jsonText, const LootBoxesDropCycle* boxes);
// Reads "offers.json" into the database, after the loot-box file; false (logged) when missing or refused.
bool LoadOffersAssets(engine::AssetDatabase& assets);
