// Dealing the cards of one opening: each card slot of the box rolls its rarity, then its kind,
// chooses its car and makes its card; a card that repeats an earlier one of the box is moved to
// the next blueprint candidate or paint where it can be.

#include <algorithm>
#include <string>

#include "core/data/car_properties.h"
#include "core/save/data_controller.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "progression/loot_box_records.h"
#include "progression/loot_generation.h"

namespace {

// One blueprint a card can hold: a car together with one of its equipment kinds.
struct BpTmp {
    CarsEnum Car = CarsEnum::Tractor;
    EquipmentEnum EquipmentType = EquipmentEnum::Spikes;
};

// What the box made so far in this opening, for the comparison of later cards.
struct TmpLootCard {
    LootCardReward Card;
    int colorsCount = 0;
    // Filled for blueprint cards alone: the list the card was picked from, in the order
    // Deduplicate steps through.
    std::vector<BpTmp> BpByRarity;
};

template <class T>
bool Contains(const std::vector<T>& list, T value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

struct CarChoice {
    std::optional<CarsEnum> car;  // none: nothing to choose from
    // Set with the TukTuk fallback of ChooseCar; it replaces the rolled rarity, so the key amount
    // is looked up for the car really given.
    std::optional<RarityEnum> replacementRarity;
};

// Deals one box. made_ keeps the cards dealt so far, so a second Deal on the same object would
// compare its cards with those of the first.
class Dealer {
public:
    Dealer(const LootBoxScriptableObj& box, LootDraws& draws, const DataController& data)
        : box_(box), draws_(draws), data_(data) {}

    // Rolls the rarities of all slots first, then takes the slots one by one for kind, car and
    // contents. With a seeded or scripted source this order is part of the result: moving, adding
    // or dropping a draw changes the cards that follow.
    LootBoxReward Deal() {
        std::vector<RarityEnum> rarities;
        for (const DropChances& slot : box_.RarityRndProps) rarities.push_back(RollRarity(slot));
        LootBoxReward reward;
        for (size_t i = 0; i < box_.RarityRndProps.size(); ++i) {
            const DropChances& slot = box_.RarityRndProps[i];
            const LootType type = RollType(slot);
            const CarChoice choice = ChooseCar(slot, type, rarities[i]);
            const RarityEnum rarity = choice.replacementRarity.value_or(rarities[i]);
            // A slot that cannot be filled is logged and skipped, so the box may give fewer cards
            // than it has slots.
            if (std::optional<LootCardReward> card = MakeCard(slot, type, rarity, choice.car)) {
                reward.rewardList.push_back(*card);
            } else {
                engine::Debug::LogError("Something is null: " + std::to_string(int(type)) + " " +
                                        std::to_string(int(choice.car.value_or(CarsEnum::Tractor))) + " (box \"" +
                                        box_.name + "\", card " + std::to_string(i) + ")");
            }
        }
        return reward;
    }

private:
    // Takes the first entry whose border holds the draw, lower end included and upper end not:
    // with borders 0 to 0.7 and 0.7 to 1, a draw of 0.7 falls to the second. A draw of exactly 1
    // fits neither and ends as Common.
    RarityEnum RollRarity(const DropChances& slot) {
        const float r = draws_.Value();
        for (const RarityChances& entry : slot.RarityChances) {
            if (entry.ChanceBorder.Min <= r && r < entry.ChanceBorder.Max) return entry.RarityType;
        }
        return RarityEnum::Common;
    }

    // The upper end is included and the lower is not, the reverse of RollRarity: with the same
    // borders, 0.7 falls to the first entry, and 0 fits neither and gives Coins.
    LootType RollType(const DropChances& slot) {
        const float r = draws_.Value();
        for (const LootCardDropChance& entry : slot.CardChances) {
            if (entry.ChanceBorder.Min < r && r <= entry.ChanceBorder.Max) return entry.Type;
        }
        return LootType::Coins;
    }

    // An empty list gives nothing and uses up no draw. The clamp keeps the index inside the list
    // even if a scripted source answers beyond its range.
    template <class T>
    std::optional<T> Pick(const std::vector<T>& list) {
        if (list.empty()) return std::nullopt;
        const int i = draws_.Range(0, int(list.size()));
        return list[size_t(std::clamp(i, 0, int(list.size()) - 1))];
    }

    // A car without a record counts as Common, so a Common key roll can still choose it.
    RarityEnum CarRarity(CarsEnum car) const {
        const CarProperties* props = data_.GetCarProperties(car);
        return props ? props->Rarity : RarityEnum::Common;
    }

    std::vector<CarsEnum> KeyCars(const std::vector<CarsEnum>& cars, RarityEnum rarity) const {
        std::vector<CarsEnum> out;
        for (CarsEnum car : cars) {
            if (car != CarsEnum::Tractor && CarRarity(car) == rarity) out.push_back(car);
        }
        return out;
    }

    // AllUnlockedCars draws from the player's cars, whatever cars the slot lists; LockedCarKeys
    // tries locked cars of the rolled rarity for a key and falls back to the slot's list, which
    // also serves the remaining cases. Coin, currency and blueprint cards get a car too: MakeCard
    // does not use it, but its draw counts in the sequence.
    CarChoice ChooseCar(const DropChances& slot, LootType type, RarityEnum rarity) {
        if (slot.CarEnums.empty()) return {CarsEnum::Tractor, std::nullopt};
        const bool key = type == LootType::CarKey;
        if (box_.DropSettings == LootBoxDropSettingsEnum::AllUnlockedCars) {
            const std::vector<CarsEnum> unlocked = data_.GetUnlockedVehicles();
            if (!key) return {Pick(unlocked), std::nullopt};
            const CarChoice fallback{CarsEnum::TukTuk, RarityEnum::Common};
            // With one car unlocked the key goes to the TukTuk without a draw. The same fallback
            // serves when no unlocked car, the Tractor left out, has the rolled rarity.
            if (unlocked.size() == 1) return fallback;
            const std::optional<CarsEnum> car = Pick(KeyCars(unlocked, rarity));
            return car ? CarChoice{car, std::nullopt} : fallback;
        }
        if (key && box_.DropSettings == LootBoxDropSettingsEnum::LockedCarKeys) {
            if (std::optional<CarsEnum> car = Pick(data_.GetLockedVehiclesByRarity(rarity))) return {car, std::nullopt};
        }
        if (!key) return {Pick(slot.CarEnums), std::nullopt};
        return {Pick(KeyCars(slot.CarEnums, rarity)), std::nullopt};
    }

    const DropProps* AmountFor(const std::vector<DropProps>& props, RarityEnum rarity) const {
        const auto it =
            std::find_if(props.begin(), props.end(), [&](const DropProps& p) { return p.Rarity == rarity; });
        return it == props.end() ? nullptr : &*it;
    }

    // The range's max is exclusive: 5 to 10 gives 5 to 9, and equal ends give that number.
    int Draw(const MinMaxInt& range) { return draws_.Range(range.min, range.max); }

    std::vector<BpTmp> BlueprintCandidates(const DropChances& slot, RarityEnum rarity) const {
        std::vector<BpTmp> candidates;
        const std::vector<CarProperties>* table = data_.GetCarProperties();
        if (!table) return candidates;
        for (const CarProperties& car : *table) {
            // A car listed twice in the slot enters its kinds twice, which raises their odds: with
            // one matching kind per car, a slot listing one car twice and another once yields
            // three candidates, two of them the first car's.
            const auto listed = std::count(slot.CarEnums.begin(), slot.CarEnums.end(), car.type);
            for (long n = 0; n < listed; ++n) {
                for (const EquipmentInfo& info : car.InventoryEquipment) {
                    const EquipmentScriptableObj* kind = info.InventoryEquipment;
                    if (!kind || kind->Rarity != rarity || !Contains(slot.EquipmentEnums, kind->TypeName)) continue;
                    candidates.push_back({car.type, kind->TypeName});
                }
            }
        }
        return candidates;
    }

    std::optional<LootCardReward> MakeCard(const DropChances& slot, LootType type, RarityEnum rarity,
                                           std::optional<CarsEnum> car) {
        TmpLootCard made;
        switch (type) {
            case LootType::Coins: made.Card = LootCardReward(LootType::Coins, Draw(box_.CoinsRange)); break;
            case LootType::HardCurrency:
                made.Card = LootCardReward(LootType::HardCurrency, Draw(box_.HardCurrencyRange));
                break;
            case LootType::Blueprint: {
                made.BpByRarity = BlueprintCandidates(slot, rarity);
                const std::optional<BpTmp> candidate = Pick(made.BpByRarity);
                const DropProps* amount = AmountFor(box_.BluprintsProps, rarity);
                if (!candidate || !amount) return std::nullopt;
                made.Card = LootCardReward(LootType::Blueprint, Draw(amount->Amount), rarity, candidate->Car,
                                           int(candidate->EquipmentType));
                break;
            }
            case LootType::CarKey: {
                const DropProps* amount = AmountFor(box_.CarKeysProps, rarity);
                if (!car || !amount) return std::nullopt;
                made.Card = LootCardReward(LootType::CarKey, Draw(amount->Amount), rarity, *car, std::nullopt);
                break;
            }
            case LootType::CarPaint: {
                const CarProperties* props = car ? data_.GetCarProperties(*car) : nullptr;
                if (!props) return std::nullopt;
                made.colorsCount = int(props->colors.size());
                // A non-zero PaintIndex fixes the paint. Zero rolls one: with four colours the
                // roll gives 1, 2 or 3, since the upper end is exclusive.
                const int index = slot.PaintIndex != 0 ? slot.PaintIndex : draws_.Range(1, made.colorsCount);
                made.Card = LootCardReward(LootType::CarPaint, 1, rarity, *car, index);
                break;
            }
            default: return std::nullopt;
        }
        // Compared before it is stored, so the card does not meet itself, and stored as changed,
        // so later cards are compared with what was really dealt.
        Deduplicate(made, rarity);
        made_.push_back(made);
        return made.Card;
    }

    // Changes the card in place while walking the earlier ones, so after a move the rest of the
    // walk compares the moved card. Coins and hard currency match no branch and stay as drawn.
    void Deduplicate(TmpLootCard& made, RarityEnum rarity) {
        LootCardReward& card = made.Card;
        for (const TmpLootCard& earlier : made_) {
            const LootCardReward& e = earlier.Card;
            if (e.Type != card.Type || e.Car != card.Car) continue;
            if (card.Type == LootType::CarKey) {
                // Two key cards of one car stay; the second only draws its amount again.
                if (const DropProps* amount = AmountFor(box_.CarKeysProps, rarity)) card.Amount = Draw(amount->Amount);
                return;
            }
            if (e.SubType != card.SubType) continue;
            if (card.Type == LootType::Blueprint) {
                const std::vector<BpTmp>& list = earlier.BpByRarity;
                const auto same = std::find_if(list.begin(), list.end(), [&](const BpTmp& c) {
                    return card.SubType && int(c.EquipmentType) == *card.SubType;
                });
                if (same == list.end()) continue;
                // The entry after the match, going round from the last to the first.
                const BpTmp& next = std::next(same) == list.end() ? list.front() : *std::next(same);
                card.Car = next.Car;
                card.SubType = int(next.EquipmentType);
            } else if (card.Type == LootType::CarPaint && earlier.colorsCount > 0 && card.SubType) {
                card.SubType = (*card.SubType + 1) % earlier.colorsCount;
            }
        }
    }

    const LootBoxScriptableObj& box_;
    LootDraws& draws_;
    const DataController& data_;
    std::vector<TmpLootCard> made_;
};

}  // namespace

LootBoxReward LootBoxScriptableObj::GetReward(LootDraws& draws, const DataController& data) const {
    return Dealer(*this, draws, data).Deal();
}

LootBoxReward LootBoxScriptableObj::GetReward() const {
    engine::Engine* engine = engine::Engine::Current();
    const DataController* data = DataController::Instance();
    if (!engine || !data) {
        engine::Debug::LogError("loot boxes: no engine or data controller; box \"" + name + "\" deals no cards");
        return {};
    }
    // The wrapper keeps a reference, so dealing advances the engine's own generator.
    RngLootDraws draws(engine->random());
    return GetReward(draws, *data);
}
