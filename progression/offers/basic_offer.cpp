/*
 * Takes a shop offer from its conditions through activation and expiry to the paid reward. Init
 * works out the state, SetState changes it later, and both write it to the save record under Hash,
 * from which the expiry tests read their date. A click passes to the payment, whose success
 * callback asks the offers system to start the purchase; PayRewards then does the rest over time.
 */
#include "progression/offers/basic_offer.h"

#include <algorithm>

#include "core/clock/time_manager.h"
#include "core/save/data_controller.h"
#include "core/save/save_records.h"
#include "platform/engine/log.h"
#include "progression/loot_box_system.h"
#include "progression/offers/offers_system.h"

DateTime BasicOffer::ZeroDate() { return JsonDateTime{}; }

DateTime BasicOffer::Now() {
    const TimeManager* clock = TimeManager::Instance();
    // Without a time manager the system clock stands in, so dates can still be compared.
    return clock ? clock->Now() : std::chrono::system_clock::now();
}

void BasicOffer::BindStateUpdated(std::function<void()> callback, const void* owner) {
    onStateUpdated_ = std::move(callback);
    stateOwner_ = owner;
}

void BasicOffer::BindPayReward(std::function<void()> callback, const void*) { onPayReward_ = std::move(callback); }

void BasicOffer::UnbindStateUpdated(const void* owner) {
    // A tile made later may have taken the offer over; its binding stays.
    if (stateOwner_ != owner) return;
    onStateUpdated_ = nullptr;
    stateOwner_ = nullptr;
}

OfferStateEnum BasicOffer::State() const { return Permanent ? OfferStateEnum::Active : state_; }

void BasicOffer::SetState(OfferStateEnum value) {
    if (Permanent) return;
    // Only the step into Active stamps the expiry, so setting Active again does not prolong the
    // offer. With a LifeTime of 90, activation at 12:00 gives 13:30.
    if (value == OfferStateEnum::Active && state_ != OfferStateEnum::Active) {
        timeToBeExpired_ = Now() + std::chrono::minutes(LifeTime);
    }
    state_ = value;
    SaveOfferData();
    // Called last, so a tile that reads the offer from its callback finds the new state already
    // recorded.
    if (onStateUpdated_) onStateUpdated_();
}

OfferData* BasicOffer::LoadOfferData() {
    DataController* data = DataController::Instance();
    if (!data) {
        engine::Debug::LogError(std::string("offer ") + name + ": no data controller");
        return nullptr;
    }
    OfferData* record = data->GetOfferData(Hash);
    // An offer seen for the first time gets a record made from its current members, which are then
    // read back below like any other.
    if (!record) record = SaveOfferData();
    if (!record) return nullptr;
    cached_ = true;
    state_ = record->State;
    timeToBeExpired_ = record->TimeToBeExpired();
    return record;
}

OfferData* BasicOffer::SaveOfferData() {
    DataController* data = DataController::Instance();
    if (!data) {
        engine::Debug::LogError(std::string("offer ") + name + ": no data controller");
        return nullptr;
    }
    if (!data->GetOfferData(Hash)) data->SetOfferData(Hash, OfferData{name, state_, JsonDateTime{}, 0});
    // Looked up again after the insertion, so the writes below go to the record the controller
    // holds and not to the temporary passed in.
    OfferData* record = data->GetOfferData(Hash);
    if (!record) return nullptr;
    cached_ = true;
    record->State = Permanent ? OfferStateEnum::Active : state_;
    // A date already past is never written over the one stored.
    if (timeToBeExpired_ != ZeroDate() && timeToBeExpired_ > Now()) record->SetTimeToBeExpired(timeToBeExpired_);
    return record;
}

void BasicOffer::Init(bool reset) {
    Initialized = true;
    LoadOfferData();
    if (reset && (state_ == OfferStateEnum::Purchased || state_ == OfferStateEnum::Active)) {
        state_ = OfferStateEnum::Inactive;
    }
    // Eligible is never trusted from the save: it drops to Inactive here and is earned again from
    // the conditions below.
    if (!Permanent && state_ == OfferStateEnum::Eligible) state_ = OfferStateEnum::Inactive;
    // Every condition is asked, even after one failed: the expiry condition acts when asked.
    bool hold = true;
    for (const auto& condition : Conditions) {
        if (condition && !condition->IsConditionSatisfied(*this)) hold = false;
    }
    // Read after the loop because a condition may have changed the state. A failed condition
    // withdraws an Active offer, while Purchased and Expired stay as they are.
    if (!hold && (Permanent || state_ == OfferStateEnum::Active)) state_ = OfferStateEnum::Inactive;
    if (!Permanent && state_ == OfferStateEnum::Inactive && hold) state_ = OfferStateEnum::Eligible;
    // Saves directly instead of going through SetState, so the tile's callback is not run from
    // here.
    SaveOfferData();
}

