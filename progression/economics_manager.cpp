/*
 * Compares balances with prices and carries purchases out on the records reached through Data().
 * Coin purchases look up a price in a car's table and end in SpendCoins, which writes through
 * SetCoinsCount and so announces the change. Upgrades, equipment and paint only have their price
 * taken here, and the caller must apply the result, while buying or renting a car and unlocking a
 * map also change the saved state. The not-enough events are raised for a missing car or record as
 * well as for a real shortage. The last part values a run's stunts, pays rewards and counts
 * collected blueprints.
 */
#include "progression/economics_manager.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "core/data/track_props.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "vehicle/game_manager.h"
#include "vehicle/stunt_detector.h"
#include "core/save/balance.h"

using Security::SafeInt;

namespace {

// May be null, so callers test it or rely on an earlier check that did. It is asked anew in each
// method rather than stored, so a replaced controller is picked up.
DataController* Data() { return DataController::Instance(); }

// Returns the first entry for the component, or null for a null car or an unlisted component. The
// pointer leads into the car's own list and lasts only as long as that list is unchanged.
const VehicleUpgradePrices* ComponentPrices(const CarProperties* props, CarComponentsEnum component) {
    if (!props) return nullptr;
    for (const VehicleUpgradePrices& entry : props->ComponentsPrices) {
        if (entry.CarComponent == component) return &entry;
    }
    return nullptr;
}

// Equipment without a saved record counts as level 0, so its first price is the one compared.
int SavedLevel(const EquipmentData* record) { return record ? record->level.GetValue() : 0; }

// An upgrade from `level` exists when the level has a price and is not the last one.
bool HasUpgradeFrom(const EquipmentInfo& info, int level) { return level >= 0 && level + 1 < int(info.Prices.size()); }

}  // namespace

// ---- Randomizer kept for the editor

EquipmentEnum BlueprintTypeRandomizer::GetRndEquipmentEnum() const {
    engine::Engine* e = engine::Engine::Current();
    // Without an engine r is 0, which a pair starting at 0 does not hold, because the lower border
    // is exclusive.
    const float r = e ? e->random().Value() : 0.0f;
    // Limits the loop to items that have both borders: n + 1 borders describe at most n items, and
    // a shorter item list ends it sooner.
    const size_t pairs = std::min(itemsInfo.size(), DropChanceBorders.size() - 1);
    for (size_t i = 0; i < pairs; ++i) {
        // The lower border is excluded and the upper included, so neighbouring pairs never both
        // match. With borders 0, 0.25 and 1, r = 0.25 picks item 0 and r = 0.3 picks item 1. An
        // item without a definition is passed over, and the draw can then end in the fallback.
        if (DropChanceBorders[i] < r && r <= DropChanceBorders[i + 1] && itemsInfo[i].InventoryEquipment) {
            return itemsInfo[i].InventoryEquipment->TypeName;
        }
    }
    return EquipmentEnum::CenterOfMass;
}

// Only the equipment kind is drawn. Car, rarity and amount keep their defaults, and with the
// amount at 0 AddBlueprint would add no parts until the caller sets one.
Blueprint BlueprintTypeRandomizer::GetItemRandomized() const {
    Blueprint blueprint;
    blueprint.BlueprintType = GetRndEquipmentEnum();
    return blueprint;
}

// ---- Settings

void EconomicsManager::ApplySettings(const EconomicsSettingsScriptableObj& settings) {
    // Overwrites whatever the manager held, so these fields are replaced together and nothing is
    // merged with earlier data.
    Stunts = settings.Stunts;
    DenominationList = settings.DenominationList;
    CoinTrackIndexToNominal = settings.CoinTrackIndexToNominal;
    LootboxCollectedToDropIndex = settings.LootboxCollectedToDropIndex;
}

// ---- Balances

SafeInt EconomicsManager::CoinsCount() const {
    const DataController* data = Data();
    return data ? data->CoinsProperty() : SafeInt(int32_t{0});
}

void EconomicsManager::SetCoinsCount(SafeInt value) {
    DataController* data = Data();
    // The old balance has to be read before the write, or the change announced below would come
    // out as 0.
    const int old = CoinsCount().GetValue();
    if (data) data->SetCoinsProperty(value);
    if (CoinsAmountChangedEvent.Empty()) return;
    const int now = data ? CoinsCount().GetValue() : value.GetValue();  // as the save holds it
    // The subtraction runs in 64 bits so that it cannot overflow on the way. Going from 500 to 380
    // announces (380, -120, false); writing the same value again announces a change of 0 that is
    // not income.
    CoinsAmountChangedEvent.Invoke(now, int(int64_t(now) - old), old < now);
}

