/*
 * Supplies the behaviour behind an offer's conditions, payments and rewards. Conditions read the
 * save, the clock or the offers system and answer yes or no, and the expiry one also changes the
 * offer's state. A payment passes the success callback to its base class, then runs it once the
 * price is met. Coin and nut rewards raise a balance at once, while a box reward spans two steps:
 * PayReward starts the opening and keeps the cards, and the done event later puts them to use. The
 * pity counter in the save links one box purchase to the next.
 */
#include "progression/offers/offer_kinds.h"

#include <algorithm>

#include "core/clock/time_manager.h"
#include "core/data/car_properties.h"
#include "core/events/event_trigger_creator.h"
#include "core/extensions/extensions.h"
#include "core/localization/localization_dic.h"
#include "core/save/data_controller.h"
#include "core/style/style.h"
#include "platform/engine/log.h"
#include "progression/economics_manager.h"
#include "progression/loot_box_system.h"
#include "progression/offers/offers_system.h"
#include "services/ads/ad_manager.h"
#include "vehicle/hud/run_hud.h"

namespace {

// Prefers the game's clock over the system's, which serves only while no TimeManager exists.
DateTime Now() {
    const TimeManager* clock = TimeManager::Instance();
    return clock ? clock->Now() : std::chrono::system_clock::now();
}

// Both ends count: {3, 5} accepts 3, 4 and 5. The default {0, 0} accepts only 0, and a range with
// x above y accepts nothing.
bool Within(int value, const IntRange& range) { return range.x <= value && value <= range.y; }

// Without a dictionary the key itself becomes the text, so a label is still shown.
std::string Localized(std::string_view key) {
    const LocalizationDic* texts = LocalizationDic::Instance();
    return texts ? texts->Text(key) : std::string(key);
}

// An empty result means that there is no style or that it has no sprite for this currency.
std::string CurrencySprite(CurrencyType currency) {
    const Style* style = Style::Instance();
    if (!style) return {};
    const auto it = style->currencySprites.find(currency);
    return it == style->currencySprites.end() ? std::string() : it->second;
}

// The payment's price text: digits followed by the currency's sprite.
std::string PriceText(int price, const char* sprite) {
    std::string text = std::to_string(price);
    text += SpriteTag(sprite);
    return text;
}

}  // namespace

// ---- Conditions

bool OfferConditionCarLocked::IsConditionSatisfied(BasicOffer&) {
    DataController* data = DataController::Instance();
    const CarsData* car = data ? data->GetCarData(vehicle) : nullptr;
    // A car without a save record fails the condition rather than counting as locked.
    if (!car) return false;
    return car->Access == VehicleAccess::Locked || car->Access == VehicleAccess::Rented;
}

bool OfferConditionDaysInGame::IsConditionSatisfied(BasicOffer&) {
    DataController* data = DataController::Instance();
    if (!data) return false;
    const DateTime now = Now();
    const DateTime first = data->GetSessionsData().FirstSessionDate(now);
    using Days = std::chrono::duration<int64_t, std::ratio<86400>>;
    // Days are spans of 86400 seconds from the first session, not calendar days. With {1, 3} the
    // condition holds from 24 hours after it up to and including 72 hours.
    if (now < first + Days(DaysInGame.x)) return false;
    return now <= first + Days(DaysInGame.y);
}

// Not a pure test: a failed check moves the offer to Expired. An expiry equal to the current time
// already counts as past.
bool OfferConditionExpired::IsConditionSatisfied(BasicOffer& offer) {
    if (offer.GetTimeToExpired() > Now()) return true;
    offer.SetState(OfferStateEnum::Expired);
    return false;
}

bool OfferConditionLootboxUnlockedCount::IsConditionSatisfied(BasicOffer&) {
    const DataController* data = DataController::Instance();
    return data && Within(data->LootBoxesOpenedCount().GetValue(), LootboxBounds);
}

bool OfferConditionMindset::IsConditionSatisfied(BasicOffer&) {
    const OffersSystem* system = OffersSystem::Instance();
    const int wanted = system ? int(system->MindSet) : 0;
    // The wanted flags must all be present in Value, and extra ones do no harm. A mindset of 3
    // accepts a Value of 3 or 7 but not 1; a mindset of 0 accepts any Value.
    return (int(Value) & wanted) == wanted;
}

bool OfferConditionSessions::IsConditionSatisfied(BasicOffer&) {
    DataController* data = DataController::Instance();
    return data && Within(data->GetSessionsData().SessionsCount, SessionsCount);
}

// ---- Payments