void BasicOffer::UpdateTimer() {
    if (!cached_) LoadOfferData();
    // The added second delays expiry: half a second past the date 0.5 s still remains, and at one
    // second past it the rest is 0 and the offer expires.
    const auto remaining = GetTimeToExpired() - Now() + std::chrono::seconds(1);
    if (std::chrono::duration<double>(remaining).count() < 0.01 && state_ != OfferStateEnum::Expired) {
        SetState(OfferStateEnum::Expired);
    }
}

DateTime BasicOffer::GetTimeToExpired() {
    if (!cached_) LoadOfferData();
    DataController* data = DataController::Instance();
    const OfferData* record = data ? data->GetOfferData(Hash) : nullptr;
    // A missing record gives the zero date, which lies in the past, so TimeRemaining then returns
    // 0.
    return record ? record->TimeToBeExpired() : ZeroDate();
}

float BasicOffer::TimeRemaining() {
    const double left = std::chrono::duration<double>(GetTimeToExpired() - Now()).count();
    return float(std::max(left, 0.0));
}

void BasicOffer::Activate() {
    if (Permanent || state_ == OfferStateEnum::Active) return;
    SetState(OfferStateEnum::Active);
}

void BasicOffer::OnClick() {
    if (!Payment || !Reward) {
        engine::Debug::LogError(std::string("offer ") + name + ": no payment or reward");
        return;
    }
    if (purchaseUnderWay_) {
        engine::Debug::Log(std::string("offer ") + name + ": the purchase is still under way");
        return;
    }
    // Checked before any payment is taken, because a box that could not open would already have
    // been paid for.
    if (Reward->OpensLootBox()) {
        const LootBoxSystem* boxes = LootBoxSystem::Instance();
        const OffersSystem* system = OffersSystem::Instance();
        if ((boxes && boxes->UnboxingInProgress) || (system && system->BoxPurchasePending())) {
            engine::Debug::Log(std::string("offer ") + name + ": a loot box is opening; try again after it");
            return;
        }
    }
    Payment->Initialize(*Reward);
    // The callback holds a plain pointer to the offer, so the offer must outlive the payment.
    Payment->ProcessPayment([this] { PayRewardWrapper(); });
}

void BasicOffer::PayRewardWrapper() {
    OffersSystem* system = OffersSystem::Instance();
    if (!system) {
        engine::Debug::LogError(std::string("offer ") + name +
                                ": paid, but there is no offers system to pay the reward");
        return;
    }
    system->StartPurchase(*this);
}

engine::Routine BasicOffer::PayRewards() {
    purchaseUnderWay_ = true;
    const bool opensBox = Reward && Reward->OpensLootBox();
    // Announced before the wait, so that other box offers are refused during the delay as well.
    if (OffersSystem* system = OffersSystem::Instance(); system && opensBox) system->BoxPurchaseStarted();
    if (onPayReward_) onPayReward_();
    co_await engine::WaitForSeconds{0.1f};  // scaled: a paused game waits
    if (!Payment->IsConsumable) SetState(OfferStateEnum::Purchased);
    if (Reward) Reward->PayReward();
    // Looked up again, since the system found before the wait may be gone by now.
    OffersSystem* system = OffersSystem::Instance();
    if (system && opensBox) system->BoxPurchaseOpened();
    // Saving after both the state change and the reward puts the two into the same save.
    if (DataController* data = DataController::Instance()) data->SaveGameData();
    // Cleared before the system is told, so anything that call triggers finds the offer open to
    // clicks again.
    purchaseUnderWay_ = false;
    if (system) system->OnOfferPurchased(*this);
}

void OffersCollection::Init(bool reset) {
    for (BasicOffer* offer : OfferCollection) offer->Init(reset);
}

void OffersCollection::TimerTick() {
    for (BasicOffer* offer : OfferCollection) offer->UpdateTimer();
}