SafeInt EconomicsManager::HardCurrency() const {
    const DataController* data = Data();
    return data ? data->HardCurrency() : SafeInt(int32_t{0});
}

void EconomicsManager::SetHardCurrency(SafeInt value) {
    DataController* data = Data();
    // Unlike SetCoinsCount, which still announces the value without a data controller, this raises
    // no event then.
    if (!data) return;
    const int old = data->HardCurrency().GetValue();
    data->SetHardCurrency(value);
    if (NutsAmountChangedEvent.Empty()) return;
    const int now = data->HardCurrency().GetValue();  // as the save holds it
    NutsAmountChangedEvent.Invoke(now, int(int64_t(now) - old), old < now);
}

// ---- Checks

bool EconomicsManager::CanBuy(int price) const { return CoinsCount().GetValue() >= price; }

// Not a silent query like CanBuy: testing a price with it already raises the event when the
// balance is short.
bool EconomicsManager::CanBuyWithNuts(int price) {
    if (HardCurrency().GetValue() >= price) return true;
    NotEnoughHardCurrencyDelegate.Invoke();
    return false;
}

bool EconomicsManager::CanBuyWithKeys(int keys, const CarsData& car) const { return car.CarKeysNum.GetValue() >= keys; }

bool EconomicsManager::CanBuyWithKeysCurrentCar(int keys) const {
    DataController* data = Data();
    return data && data->CurrentCarKeysNum().GetValue() >= keys;
}

std::optional<int> EconomicsManager::UpgradePrice(int grade, CarComponentsEnum component) {
    const DataController* data = Data();
    // A missing controller or car becomes a null here, so both end in the same branch as a
    // component the car does not have.
    const VehicleUpgradePrices* entry = ComponentPrices(data ? data->GetCurrentCarProperties() : nullptr, component);
    if (!entry) {
        DelegateNotEnoughCoins.Invoke();
        return std::nullopt;
    }
    // Past the list the component is fully upgraded; that is not a lack of coins.
    if (grade < 0 || grade >= int(entry->Prices.size())) return std::nullopt;
    // The grade is the index of the price to pay next. With prices 100 and 250, grade 1 costs 250
    // and grade 2 has already left through the check above.
    return entry->Prices[size_t(grade)].Price;
}

bool EconomicsManager::CanBuyUpgrade(int grade, CarComponentsEnum component) {
    const std::optional<int> price = UpgradePrice(grade, component);
    // Tests whether a price exists, not its value, so an upgrade priced 0 can be bought.
    return price && CanBuy(*price);
}

bool EconomicsManager::IsEnoughMoneyToBuyAnyComponent() const {
    DataController* data = Data();
    const CarProperties* props = data ? data->GetCurrentCarProperties() : nullptr;
    if (!props) return false;
    for (const VehicleUpgradePrices& entry : props->ComponentsPrices) {
        const GradeLevelData* grade = data->GetCarComponentGrade(entry.CarComponent);
        const int purchased = grade ? grade->PurchasedLevel.GetValue() : 0;
        // A fully upgraded component has nothing left to buy.
        if (purchased < 0 || purchased >= int(entry.Prices.size())) continue;
        // The purchased level is the index of the next price, so with three prices a level of 2
        // can still buy the last one. Equipment differs: HasUpgradeFrom refuses its last index.
        if (CanBuy(entry.Prices[size_t(purchased)].Price)) return true;
    }
    return false;
}

const EquipmentInfo* EconomicsManager::CurrentCarEquipment(EquipmentEnum kind) const {
    const DataController* data = Data();
    const CarProperties* props = data ? data->GetCurrentCarProperties() : nullptr;
    return props ? props->FindEquipment(kind) : nullptr;
}

float EconomicsManager::GetEquipmentPrice(EquipmentEnum kind, int level) const {
    if (DataController* data = Data()) data->GetCurrentCarEquipmentData(kind);
    const EquipmentInfo* info = CurrentCarEquipment(kind);
    if (!info || info->Prices.empty()) return 0.0f;
    // A level outside the list takes the nearest end: with five prices, level 9 gives the fifth
    // and level -1 the first. The empty list is turned away above because std::clamp needs its
    // upper bound not to be below the lower one.
    return float(info->Prices[size_t(std::clamp(level, 0, int(info->Prices.size()) - 1))]);
}

