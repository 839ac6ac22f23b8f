#pragma once
// The shop's looks: every offer is shown as a tile made from its own template, carrying an
// OfferAdapter that writes the deal's value, the price (in the English font when it has digits),
// shows the parts meant for the offer's state ("SOLD" once bought) and counts down its expiry.
// The store dialog lists the day's offers and makes its tiles again whenever the list changes;
// the grids show one list each (the day's soft or hard offers, or a fixed list) as they were when
// the grid was made. A separate label counts down to the next daily deals, and the garage's shop
// button carries a badge while a soft deal of the day is waiting, until it is tapped.

#include <chrono>
#include <string>
#include <vector>

#include "core/dialogs/abstract_dialog.h"
#include "core/save/save_enums.h"
#include "core/screens/abstract_timer.h"
#include "platform/engine/component.h"
#include "platform/engine/object.h"

class BasicOffer;
class TimeManager;
namespace ui {
class Button;
class Image;
class Text;
}  // namespace ui

// A tile is named after the offer it shows: "Offer24001".
inline std::string OfferTileName(int hash) { return "Offer" + std::to_string(hash); }

// One bit per offer state: bit n is the state numbered n.
enum class OfferUIStateEnum : int32_t {
    None = 0,
    Inactive = 1,
    Eligible = 2,
    Active = 4,
    Purchased = 8,
    Expired = 16,
    Cooldown = 32,
    Done = 64,
};
constexpr OfferUIStateEnum operator|(OfferUIStateEnum a, OfferUIStateEnum b) {
    return OfferUIStateEnum(int32_t(a) | int32_t(b));
}

// The time left on one offer, from its record in the save.
class OfferTimer : public AbstractTimer {
public:
    int offerHash = 0;

    void UpdateTimer(int hash);
    // Nothing changes without a record, or offline while network time is required.
    void UpdateTimer() override;
};

// The time left until the next daily deals, from the clock's tick.
class DailyDealsTimer : public AbstractTimer {
public:
    void OnEnable() override;
    void OnDisable() override;

private:
    void OnTick(std::chrono::seconds untilNextDay);
    engine::Ref<TimeManager> subscribed_;
};

// A part of a tile shown only in some states (never for an Inactive offer).
class OfferUIComponent : public engine::Component {
public:
    OfferUIStateEnum turnOnAtSlotState = OfferUIStateEnum::None;
    void UpdateState(OfferStateEnum state);
};

namespace Quoravel::UI::Garage {

class OfferAdapter : public engine::Component {
public:
    engine::Ref<OfferTimer> timer;  // optional
    engine::Ref<ui::Text> price;
    engine::Ref<ui::Text> dealValue;    // optional
    engine::Ref<ui::Image> rewardIcon;  // optional: the rewarded currency's sprite
    std::vector<engine::Ref<OfferUIComponent>> uiComponents;
    BasicOffer* offerObject = nullptr;
    // The price text follows the language's font while it has no digits; digits take the
    // English font. Off: the text keeps whatever font it has.
    bool priceFontBehaviour = false;
    engine::Ref<ui::Button> _button;
    bool _buttonEnabled = true;

    void OnEnable() override;
    void Start() override;
    void OnDestroy() override;

    void Initialize(BasicOffer& offer);
    void UpdateOffer();
    virtual void OnClick();
    void OnPayReward();
    void ActivateButton() { _buttonEnabled = true; }
    void Unsubscribe();
    // Whether the price now follows the language (false: held at the English font).
    bool priceFollowsLanguage() const { return priceFollowsLanguage_; }

    static constexpr float kPermanentLockSeconds = 2.0f;

protected:
    // What a kind of tile shows beyond the common parts.
    virtual void UpdateDetails() {}

private:
    void CollectParts();
    void UpdatePriceFont();
    bool partsCollected_ = false;
    bool priceFollowsLanguage_ = true;
};

// A box offer's tile: it also names and pictures the box, and refuses clicks while a box opens.
class LootboxOfferAdapter : public OfferAdapter {
public:
    engine::Ref<ui::Text> boxName;    // optional
    engine::Ref<ui::Image> boxImage;  // optional

    void OnClick() override;

protected:
    void UpdateDetails() override;
};

}  // namespace Quoravel::UI::Garage

// The store: a tile for each offer of the day's list, made again on every list update.
class StoreDialog : public AbstractDialog {
public:
    engine::Ref<engine::Transform> offersLayout;
    engine::Ref<engine::Transform> mainStoreLayout;  // not read

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Show() override;
    void Hide() override;

    void RebuildOffers();
    void RefreshOffers();
    void UpdateStore() { RebuildOffers(); }
    // The tiles of the last rebuild, in list order (destroyed ones read as null).
    const std::vector<engine::Ref<Quoravel::UI::Garage::OfferAdapter>>& tiles() const { return tiles_; }

private:
    std::vector<engine::Ref<Quoravel::UI::Garage::OfferAdapter>> tiles_;
    bool subscribed_ = false;
};

// One list of offers as tiles, taken when the grid is made.
class OffersGridUIAdapter : public engine::Component {
public:
    enum class OffersAdapter : int32_t { SoftOffers = 0, HardOffers = 1, LootBoxes = 2, Nuts = 3, Coins = 4 };

    engine::Ref<engine::Transform> offersLayout;
    OffersAdapter AdapterType = OffersAdapter::LootBoxes;
    std::vector<BasicOffer*> _offers;

    void Awake() override;
    void OnEnable() override;

    std::vector<BasicOffer*> DefineOffersList() const;
    void RebuildOffers();
    void UpdateOffers();
    const std::vector<engine::Ref<Quoravel::UI::Garage::OfferAdapter>>& tiles() const { return tiles_; }

private:
    std::vector<engine::Ref<Quoravel::UI::Garage::OfferAdapter>> tiles_;
    bool awake_ = false;
};

// The shop button's badge: lit at the scene's start while a soft deal of the day is Active, put
// out by the first tap.
class ShopButtonBehaviour : public engine::Component {
public:
    engine::Ref<engine::GameObject> indicator;
    engine::Ref<ui::Button> button;
    bool showIndicator = false;

    void Start() override;
    void OnClick();
    void UpdateIndicator();
};