void OfferPaymentAd::ProcessPayment(std::function<void()> onSuccess) {
    // The callback goes to the base class first, because the ad's handler below reads
    // OnPaymentSuccess only when the reward arrives.
    AbstractOfferPayment::ProcessPayment(std::move(onSuccess));
    AdManager* ads = AdManager::Instance();
    if (!ads) {
        engine::Debug::LogWarning("offers: no ad manager; the ad offer is not paid");
        return;
    }
    // Success is reported from the ad's reward handler, not from this call. The handler captures
    // this, so the payment has to outlive the ad.
    ads->ShowRewardedAd([this](const services::RewardedAd&, const services::AdReward&) {
        if (OnPaymentSuccess) OnPaymentSuccess();
    });
}

std::string OfferPaymentAd::GetPaymentCost() const {
    std::string text = Localized("UI Free");
    text += ' ';
    text += SpriteTag(kSprite);
    return text;
}

std::string OfferPaymentAd::GetCurrencyIcon() const { return CurrencySprite(CurrencyType::Ads); }

void OfferPaymentCoins::ProcessPayment(std::function<void()> onSuccess) {
    AbstractOfferPayment::ProcessPayment(std::move(onSuccess));
    EconomicsManager* economy = EconomicsManager::Instance();
    // The order of the tests matters: the coins are charged first, and the callback runs only if
    // that succeeded.
    if (economy && economy->BuyWithCoins(Price) && OnPaymentSuccess) OnPaymentSuccess();
}

std::string OfferPaymentCoins::GetPaymentCost() const { return PriceText(Price, kSprite); }
std::string OfferPaymentCoins::GetCurrencyIcon() const { return CurrencySprite(CurrencyType::Soft); }

void OfferPaymentNuts::ProcessPayment(std::function<void()> onSuccess) {
    AbstractOfferPayment::ProcessPayment(std::move(onSuccess));
    EconomicsManager* economy = EconomicsManager::Instance();
    // As with coins, a refused charge ends here and the reward callback is not run.
    if (economy && economy->BuyWithNuts(Price) && OnPaymentSuccess) OnPaymentSuccess();
}

std::string OfferPaymentNuts::GetPaymentCost() const { return PriceText(Price, kSprite); }
std::string OfferPaymentNuts::GetCurrencyIcon() const { return CurrencySprite(CurrencyType::Hard); }

void OfferPaymentFree::ProcessPayment(std::function<void()> onSuccess) {
    AbstractOfferPayment::ProcessPayment(std::move(onSuccess));
    // Nothing to wait for, so the callback runs before ProcessPayment returns.
    if (OnPaymentSuccess) OnPaymentSuccess();
}

std::string OfferPaymentFree::GetPaymentCost() const { return Localized("UI Free"); }

// ---- Rewards

void OfferRewardCoins::PayReward() {
    EconomicsManager* economy = EconomicsManager::Instance();
    if (!economy) return;
    // Written as a new total: a balance of 1000 and a Value of 500 set 1500.
    economy->SetCoinsCount(economy->CoinsCount().GetValue() + Value);
}

void OfferRewardNuts::PayReward() {
    EconomicsManager* economy = EconomicsManager::Instance();
    if (!economy) return;
    economy->SetHardCurrency(economy->HardCurrency().GetValue() + Value);
}

// The done handler captures this, so it must be removed before the reward goes away.
OfferRewardLootBox::~OfferRewardLootBox() { StopListening(); }

const LootBoxScriptableObj* OfferRewardLootBox::ChooseBox(int pityCounter) const {
    // The counter holds the purchases made before this one. With PityValue 4, counters 0, 4 and 8
    // choose the pity box and 1, 2 and 3 choose Value. The test for a positive step keeps a zero
    // divisor away from Mod.
    if (PityLootBox && PityValue > 0 && Extensions::Mod(pityCounter, PityValue) == 0) return PityLootBox;
    return Value;
}

void OfferRewardLootBox::PayReward() {
    // Cards of an earlier purchase are dropped first, so a done event cannot apply them again.
    reward.reset();
    LootBoxSystem* boxes = LootBoxSystem::Instance();
    DataController* data = DataController::Instance();
    if (!boxes || !data || !Value) {
        engine::Debug::LogError("offers: no loot-box system, data controller or box; the box offer opens nothing");
        return;
    }
    // Leaves a single handler when a purchase follows one whose opening has not ended.
    StopListening();
    // Subscribed before the opening starts, so that its end cannot be missed.
    doneToken_ = boxes->OnLootBoxOpenDone.Add([this](const LootBoxDescription&) { OnLootBoxOpenDone(); });
    listening_ = true;
    const int counter = data->PityCounter();
    const LootBoxScriptableObj* box = ChooseBox(counter);
    boxes->OpenLootBoxImmediately(*box, 0.1f, [this](const LootBoxReward& cards) { reward = cards; });
    // Advances by one per opening, whichever box was chosen; the early return above leaves it as
    // it was.
    data->SetPityCounter(counter + 1);
}