bool EconomicsManager::IsEnoughMoneyToBuyEquipment(EquipmentEnum kind) const {
    DataController* data = Data();
    const EquipmentInfo* info = CurrentCarEquipment(kind);
    if (!data || !info) return false;
    const int level = SavedLevel(data->GetCurrentCarEquipmentData(kind));
    // With three prices, levels 0 and 1 can be upgraded and level 2 is the last. Collected parts
    // are not looked at here, unlike in IsEnoughMoneyToBuyAnyEquipment.
    if (!HasUpgradeFrom(*info, level)) return false;
    return CanBuy(info->Prices[size_t(level)]);
}

bool EconomicsManager::IsEnoughMoneyToBuyAnyEquipment() const {
    DataController* data = Data();
    const CarProperties* props = data ? data->GetCurrentCarProperties() : nullptr;
    if (!props) return false;
    for (const EquipmentInfo& info : props->InventoryEquipment) {
        if (!info.InventoryEquipment) continue;
        const EquipmentData* record = data->GetCurrentCarEquipmentData(info.InventoryEquipment->TypeName);
        const int level = SavedLevel(record);
        if (!HasUpgradeFrom(info, level)) continue;
        const auto& levels = info.InventoryEquipment->EquipmentLevelsList;
        // A level the definition does not describe has no known part count: not offered.
        if (size_t(level) >= levels.size()) continue;
        if (record->Stuck.GetValue() < levels[size_t(level)].StuckToUpgrade) continue;
        if (CanBuy(info.Prices[size_t(level)])) return true;
    }
    return false;
}

// Stops at the first car that passes. Rented and unlocked cars are skipped, and so is a locked car
// without an entry in the car table, since it has no price to compare.
bool EconomicsManager::AnyLockedCar(
    const std::function<bool(const CarsData&, const CarProperties&)>& affordable) const {
    DataController* data = Data();
    if (!data) return false;
    for (const CarsData& car : data->GetCarsDataList()) {
        if (car.Access != VehicleAccess::Locked) continue;
        const CarProperties* props = data->GetCarProperties(car.CarType);
        if (props && affordable(car, *props)) return true;
    }
    return false;
}

bool EconomicsManager::IsEnoughKeysToBuyAnyCar() const {
    // Keys are counted per car, so each car's own stock is held against its own price; coins are
    // one common balance.
    return AnyLockedCar(
        [this](const CarsData& car, const CarProperties& props) { return CanBuyWithKeys(props.Keys.KeysNum, car); });
}

bool EconomicsManager::IsEnoughMoneyToBuyAnyCar() const {
    return AnyLockedCar([this](const CarsData&, const CarProperties& props) { return CanBuy(props.Price); });
}

bool EconomicsManager::IsEnoughExpToUnlockMap(int trackId) const {
    const DataController* data = Data();
    // The controller's own track list goes first, and the shared instance is used only when that
    // is not set.
    const TracksSegmentsScriptableObject* tracks =
        data && data->TrackSegments ? data->TrackSegments : TracksSegmentsScriptableObject::Instance();
    if (!data || !tracks || trackId < 0 || size_t(trackId) >= tracks->tracksProps.size()) return false;
    return data->ExperienceNum().GetValue() >= tracks->tracksProps[size_t(trackId)].ExpToUnlock;
}

// ---- Purchases

bool EconomicsManager::SpendCoins(int price) {
    // A negative price has to be refused before CanBuy, which it would pass: a price of -50 would
    // then add 50 coins. A price of 0 succeeds and is announced as a change of 0.
    if (price < 0 || !CanBuy(price)) return false;
    SetCoinsCount(AddToBalance(CoinsCount(), -int64_t(price)));
    return true;
}

bool EconomicsManager::BuyUpgrade(int grade, CarComponentsEnum component) {
    const std::optional<int> price = UpgradePrice(grade, component);
    // No event is raised at this point, because UpgradePrice has already raised it for a missing
    // component and a finished one is no shortage.
    if (!price) return false;
    if (!SpendCoins(*price)) {
        DelegateNotEnoughCoins.Invoke();
        return false;
    }
    return true;
}

