#pragma once
// One deal of the garage shop: a payment paired with a reward, a list of conditions deciding
// whether it may be offered, a lifetime once offered, and a small record in the save (state and
// expiry, under the offer's Hash). Offers are data assets that live for the whole process, so
// their run-time state and callbacks survive scene changes.
//
// A permanent offer always reads Active, ignores every state change and never expires. The
// purchase runs as a routine on the offers system: 0.1 s after the payment succeeded the offer
// turns Purchased (unless the payment is consumable), the reward is paid, the game saves once
// and the system is told. While that runs the offer refuses further clicks, and an offer that
// opens a loot box is refused before payment while another box is opening or about to.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock/date_time.h"
#include "core/save/save_enums.h"
#include "platform/engine/routine.h"

class BasicOffer;
struct OfferData;

// Which players an offer is meant for; the system holds one value of these flags.
enum class MindSetEnum : int32_t { None = 0, NonPayer = 1, Fry = 2, Dolphins = 4, Whales = 8 };

class IOfferCondition {
public:
    virtual ~IOfferCondition() = default;
    // May change the offer's state while testing it (the expiry condition does).
    virtual bool IsConditionSatisfied(BasicOffer& offer) = 0;
};

class IOfferReward {
public:
    virtual ~IOfferReward() = default;
    virtual void PayReward() = 0;
    // The number a tile shows as the deal's value.
    virtual int GetRewardValue() const = 0;
    virtual std::string GetRewardType() const = 0;
    // Whether paying opens a loot box (which must not start while another box is opening).
    virtual bool OpensLootBox() const { return false; }
};

class AbstractOfferPayment {
public:
    virtual ~AbstractOfferPayment() = default;
    std::function<void()> OnPaymentSuccess;
    bool IsConsumable = false;  // a consumable payment leaves the offer buyable again

    virtual void Initialize(IOfferReward&) {}
    // Takes the payment and calls `onSuccess` once it is made; a refused payment never calls it.
    virtual void ProcessPayment(std::function<void()> onSuccess) { OnPaymentSuccess = std::move(onSuccess); }
    // The price as a tile shows it, sprite tags included.
    virtual std::string GetPaymentCost() const = 0;
    // The sprite name of the currency; empty for none.
    virtual std::string GetCurrencyIcon() const = 0;
    virtual float GetPrice() const = 0;
    virtual std::string GetCurrency() const = 0;
};

class BasicOffer {
public:
    // The expiry of an offer never activated: 1 January 1601, long past.
    static DateTime ZeroDate();

    std::string name;  // the asset's name, written into a new record
    int Hash = 0;
    bool Permanent = false;
    std::string Description;  // an editor label
    std::unique_ptr<AbstractOfferPayment> Payment;
    std::unique_ptr<IOfferReward> Reward;
    std::vector<std::unique_ptr<IOfferCondition>> Conditions;
    std::string OfferPrefab;  // the tile's template
    int LifeTime = 0;         // minutes Active after activation
    int CuldownTime = 0;      // not read
    bool Initialized = false;

    // The callbacks of the tile showing the offer; each binding replaces the previous one.
    // `owner` names the binder, so a tile going away clears only its own binding.
    void BindStateUpdated(std::function<void()> callback, const void* owner);
    void BindPayReward(std::function<void()> callback, const void* owner);
    void UnbindStateUpdated(const void* owner);
    bool HasStateUpdated() const { return bool(onStateUpdated_); }
    const void* StateUpdatedOwner() const { return stateOwner_; }

    // A permanent offer reads Active. Writing: a permanent offer ignores it; Active stamps the
    // expiry (only when not Active already); then the record is written and the tile told.
    OfferStateEnum State() const;
    void SetState(OfferStateEnum value);

    // Loads the record and derives the state from the conditions; `reset` first sends a
    // Purchased or Active offer back to Inactive.
    void Init(bool reset);
    // The record under Hash (made when missing); null without a data controller.
    OfferData* LoadOfferData();
    OfferData* SaveOfferData();
    // The expiry test of the clock's tick: Expired one second after the stored expiry.
    void UpdateTimer();
    DateTime GetTimeToExpired();
    float TimeRemaining();
    void Activate();
    void UpdateState() {}

    // The tile's click: starts the purchase unless one is under way (or, for a box offer, a box
    // is opening or about to).
    void OnClick();
    void PayRewardWrapper();
    engine::Routine PayRewards();
    bool PurchaseUnderWay() const { return purchaseUnderWay_; }

private:
    static DateTime Now();

    OfferStateEnum state_ = OfferStateEnum::Inactive;
    bool cached_ = false;  // the record was loaded once
    DateTime timeToBeExpired_ = ZeroDate();
    std::function<void()> onStateUpdated_;
    std::function<void()> onPayReward_;
    const void* stateOwner_ = nullptr;
    bool purchaseUnderWay_ = false;
};

// An authored list of offers; an offer belongs to one collection.
class OffersCollection {
public:
    std::vector<BasicOffer*> OfferCollection;
    std::string Description = "Special Offers";

    void Init(bool reset);
    void TimerTick();
};