void OfferRewardLootBox::StopListening() {
    // The flag makes repeated calls harmless, as the destructor, PayReward and the done handler
    // all come here.
    if (!listening_) return;
    listening_ = false;
    // At exit the loot-box system may be gone before the offers.
    if (LootBoxSystem* boxes = LootBoxSystem::Instance()) boxes->OnLootBoxOpenDone.Remove(doneToken_);
}

void OfferRewardLootBox::OnLootBoxOpenDone() {
    // Unsubscribing first makes the cards count once, even if other boxes are opened later.
    StopListening();
    if (!ApplyReward || !reward) return;
    ApplyCards(*reward);
}

namespace {

// The next level of a blueprint card's item, bought as the equipment screen does: enough parts
// and the coin price, or nothing.
void UpgradeWithParts(DataController& data, EconomicsManager& economy, CarsEnum car, EquipmentEnum kind) {
    const CarProperties* props = data.GetCarProperties(car);
    const EquipmentInfo* info = props ? props->FindEquipment(kind) : nullptr;
    EquipmentData* record = info && info->InventoryEquipment ? data.GetCarEquipmentData(kind, car) : nullptr;
    if (!record) return;
    const auto& levels = info->InventoryEquipment->EquipmentLevelsList;
    // An empty level list gives last = 0, so the check below returns before the list is indexed.
    const int last = std::max(int(levels.size()) - 1, 0);
    const int level = std::clamp(record->level.GetValue(), 0, last);
    if (level >= last) return;
    const int need = std::max(levels[size_t(level)].StuckToUpgrade, 0);
    // Negative numbers count as 0, so a bad threshold cannot add parts when it is subtracted
    // below.
    const int stuck = std::max(record->Stuck.GetValue(), 0);
    if (stuck < need) return;
    // Only a negative saved level differs here, since one past the end has already returned. It
    // becomes 0 before the purchase.
    if (record->level.GetValue() != level) record->level = level;
    // Parts and level change only after the purchase goes through, so a refusal costs no parts.
    // With 14 parts and a need of 10, success leaves 4.
    if (!economy.BuyEquipment(car, kind)) return;
    record->Stuck = stuck - need;
    record->level = level + 1;
    if (EventTriggerCreator* hub = EventTriggerCreator::Instance()) hub->EquipmentUpgradedTrigger(kind, *record);
}

// Fits an owned item while the car has a place free.
void EquipIfRoom(DataController& data, CarsEnum car, EquipmentEnum kind) {
    std::deque<EquipmentData>* items = data.GetCarEquipmentData(car);
    if (!items) return;
    auto it = std::find_if(items->begin(), items->end(), [&](const EquipmentData& e) { return e.TypeName == kind; });
    // Level 0 means the item is not owned yet, and such an item is never fitted.
    if (it == items->end() || it->Equipped || it->level.GetValue() <= 0) return;
    const auto fitted = std::count_if(items->begin(), items->end(), [](const EquipmentData& e) { return e.Equipped; });
    if (fitted >= kEquipmentPlaces) return;
    it->Equipped = true;
    if (EventTriggerCreator* hub = EventTriggerCreator::Instance()) hub->EquipmentEquippedTrigger(kind, true);
}

}  // namespace

void OfferRewardLootBox::ApplyCards(const LootBoxReward& cards) {
    DataController* data = DataController::Instance();
    EconomicsManager* economy = EconomicsManager::Instance();
    if (!data || !economy) return;
    std::optional<CarsEnum> shown;
    for (const LootCardReward& card : cards.rewardList) {
        // Each such card overwrites the one before, so the last one decides which car is shown.
        if (card.ShowAdditionalProperties()) shown = card.Car;
        if (card.Type == LootType::CarKey) {
            // Read before the purchase, which may change the access. A rented car counts as locked
            // here.
            const bool wasLocked = [&] {
                const CarsData* record = data->GetCarData(card.Car);
                return record && record->Access != VehicleAccess::Unlocked;
            }();
            if (economy->BuyVehicleForKeys(card.Car) && wasLocked) {
                if (EventTriggerCreator* hub = EventTriggerCreator::Instance()) hub->BuyCarTrigger(card.Car);
            }
        } else if (card.Type == LootType::Blueprint && card.SubType && IsValidEquipment(*card.SubType)) {
            // SubType is a plain number, so the cast is made only after IsValidEquipment has
            // accepted it.
            const auto kind = EquipmentEnum(*card.SubType);
            // Upgrading comes before fitting, so an item raised from level 0 to 1 here can be
            // equipped straight away.
            UpgradeWithParts(*data, *economy, card.Car, kind);
            EquipIfRoom(*data, card.Car, kind);
        }
    }
    // One save covers the whole set of cards, and it is made before the car is shown.
    data->SaveGameData();
    OffersSystem* system = OffersSystem::Instance();
    if (shown && system && system->showCar) system->showCar(*shown);
}