bool EconomicsManager::BuyEquipmentFor(CarsEnum car, EquipmentEnum kind) {
    DataController* data = Data();
    const CarProperties* props = data ? data->GetCarProperties(car) : nullptr;
    const EquipmentInfo* info = props ? props->FindEquipment(kind) : nullptr;
    EquipmentData* record = info ? data->GetCarEquipmentData(kind, car) : nullptr;
    // A record exists only if the car and its equipment entry were found, so this one test also
    // covers the use of `info` below.
    if (!record) {
        DelegateNotEnoughCoins.Invoke();
        return false;
    }
    // At its last level (or past its list) an item has no upgrade to sell.
    const int level = record->level.GetValue();
    // Returns without an event, since a finished item is not a lack of coins. The level itself is
    // not raised in this method.
    if (!HasUpgradeFrom(*info, level)) return false;
    if (!SpendCoins(info->Prices[size_t(level)])) {
        DelegateNotEnoughCoins.Invoke();
        return false;
    }
    return true;
}

bool EconomicsManager::BuyCurrentCarEquipment(EquipmentEnum kind) {
    const DataController* data = Data();
    return data ? BuyEquipmentFor(data->ActiveVehicle(), kind) : false;
}

bool EconomicsManager::BuyEquipment(CarsEnum car, EquipmentEnum kind) { return BuyEquipmentFor(car, kind); }

bool EconomicsManager::BuyColor(int colorIndex) {
    const DataController* data = Data();
    const CarProperties* props = data ? data->GetCurrentCarProperties() : nullptr;
    // A bad index or a missing car gives a warning in the log instead of the not-enough event,
    // which is kept for a price that could not be paid.
    if (!props || colorIndex < 0 || size_t(colorIndex) >= props->colors.size()) {
        engine::Debug::LogWarning("economy: no paint " + std::to_string(colorIndex) + " on this car");
        return false;
    }
    if (!SpendCoins(props->colors[size_t(colorIndex)].price)) {
        DelegateNotEnoughCoins.Invoke();
        return false;
    }
    return true;
}

bool EconomicsManager::RentCurrentVehicle() {
    DataController* data = Data();
    const CarProperties* props = data ? data->GetCurrentCarProperties() : nullptr;
    CarsData* car = props ? data->GetCurrentCarData() : nullptr;
    if (!car) {
        DelegateNotEnoughCoins.Invoke();
        return false;
    }
    // Only a locked car is rented: a rental ends by locking the car again, which must never
    // take away a car the player owns, and a car already rented is not paid for twice.
    if (car->Access != VehicleAccess::Locked) return false;
    // The price is taken before Access changes, so a failed payment leaves the car locked.
    if (!SpendCoins(props->RentPrice)) {
        DelegateNotEnoughCoins.Invoke();
        return false;
    }
    car->Access = VehicleAccess::Rented;
    // The hook is tested first because calling an empty std::function throws.
    if (sendCarRentedAnalytics) sendCarRentedAnalytics(car->CarType);
    return true;
}

bool EconomicsManager::BuyCurrentVehicleForKeys() {
    DataController* data = Data();
    const CarProperties* props = data ? data->GetCurrentCarProperties() : nullptr;
    CarsData* car = props ? data->GetCurrentCarData() : nullptr;
    const int keys = props ? props->Keys.KeysNum : 0;
    // A negative key price is refused here, because subtracting it below would hand out keys.
    if (!car || keys < 0 || data->CurrentCarKeysNum().GetValue() < keys) {
        DelegateNotEnoughKeys.Invoke();
        return false;
    }
    data->SetCurrentCarKeysNum(data->CurrentCarKeysNum() - keys);
    car->Access = VehicleAccess::Unlocked;
    if (sendCarUnlockedAnalytics) sendCarUnlockedAnalytics(car->CarType);
    return true;
}

bool EconomicsManager::BuyVehicleForKeys(CarsEnum carType) {
    DataController* data = Data();
    const CarProperties* props = data ? data->GetCarProperties(carType) : nullptr;
    CarsData* car = props ? data->GetCarData(carType) : nullptr;
    if (!car || !CanBuyWithKeys(props->Keys.KeysNum, *car)) {
        DelegateNotEnoughKeys.Invoke();
        return false;
    }
    car->Access = VehicleAccess::Unlocked;
    return true;
}

// Answers false without raising an event, so a caller that wants the shortage shown has to do it.
bool EconomicsManager::BuyWithCoins(int price) { return SpendCoins(price); }

