#pragma once
// The exchangeable pieces of an offer: six conditions, four payments (a rewarded ad, coins, hard
// currency, nothing) and three rewards (coins, hard currency, a loot box opened at once).
//
// A box reward gives the pity box on every PityValue-th box bought through offers (the 1st, the
// 5th, ... with 4), counted in the save. With ApplyReward on, the opened cards are also put to
// use once the opening ends: key cards unlock their car when enough keys are held, blueprint
// cards buy the item's next level as the equipment screen does (parts and coins) and equip an
// owned item while a place is free, and the car of the last card naming one is shown.

#include <optional>
#include <string>

#include "core/save/save_enums.h"
#include "platform/engine/event.h"
#include "progression/loot_box_records.h"
#include "progression/offers/basic_offer.h"

// The places for fitted equipment on a car.
inline constexpr int kEquipmentPlaces = 3;

// An inclusive range of whole numbers.
struct IntRange {
    int x = 0;
    int y = 0;
};

class OfferConditionCarLocked : public IOfferCondition {
public:
    CarsEnum vehicle = CarsEnum::Tractor;
    // Locked or rented.
    bool IsConditionSatisfied(BasicOffer& offer) override;
};

class OfferConditionDaysInGame : public IOfferCondition {
public:
    IntRange DaysInGame;  // whole days after the first session
    bool IsConditionSatisfied(BasicOffer& offer) override;
};

// Holds while the offer's stored expiry lies ahead; otherwise sets the offer Expired.
class OfferConditionExpired : public IOfferCondition {
public:
    bool IsConditionSatisfied(BasicOffer& offer) override;
};

class OfferConditionLootboxUnlockedCount : public IOfferCondition {
public:
    IntRange LootboxBounds;  // boxes opened so far
    bool IsConditionSatisfied(BasicOffer& offer) override;
};

// Holds when Value contains every flag of the system's mindset.
class OfferConditionMindset : public IOfferCondition {
public:
    MindSetEnum Value = MindSetEnum::None;
    bool IsConditionSatisfied(BasicOffer& offer) override;
};

class OfferConditionSessions : public IOfferCondition {
public:
    IntRange SessionsCount;
    bool IsConditionSatisfied(BasicOffer& offer) override;
};

// Watching a rewarded ad to the end pays; closing it early or having none loaded pays nothing.
class OfferPaymentAd : public AbstractOfferPayment {
public:
    static constexpr const char* kSprite = "ui_garage_advertisment";
    void ProcessPayment(std::function<void()> onSuccess) override;
    std::string GetPaymentCost() const override;
    std::string GetCurrencyIcon() const override;
    float GetPrice() const override { return 0.0f; }
    std::string GetCurrency() const override { return "ads"; }
};

class OfferPaymentCoins : public AbstractOfferPayment {
public:
    static constexpr const char* kSprite = "ui_garage_coin";
    int Price = 0;
    void ProcessPayment(std::function<void()> onSuccess) override;
    std::string GetPaymentCost() const override;
    std::string GetCurrencyIcon() const override;
    float GetPrice() const override { return float(Price); }
    std::string GetCurrency() const override { return "coins"; }
};

// Short of hard currency, the hard-currency display shakes.
class OfferPaymentNuts : public AbstractOfferPayment {
public:
    static constexpr const char* kSprite = "ui_garage_currency_hard";
    int Price = 0;
    void ProcessPayment(std::function<void()> onSuccess) override;
    std::string GetPaymentCost() const override;
    std::string GetCurrencyIcon() const override;
    float GetPrice() const override { return float(Price); }
    std::string GetCurrency() const override { return "nuts"; }
};

class OfferPaymentFree : public AbstractOfferPayment {
public:
    void ProcessPayment(std::function<void()> onSuccess) override;
    std::string GetPaymentCost() const override;
    std::string GetCurrencyIcon() const override { return {}; }
    float GetPrice() const override { return 0.0f; }
    std::string GetCurrency() const override { return "free"; }
};

class OfferRewardCoins : public IOfferReward {
public:
    int Value = 0;
    void PayReward() override;
    int GetRewardValue() const override { return Value; }
    std::string GetRewardType() const override { return "coins"; }
};

class OfferRewardNuts : public IOfferReward {
public:
    int Value = 0;
    void PayReward() override;
    int GetRewardValue() const override { return Value; }
    std::string GetRewardType() const override { return "nuts"; }
};

class OfferRewardLootBox : public IOfferReward {
public:
    const LootBoxScriptableObj* Value = nullptr;
    const LootBoxScriptableObj* PityLootBox = nullptr;  // may be unset
    int PityValue = 4;                                  // at least 1
    bool ApplyReward = false;
    std::optional<LootBoxReward> reward;  // the cards of the last purchase's opening

    ~OfferRewardLootBox() override;
    void PayReward() override;
    int GetRewardValue() const override { return 0; }
    std::string GetRewardType() const override { return "lootbox"; }
    bool OpensLootBox() const override { return true; }
    // The box the next purchase opens, by the pity counter before it.
    const LootBoxScriptableObj* ChooseBox(int pityCounter) const;
    // The end of the opening's presentation: puts the cards to use when asked to, once.
    void OnLootBoxOpenDone();

private:
    void ApplyCards(const LootBoxReward& cards);
    void StopListening();
    engine::EventToken doneToken_;
    bool listening_ = false;
};
