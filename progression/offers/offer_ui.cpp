/*
 * Shows offers as tiles and keeps them current. The store dialog and the grids take offers from
 * the offers system and build a tile for each from its template; Initialize then binds the tile to
 * its offer. From there a state change in the offer calls UpdateOffer, which redraws texts, state
 * parts and timer, and a click on the tile travels back to the offer. The dialog rebuilds its
 * tiles when the system's list changes, whereas a grid picks its list once and later only
 * refreshes. The shop button's badge reads the same system.
 */
#include "progression/offers/offer_ui.h"

#include <algorithm>

#include "core/clock/time_manager.h"
#include "core/localization/localization_dic.h"
#include "core/save/data_controller.h"
#include "core/style/style.h"
#include "platform/anim/animation.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/localization/localization.h"
#include "platform/ui/graphic.h"
#include "platform/ui/layout.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "progression/loot_box_system.h"
#include "progression/offers/basic_offer.h"
#include "progression/offers/offer_kinds.h"
#include "progression/offers/offers_system.h"

using Quoravel::UI::Garage::OfferAdapter;

namespace {

// Expiry times are compared with the game's clock where there is one, otherwise with the system's.
DateTime Now() {
    const TimeManager* clock = TimeManager::Instance();
    return clock ? clock->Now() : std::chrono::system_clock::now();
}

// Makes a tile of `offer` from its template under `layout`; null (logged) without one.
OfferAdapter* MakeTile(BasicOffer& offer, engine::Transform& layout) {
    engine::Engine* e = engine::Engine::Current();
    engine::GameObject* tile = e ? e->templates().Instantiate(offer.OfferPrefab, &layout) : nullptr;
    OfferAdapter* adapter = tile ? tile->GetComponent<OfferAdapter>() : nullptr;
    if (!adapter) {
        engine::Debug::LogWarning(std::string("offers: no tile template \"") + offer.OfferPrefab + "\" for " +
                                  offer.name);
        // A template that was made but carries no OfferAdapter would stay in the layout as a dead
        // tile, so it is destroyed.
        if (tile) e->Destroy(tile);
        return nullptr;
    }
    tile->name = OfferTileName(offer.Hash);
    tile->transform().SetLocalPosition({0, 0, 0});
    // Binds the tile to the offer and draws it, so the adapter returned is ready to use.
    adapter->Initialize(offer);
    return adapter;
}

// Unbinds and destroys every tile under `layout`.
void ClearTiles(engine::Transform& layout) {
    engine::Engine* e = engine::Engine::Current();
    for (engine::Transform* child : layout.children()) {
        // The tile lets go of its offer before it is destroyed, so a later state change does not
        // call it. Children without an adapter are destroyed too, so the layout should hold
        // nothing but tiles.
        if (auto* adapter = child->gameObject().GetComponent<OfferAdapter>()) adapter->Unsubscribe();
        if (e) e->Destroy(&child->gameObject());
    }
}

// Looks for the digits 0 to 9 only; numerals of other scripts do not count.
bool HasDigit(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// ---- Timers

void OfferTimer::UpdateTimer(int hash) {
    // Stored first, because the overload without arguments finds the offer's record by this hash.
    offerHash = hash;
    UpdateTimer();
}

void OfferTimer::UpdateTimer() {
    const TimeManager* clock = TimeManager::Instance();
    // When internet time is demanded but not available, the timer keeps its last span instead of
    // counting by a clock it should not use. An unset isConnected counts as not connected.
    if (clock && clock->UseInternetTime && !(clock->isConnected && clock->isConnected())) return;
    DataController* data = DataController::Instance();
    const OfferData* record = data ? data->GetOfferData(offerHash) : nullptr;
    if (!record) return;
    // One second is added to the time left: 90 seconds to go give a span of 91, and the span
    // reaches 0 one second after the expiry.
    timespan = std::chrono::duration<double>(record->TimeToBeExpired() - Now() + std::chrono::seconds(1)).count();
    AbstractTimer::UpdateTimer();
}

void DailyDealsTimer::OnEnable() {
    if (anim::Animation* clock = clockAnimation.Get()) clock->Play();
    TimeManager* clock = TimeManager::Instance();
    // A timer that is already subscribed is left alone, so each tick is handled once.
    if (!clock || subscribed_) return;
    clock->TimerTickEvent.Add(this, &DailyDealsTimer::OnTick);
    // Remembers the very clock it joined, so OnDisable leaves that one whatever Instance returns
    // by then.
    subscribed_ = clock;
}

void DailyDealsTimer::OnDisable() {
    if (TimeManager* clock = subscribed_.Get()) clock->TimerTickEvent.Remove(this, &DailyDealsTimer::OnTick);
    subscribed_ = nullptr;
}

void DailyDealsTimer::OnTick(std::chrono::seconds untilNextDay) {
    // The span comes with the tick, so unlike OfferTimer this one needs no offer record.
    timespan = double(untilNextDay.count());
    AbstractTimer::UpdateTimer();
}

// ---- State parts

void OfferUIComponent::UpdateState(OfferStateEnum state) {
    // The state's number picks a bit of the mask: state 2 gives flag 4, and the part shows if
    // turnOnAtSlotState contains 4. Inactive hides the part whatever the mask says.
    const int flag = 1 << int(state);
    const bool show = state != OfferStateEnum::Inactive && (int(turnOnAtSlotState) & flag) != 0;
    gameObject().SetActive(show);
}

// ---- Tiles

namespace Quoravel::UI::Garage {

void OfferAdapter::OnEnable() {
    if (!_button) _button = gameObject().GetComponent<ui::Button>();
    // Enabling the tile also lifts a lock left by OnPayReward.
    _buttonEnabled = true;
}

void OfferAdapter::Start() {
    if (ui::Button* button = _button.Get()) {
        // The handler holds a Ref and tests it, so a click that arrives after the tile is gone
        // does nothing.
        button->onClick.AddOwned(this, [self = engine::Ref<OfferAdapter>(this)] {
            if (self) self->OnClick();
        });
    }
    CollectParts();
}

void OfferAdapter::CollectParts() {
    // Both Start and UpdateOffer come here, as a tile may be drawn before it has started; the
    // search is done once.
    if (partsCollected_) return;
    partsCollected_ = true;
    uiComponents.clear();
    // The true asks for inactive children as well, since UpdateState switches parts off and they
    // must be found to be switched on again.
    for (OfferUIComponent* part : gameObject().GetComponentsInChildren<OfferUIComponent>(true)) {
        uiComponents.emplace_back(part);
    }
}

void OfferAdapter::OnDestroy() { Unsubscribe(); }

void OfferAdapter::Initialize(BasicOffer& offer) {
    _buttonEnabled = true;
    // Set before the callbacks are bound, because UpdateOffer and OnPayReward both read it.
    offerObject = &offer;
    const engine::Ref<OfferAdapter> self(this);
    // The second argument names this tile as the owner of the callback, and Unsubscribe uses the
    // same pointer to remove it.
    offer.BindStateUpdated(
        [self] {
            if (self) self->UpdateOffer();
        },
        this);
    offer.BindPayReward(
        [self] {
            if (self) self->OnPayReward();
        },
        this);
    UpdateOffer();
}

void OfferAdapter::UpdateOffer() {
    BasicOffer* offer = offerObject;
    // An offer without a payment or a reward leaves the tile as it was.
    if (!offer || !offer->Payment || !offer->Reward) return;
    if (ui::Text* value = dealValue.Get()) value->SetText(std::to_string(offer->Reward->GetRewardValue()));
    if (ui::Image* icon = rewardIcon.Get()) {
        const Style* style = Style::Instance();
        // Every reward type other than "nuts" takes the soft currency's icon.
        const CurrencyType currency =
            offer->Reward->GetRewardType() == "nuts" ? CurrencyType::Hard : CurrencyType::Soft;
        if (style && style->currencySprites.contains(currency)) icon->sprite = style->currencySprites.at(currency);
    }
    if (ui::Text* text = price.Get()) text->SetText(offer->Payment->GetPaymentCost());
    // Must follow the price text, since the font is chosen by what that text contains.
    UpdatePriceFont();
    CollectParts();
    for (const auto& part : uiComponents) {
        // Each part decides by itself whether it shows in this state.
        if (OfferUIComponent* p = part.Get()) p->UpdateState(offer->State());
    }
    if (OfferTimer* t = timer.Get()) {
        t->UpdateTimer(offer->Hash);
        t->StartTimerUpdate();
    }
    // Lets a derived tile add its own fields, as LootboxOfferAdapter does with the box's name and
    // picture.
    UpdateDetails();
}

void OfferAdapter::UpdatePriceFont() {
    ui::Text* text = price.Get();
    if (!priceFontBehaviour || !text) return;
    const LocalizationDic* dic = LocalizationDic::Instance();
    // A price with a digit in it, such as 1500 coins, keeps the default font in every language. A
    // purely verbal one, such as the text for free, switches to KrutiDevFont when the language is
    // Hindi.
    priceFollowsLanguage_ = !HasDigit(text->text());
    if (!dic) return;
    const localization::Localization* table = localization::Localization::Current();
    const bool hindi = table && table->currentLanguage().code == LocalizationDic::kHindiCode;
    text->font = priceFollowsLanguage_ && hindi ? dic->KrutiDevFont : dic->DefaultFont;
}

void OfferAdapter::OnClick() {
    BasicOffer* offer = offerObject;
    if (!_buttonEnabled || !offer) return;
    const OfferStateEnum state = offer->State();
    // In the other states the click is dropped here and the offer never hears of it.
    if (state != OfferStateEnum::Active && state != OfferStateEnum::Eligible) return;
    offer->OnClick();
}

void OfferAdapter::OnPayReward() {
    // Only a permanent offer can be bought again from the same tile, so only that one is locked
    // for a moment after paying out.
    if (!offerObject || !offerObject->Permanent) return;
    _buttonEnabled = false;
    // The button comes back after kPermanentLockSeconds; the Ref covers a tile destroyed in the
    // meantime.
    Invoke(
        [self = engine::Ref<OfferAdapter>(this)] {
            if (self) self->ActivateButton();
        },
        kPermanentLockSeconds);
}

void OfferAdapter::Unsubscribe() {
    if (offerObject) offerObject->UnbindStateUpdated(this);
}

void LootboxOfferAdapter::OnClick() {
    const LootBoxSystem* boxes = LootBoxSystem::Instance();
    // A box being opened blocks further purchases from box tiles until it is finished.
    if (boxes && boxes->UnboxingInProgress) return;
    OfferAdapter::OnClick();
}

void LootboxOfferAdapter::UpdateDetails() {
    // The cast gives null for other kinds of reward, and the box's name and picture are then left
    // alone.
    const auto* reward = offerObject ? dynamic_cast<const OfferRewardLootBox*>(offerObject->Reward.get()) : nullptr;
    if (!reward || !reward->Value) return;
    if (ui::Text* name = boxName.Get()) {
        const LocalizationDic* dic = LocalizationDic::Instance();
        name->SetText(dic ? dic->Text(reward->Value->Name) : reward->Value->Name);
    }
    if (ui::Image* image = boxImage.Get()) image->sprite = reward->Value->Sprite;
}

}  // namespace Quoravel::UI::Garage

// ---- Store dialog

void StoreDialog::Start() { RebuildOffers(); }

void StoreDialog::OnEnable() {
    OffersSystem* system = OffersSystem::Instance();
    // The flag keeps repeated enabling from adding the handler twice.
    if (!system || subscribed_) return;
    system->OnOffersListUpdated.Add(this, &StoreDialog::RebuildOffers);
    subscribed_ = true;
}

void StoreDialog::OnDisable() {
    // The system may be gone by now; the flag is cleared either way, so the next OnEnable can
    // subscribe again.
    if (OffersSystem* system = OffersSystem::Instance(); system && subscribed_) {
        system->OnOffersListUpdated.Remove(this, &StoreDialog::RebuildOffers);
    }
    subscribed_ = false;
}

void StoreDialog::RebuildOffers() {
    engine::Transform* layout = offersLayout.Get();
    if (!layout) return;
    ClearTiles(*layout);
    tiles_.clear();
    if (const OffersSystem* system = OffersSystem::Instance()) {
        // Works on a copy of the list, so a change to the system's list while tiles are being made
        // does not disturb the loop.
        const std::vector<BasicOffer*> list = system->ActiveOffersList;
        for (BasicOffer* offer : list) {
            if (OfferAdapter* tile = MakeTile(*offer, *layout)) tiles_.emplace_back(tile);
        }
    }
    RequestLayout();
}

// Redraws the existing tiles without replacing them; a changed list of offers needs RebuildOffers.
void StoreDialog::RefreshOffers() {
    for (const auto& tile : tiles_) {
        if (OfferAdapter* t = tile.Get()) t->UpdateOffer();
    }
}

void StoreDialog::Show() {
    ShowDialogAnimation();
    RefreshOffers();
}

void StoreDialog::Hide() { HideDialogAnimation(); }

// ---- Grids

void OffersGridUIAdapter::Awake() {
    // The list is chosen on the first call only, and it must be there before RebuildOffers makes
    // tiles from it.
    if (awake_) return;
    awake_ = true;
    _offers = DefineOffersList();
    RebuildOffers();
}

std::vector<BasicOffer*> OffersGridUIAdapter::DefineOffersList() const {
    const OffersSystem* system = OffersSystem::Instance();
    if (!system) return {};
    // The box collection is the starting choice, which Nuts and Coins replace. Soft and hard
    // offers return their active lists directly.
    const OffersCollection* fixed = system->OffersCollectionLootBoxes;
    switch (AdapterType) {
        case OffersAdapter::SoftOffers: return system->ActiveSoftOffersList;
        case OffersAdapter::HardOffers: return system->ActiveHardOffersList;
        case OffersAdapter::Nuts: fixed = system->OffersCollectionNuts; break;
        case OffersAdapter::Coins: fixed = system->OffersCollectionCoins; break;
        case OffersAdapter::LootBoxes: break;
    }
    // The grid receives its own copy of the pointers, not of the offers, which the system's side
    // must keep alive. A collection that is not set gives an empty grid.
    return fixed ? fixed->OfferCollection : std::vector<BasicOffer*>{};
}

void OffersGridUIAdapter::RebuildOffers() {
    engine::Transform* layout = offersLayout.Get();
    if (!layout) return;
    ClearTiles(*layout);
    tiles_.clear();
    for (BasicOffer* offer : _offers) {
        if (OfferAdapter* tile = MakeTile(*offer, *layout)) tiles_.emplace_back(tile);
    }
    if (auto* rect = layout->gameObject().GetComponent<ui::RectTransform>()) {
        // The inner layout is measured first, so that its parent, rebuilt next, can take the new
        // size into account.
        ui::LayoutRebuilder::ForceRebuildLayoutImmediate(*rect);
    }
    if (engine::Transform* parent = layout->parent()) {
        if (auto* rect = parent->gameObject().GetComponent<ui::RectTransform>()) {
            ui::LayoutRebuilder::ForceRebuildLayoutImmediate(*rect);
        }
    }
}

void OffersGridUIAdapter::OnEnable() { UpdateOffers(); }

void OffersGridUIAdapter::UpdateOffers() {
    // Tiles that have since been destroyed give null and are skipped.
    for (const auto& tile : tiles_) {
        if (OfferAdapter* t = tile.Get()) t->UpdateOffer();
    }
}

// ---- Shop button

void ShopButtonBehaviour::Start() {
    if (!button) button = gameObject().GetComponent<ui::Button>();
    showIndicator = false;
    if (const OffersSystem* system = OffersSystem::Instance()) {
        for (const BasicOffer* offer : system->ActiveSoftOffersList) {
            // One soft offer in the Active state is enough to light the badge; Eligible ones do
            // not count.
            if (offer->State() == OfferStateEnum::Active) showIndicator = true;
        }
    }
    UpdateIndicator();
    if (ui::Button* b = button.Get()) {
        b->onClick.AddOwned(this, [self = engine::Ref<ShopButtonBehaviour>(this)] {
            if (self) self->OnClick();
        });
    }
}

void ShopButtonBehaviour::OnClick() {
    // Opening the shop counts as having seen the offers, and the badge stays off until Start runs
    // again.
    showIndicator = false;
    UpdateIndicator();
}

void ShopButtonBehaviour::UpdateIndicator() {
    // The badge is optional; without one only the flag changes.
    if (engine::GameObject* badge = indicator.Get()) badge->SetActive(showIndicator);
}