bool EconomicsManager::BuyWithNuts(int price) {
    // The price and the controller are tested before CanBuyWithNuts, so only a real shortage
    // reaches its event.
    if (price < 0 || !Data() || !CanBuyWithNuts(price)) return false;
    SetHardCurrency(AddToBalance(HardCurrency(), -int64_t(price)));
    return true;
}

bool EconomicsManager::BuyCurrentVehicle() {
    DataController* data = Data();
    const CarProperties* props = data ? data->GetCurrentCarProperties() : nullptr;
    CarsData* car = props ? data->GetCurrentCarData() : nullptr;
    // The car is tested first, so no coins leave the balance when there is no record to unlock.
    if (!car || !SpendCoins(props->Price)) {
        DelegateNotEnoughCoins.Invoke();
        return false;
    }
    car->Access = VehicleAccess::Unlocked;
    return true;
}

bool EconomicsManager::UnlockMap(int trackId) {
    if (!IsEnoughExpToUnlockMap(trackId)) return false;
    // Data() needs no test here, because the check above fails without a controller. Experience is
    // only compared with the threshold and is not spent.
    TrackSave* save = Data()->GetTrackSave(trackId);
    if (!save) return false;
    save->State = TrackState::Unlocked;
    return true;
}

void EconomicsManager::AddBlueprint(const Blueprint& blueprint) {
    DataController* data = Data();
    const CarProperties* props = data ? data->GetCarProperties(blueprint.CarType) : nullptr;
    // Parts for a kind the car does not have are dropped silently, but the inventory is still
    // rebuilt below.
    if (props && props->FindEquipment(blueprint.BlueprintType)) {
        if (EquipmentData* record = data->GetCarEquipmentData(blueprint.BlueprintType, blueprint.CarType)) {
            record->Stuck = record->Stuck + blueprint.Amount;
        }
    }
    if (rebuildInventory) rebuildInventory();
}

// ---- Other

int EconomicsManager::GetStuntsBonus() const {
    const GameManager* manager = GameManager::Instance();
    const StuntDetector* stunts = manager ? manager->StuntsDetector.Get() : nullptr;
    if (!stunts) return 0;
    // Every flip landed this run is paid, not only the first flight of each kind.
    int64_t flips = 0;
    for (const Flip& flip : stunts->SavedFlips) flips += int64_t(flip.Count) * Stunts.FlipValue;
    // The jump part is cut to whole coins before the flips are added. With 0.5 per metre, 37
    // metres give 18.5, cut to 18; three flips at 100 make the total 318.
    const double jumps = std::trunc(double(Stunts.JumpValue * float(stunts->JumpProps.TotalDistance)));
    const double bonus = double(flips) + (std::isfinite(jumps) ? jumps : 0.0);
    // The sum is limited before the cast, because converting a double outside the range of int is
    // undefined. A distance that is not finite has already been counted as 0.
    return int(std::clamp(bonus, 0.0, double(INT_MAX)));
}

void EconomicsManager::PayRewards(std::span<const TaskReward> rewards) {
    DataController* data = Data();
    for (const TaskReward& reward : rewards) {
        switch (reward.currency) {
            // Each reward is booked and announced by itself, so two coin rewards raise two events.
            // Experience has no event here.
            case CurrencyType::Soft: SetCoinsCount(AddToBalance(CoinsCount(), reward.value)); break;
            case CurrencyType::Hard: SetHardCurrency(AddToBalance(HardCurrency(), reward.value)); break;
            case CurrencyType::Experience:
                if (data) data->SetExperienceNum(AddToBalance(data->ExperienceNum(), reward.value));
                break;
            case CurrencyType::LootBox:
            // These kinds change no balance here and are passed over.
            case CurrencyType::Ads: break;
        }
    }
    // One save after the loop covers all the rewards. It also happens when the span is empty.
    if (data) data->SaveGameData();
}

int EconomicsManager::BlueprintsAvailable() const {
    if (!CollectedBlueprints) return 0;
    int sum = 0;
    for (const auto& [kind, value] : *CollectedBlueprints) sum += value;
    return sum;
}

void EconomicsManager::AddBlueprintToDictionary(EquipmentEnum kind, int value) {
    // The map is created only when absent, since emplace on an existing one would discard its
    // counts. A new kind starts at 0, so adding 2 and then 3 gives 5.
    if (!CollectedBlueprints) CollectedBlueprints.emplace();
    (*CollectedBlueprints)[kind] += value;
}
