#pragma once
// EconomicsManager: the one place where coins, hard currency, experience, car keys and blueprint
// parts are earned, compared with prices and spent. It keeps no balance of its own: every read
// and write goes to the data controller's save, so an adopted cloud save is seen at once. Every
// change of coins or hard currency is announced with the new value, the change and whether it
// was income; a purchase the player cannot afford answers false and raises a not-enough event
// that the currency displays turn into a shake. Prices come from the current car's tables in
// the car table.
//
// Purchases never save: the interface action that called them saves once it has applied the
// purchase. Only PayRewards saves. A purchase either takes the whole price or changes nothing,
// and no purchase takes a balance below zero.

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "core/patterns/singleton_pattern.h"
#include "core/save/data_controller.h"
#include "core/security/safe_int.h"
#include "platform/engine/animation_curve.h"
#include "platform/engine/event.h"
#include "progression/economics_records.h"

class EconomicsManager : public DesignPatterns::SingletonPattern<EconomicsManager> {
public:
    engine::Event<int, int, bool> CoinsAmountChangedEvent;  // new value, change, isIncome
    engine::Event<int, int, bool> NutsAmountChangedEvent;
    engine::Event<> NotEnoughHardCurrencyDelegate;
    engine::Event<> DelegateNotEnoughCoins;
    engine::Event<> DelegateNotEnoughKeys;

    // Editor data (assets/economics.json).
    std::vector<Denomination> DenominationList;
    StuntRewards Stunts;
    BlueprintTypeRandomizer* BlueprintRandomizer = nullptr;
    // Coin nominal by pickup point index, and loot-box point index by boxes picked up so far.
    engine::AnimationCurve CoinTrackIndexToNominal;
    engine::AnimationCurve LootboxCollectedToDropIndex;
    std::optional<std::map<EquipmentEnum, int>> CollectedBlueprints;

    // Outside parts told of a change; empty until they exist.
    std::function<void(CarsEnum)> sendCarRentedAnalytics;
    std::function<void(CarsEnum)> sendCarUnlockedAnalytics;
    std::function<void()> rebuildInventory;

    // Takes the editor data from the loaded economics settings, when there are any.
    void ApplySettings(const EconomicsSettingsScriptableObj& settings);

    // ---- Balances
    // 0 without a data controller.
    Security::SafeInt CoinsCount() const;
    void SetCoinsCount(Security::SafeInt value);
    Security::SafeInt HardCurrency() const;
    void SetHardCurrency(Security::SafeInt value);

    // ---- Checks
    bool CanBuy(int price) const;
    // Raises NotEnoughHardCurrencyDelegate when short.
    bool CanBuyWithNuts(int price);
    bool CanBuyWithKeys(int keys, const CarsData& car) const;
    bool CanBuyWithKeysCurrentCar(int keys) const;
    // Whether the current car's component can be bought at `grade` (past its list: false).
    bool CanBuyUpgrade(int grade, CarComponentsEnum component);
    bool IsEnoughMoneyToBuyAnyComponent() const;
    // The coin price of the equipment kind at `level` (held inside the list); 0 when the current
    // car lacks the kind or has no prices for it.
    float GetEquipmentPrice(EquipmentEnum kind, int level) const;
    bool IsEnoughMoneyToBuyEquipment(EquipmentEnum kind) const;
    bool IsEnoughMoneyToBuyAnyEquipment() const;
    bool IsEnoughKeysToBuyAnyCar() const;
    bool IsEnoughMoneyToBuyAnyCar() const;
    bool IsEnoughExpToUnlockMap(int trackId) const;

    // ---- Purchases and grants (none saves)
    [[nodiscard]] bool BuyUpgrade(int grade, CarComponentsEnum component);
    [[nodiscard]] bool BuyCurrentCarEquipment(EquipmentEnum kind);
    [[nodiscard]] bool BuyEquipment(CarsEnum car, EquipmentEnum kind);
    [[nodiscard]] bool BuyColor(int colorIndex);
    [[nodiscard]] bool RentCurrentVehicle();
    [[nodiscard]] bool BuyCurrentVehicleForKeys();
    // Unlocks the car when it has enough keys; the keys stay.
    [[nodiscard]] bool BuyVehicleForKeys(CarsEnum car);
    [[nodiscard]] bool BuyWithCoins(int price);
    [[nodiscard]] bool BuyWithNuts(int price);
    [[nodiscard]] bool BuyCurrentVehicle();
    [[nodiscard]] bool UnlockMap(int trackId);
    void UnlockMaps() {}
    void AddBlueprint(const Blueprint& blueprint);

    // ---- Other
    // The coins the stunts of the run now ending are worth.
    int GetStuntsBonus() const;
    // Pays coins, hard currency and experience in order, then saves once.
    void PayRewards(std::span<const TaskReward> rewards);
    int BlueprintsAvailable() const;
    void AddBlueprintToDictionary(EquipmentEnum kind, int value);

private:
    // The current car's price of the component at `grade`; nullopt past its list, and nullopt
    // with a not-enough-coins event when the car has no such component.
    std::optional<int> UpgradePrice(int grade, CarComponentsEnum component);
    const EquipmentInfo* CurrentCarEquipment(EquipmentEnum kind) const;
    // Whether some locked car of the save passes `affordable`.
    bool AnyLockedCar(const std::function<bool(const CarsData&, const CarProperties&)>& affordable) const;
    bool BuyEquipmentFor(CarsEnum car, EquipmentEnum kind);
    // Takes `price` coins; false, changing nothing, when it is negative or more than there is.
    bool SpendCoins(int price);
};
