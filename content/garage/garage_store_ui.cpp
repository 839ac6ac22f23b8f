/*
 * Builds the store's interface from code: the tile templates for offers, the tabbed dialog they
 * are shown in, and the button that opens it. RegisterStoreTemplates stores one builder per tile
 * look with the engine, while BuildStoreInterface makes the button and the dialog on a canvas and
 * joins them through the dialogs manager. The builders make objects and hand pointers to them to
 * the components that drive them; no offer data is read here. Tiles take their colours from the
 * Style singleton, the dialog from the style passed in.
 */
#include "content/garage/garage_store_ui.h"

#include <string>

#include "content/garage/garage_ui_parts.h"
#include "content/ui_animations.h"
#include "core/dialogs/dialogs_manager.h"
#include "core/style/style.h"
#include "garage/car_switcher.h"
#include "garage/click_guard.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/localization/localization.h"
#include "platform/ui/canvas.h"
#include "platform/ui/layout.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_system.h"
#include "progression/offers/offer_ui.h"
#include "progression/offers/offers_system.h"

namespace content {

namespace {

using engine::GameObject;
using Quoravel::UI::Garage::LootboxOfferAdapter;
using Quoravel::UI::Garage::OfferAdapter;
using State = OfferUIStateEnum;

// In canvas units. With the row's spacing of 24, five tiles take 5 * 300 + 4 * 24 = 1596 of a
// page's 1700; a sixth would need 1920 and overflow it.
constexpr glm::vec2 kTileSize{300, 520};

// How an offer is paid for, not what it gives. In a tile it decides only the price's colour and
// whether the ad mark is added.
enum class PaymentKind { Free, Ad, Coins, Nuts };

// A template's builder is given nothing but the new object, so the colours are looked up here when
// the tile is built. With no Style instance the tile still builds, with default colours.
Style::Colors Colors() {
    const Style* style = Style::Instance();
    return style ? style->colors : Style::Colors{};
}

// A part of the tile shown in `states` only.
GameObject& Part(const std::string& name, engine::Transform& tile, const Box& box, State states) {
    // The states are flags, so one part can serve several of them, as the price does with Active |
    // Eligible.
    GameObject& part = Element(name, tile, box);
    part.AddComponent<OfferUIComponent>().turnOnAtSlotState = states;
    return part;
}

// Coins and Nuts break out to the shared colour below the switch. With no default label, the
// compiler can warn when a new kind isn't listed.
engine::Color PriceColor(PaymentKind kind, const Style::Colors& c) {
    switch (kind) {
        case PaymentKind::Free: return c.buttonColorPositive;
        case PaymentKind::Ad: return c.buttonColorNeutral;
        case PaymentKind::Coins:
        case PaymentKind::Nuts: break;
    }
    return c.progressBarFilled;
}

// One tile: what the deal gives at the top, its countdown, and the price, or what became of it.
template <class Adapter>
Adapter& BuildTile(GameObject& root, PaymentKind kind) {
    // The root must already have a RectTransform: it is dereferenced unchecked on the next line.
    // RegisterTile adds it first.
    const Style::Colors c = Colors();
    auto& rect = *root.GetComponent<ui::RectTransform>();
    rect.sizeDelta = kTileSize;
    ui::Image& back = root.AddComponent<ui::Image>();
    back.sprite = "button";
    back.type = ui::Image::Type::Sliced;
    back.color = c.buttonColorDark;
    auto& button = root.AddComponent<ui::Button>();
    button.targetGraphic = &back;
    engine::Transform& t = root.transform();
    auto& adapter = root.AddComponent<Adapter>();
    adapter._button = &button;
    adapter.priceFontBehaviour = true;

    // Resolved at compile time: the branch not taken is never instantiated, so an adapter needs
    // only the fields its own branch fills.
    if constexpr (std::is_same_v<Adapter, LootboxOfferAdapter>) {
        adapter.boxImage = &Picture("OfferBoxImage", t, Box{{0.5f, 1}, {0.5f, 1}, {0, -24}, {220, 220}},
                                    engine::Color(1, 1, 1, 1), "lootbox_common");
        adapter.boxImage->raycastTarget = false;
        adapter.boxName = &Label("OfferBoxName", t, Box{{0.5f, 1}, {0.5f, 1}, {0, -250}, {280, 60}}, 30, c.mainText);
    } else {
        // "coins" is a starting picture, the same for every payment kind; the adapter receives the
        // image and can replace it.
        adapter.rewardIcon = &Picture("OfferRewardIcon", t, Box{{0.5f, 1}, {0.5f, 1}, {0, -30}, {150, 150}},
                                      engine::Color(1, 1, 1, 1), "coins");
        adapter.rewardIcon->raycastTarget = false;
        adapter.dealValue = &Label("OfferValue", t, Box{{0.5f, 1}, {0.5f, 1}, {0, -200}, {280, 90}}, 64, c.dialogTitle);
    }
    if (kind == PaymentKind::Ad) {
        Picture("OfferAdMark", t, Box{{1, 1}, {1, 1}, {-10, -10}, {70, 70}}, engine::Color(1, 1, 1, 1),
                "ui_garage_advertisment")
            .raycastTarget = false;
    }

    // Sits just over the price: the price box spans 24 to 124 from the tile's bottom and the
    // countdown starts at 140. The OfferTimer lives on this part, so it is switched on and off
    // along with it.
    GameObject& timerPart = Part("OfferTimerPart", t, Box{{0.5f, 0}, {0.5f, 0}, {0, 140}, {280, 50}}, State::Active);
    ui::Text& timerText = Label("OfferTimerText", timerPart.transform(), Fill(), 28, c.subText);
    Stretch(timerText.gameObject());
    auto& timer = timerPart.AddComponent<OfferTimer>();
    timer.timerText = &timerText;
    adapter.timer = &timer;

    // Unlike the countdown, the price also shows for an Eligible offer. Its label is left without
    // text here and handed to the adapter.
    GameObject& pricePart =
        Part("OfferPricePart", t, Box{{0.5f, 0}, {0.5f, 0}, {0, 24}, {260, 100}}, State::Active | State::Eligible);
    ui::Image& pill = Picture("OfferPriceBack", pricePart.transform(), Fill(), PriceColor(kind, c), "button");
    pill.type = ui::Image::Type::Sliced;
    pill.raycastTarget = false;
    Stretch(pill.gameObject());
    adapter.price = &Label("OfferPrice", pricePart.transform(), Fill(), 44, c.mainText);
    Stretch(adapter.price->gameObject());

    // The sold and expired parts use the same box as the price. That works because the three state
    // masks don't overlap, so a new part placed here must keep to a state of its own.
    GameObject& soldPart = Part("OfferSoldPart", t, Box{{0.5f, 0}, {0.5f, 0}, {0, 24}, {260, 100}}, State::Purchased);
    ui::Text& sold = Label("OfferSold", soldPart.transform(), Fill(), 44, c.buttonColorNegative);
    Stretch(sold.gameObject());
    Localized(sold, "UI Offer Sold");
    GameObject& expiredPart =
        Part("OfferExpiredPart", t, Box{{0.5f, 0}, {0.5f, 0}, {0, 24}, {260, 100}}, State::Expired);
    ui::Text& expired = Label("OfferExpired", expiredPart.transform(), Fill(), 36, c.subText);
    Stretch(expired.gameObject());
    Localized(expired, "UI Offer Expired");
    return adapter;
}

// Ties a template path to an adapter type and a payment kind. The builder runs later, for each
// object made from the template, so it captures the kind by value.
template <class Adapter>
void RegisterTile(engine::Engine& engine, const char* path, PaymentKind kind) {
    engine.templates().Register(path, [kind](GameObject& root) {
        root.AddComponent<ui::RectTransform>();
        BuildTile<Adapter>(root, kind);
    });
}

// A row of tiles, centred in `page` under `top` canvas units of room.
engine::Transform& TileRow(const std::string& name, GameObject& page, float top) {
    GameObject& row = Element(name, page.transform(), Fill());
    Stretch(row);
    auto& rect = *row.GetComponent<ui::RectTransform>();
    // The rect is stretched over the page, so a negative size delta shortens it, and moving it
    // down by half keeps the bottom edge in place. For top = 80 on a 740 page the row is 660 high
    // and starts 80 below the page's top.
    rect.sizeDelta = {0, -top};
    rect.anchoredPosition = {0, -top / 2};
    auto& layout = row.AddComponent<ui::HorizontalLayoutGroup>();
    layout.spacing = 24;
    // The group only positions the tiles; with control and expansion off they keep the size
    // BuildTile gave them.
    layout.childControlWidth = layout.childControlHeight = false;
    layout.childForceExpandWidth = layout.childForceExpandHeight = false;
    layout.childAlignment = ui::TextAnchor::MiddleCenter;
    return row.transform();
}

// `x` is the offset from the window's centre. Tabs are 380 wide, so steps of 400 leave gaps of 20.
ui::Toggle& Tab(const std::string& name, const std::string& key, engine::Transform& window, float x,
                ui::ToggleGroup& group, GameObject& page, const Style::Colors& c) {
    return MakeTab(name, key, window, Box{{0.5f, 1}, {0.5f, 1}, {x, -120}, {380, 90}}, group, page,
                   TabLook{c.tabNormal, c.tabSelected, c.mainText, 36});
}

// All pages share this place and overlap, so only one should be active at a time. In the 1000 high
// window a page reaches up to 770 and the tabs come down to 790, which leaves 20 between them.
GameObject& Page(const std::string& name, engine::Transform& window) {
    return Element(name, window, Box{{0.5f, 0}, {0.5f, 0}, {0, 30}, {1700, 740}});
}

// Builds the dialog under the canvas and returns its component, which the shop button needs in
// order to open it.
StoreDialog& BuildStoreDialog(GameObject& canvas, const Style::Colors& c, UIDialogsManager& dialogs) {
    GameObject& dialogObject = Element(garage_names::kStoreDialog, canvas.transform(), Fill());
    Stretch(dialogObject);
    GameObject& content = Element("StoreDialogContent", dialogObject.transform(), Fill());
    Stretch(content);
    ui::Image& window = Picture("StoreDialogWindow", content.transform(),
                                Box{{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1780, 1000}}, c.tabNormal, "button");
    window.type = ui::Image::Type::Sliced;
    engine::Transform& w = window.transform();
    Localized(Label("StoreTitle", w, Box{{0.5f, 1}, {0.5f, 1}, {0, -16}, {900, 80}}, 52, c.dialogTitle), "UI Store");

    GameObject& deals = Page("StoreDealsPage", w);
    // A strip 60 high across the page's top: the caption ends at 600, right-aligned, and the time
    // starts at 620, left-aligned, so they read as one line. The tile row's 80 leaves 20 below it.
    GameObject& next = Element("NextDeals", deals.transform(), Box{{0.5f, 1}, {0.5f, 1}, {0, 0}, {1000, 60}});
    Localized(Label("NextDealsLabel", next.transform(), Box{{0, 0.5f}, {0, 0.5f}, {0, 0}, {600, 60}}, 32, c.subText,
                    ui::TextAnchor::MiddleRight),
              "UI Store Next Deals");
    ui::Text& nextTime =
        Label(garage_names::kDailyDealsTimer, next.transform(), Box{{0, 0.5f}, {0, 0.5f}, {620, 0}, {380, 60}}, 32,
              c.dialogTitle, ui::TextAnchor::MiddleLeft);
    auto& dailyTimer = nextTime.gameObject().AddComponent<DailyDealsTimer>();
    dailyTimer.timerText = &nextTime;
    dailyTimer.longForm = true;
    engine::Transform& dealsRow = TileRow("StoreDealsTiles", deals, 80);

    struct Fixed {
        const char* tab;
        const char* key;
        const char* page;
        OffersGridUIAdapter::OffersAdapter list;
    };
    // The pages that differ only in names and offer list. Each gets its own grid adapter, while
    // the deals row goes to the StoreDialog itself, so deals are built apart.
    const Fixed fixed[] = {
        {garage_names::kStoreBoxesTab, "UI Store Boxes", "StoreBoxesPage",
         OffersGridUIAdapter::OffersAdapter::LootBoxes},
        {garage_names::kStoreHardTab, "UI Store Hard Currency", "StoreHardCurrencyPage",
         OffersGridUIAdapter::OffersAdapter::Nuts},
        {garage_names::kStoreCoinsTab, "UI Store Coins", "StoreCoinsPage", OffersGridUIAdapter::OffersAdapter::Coins},
    };
    auto& group = window.gameObject().AddComponent<ui::ToggleGroup>();
    ui::Toggle& dealsTab = Tab(garage_names::kStoreDealsTab, "UI Store Deals", w, -600, group, deals, c);
    // The deals tab is at -600; these follow at -200, 200 and 600, which keeps the four centred.
    float x = -200;
    for (const Fixed& f : fixed) {
        GameObject& page = Page(f.page, w);
        auto& grid = page.AddComponent<OffersGridUIAdapter>();
        grid.AdapterType = f.list;
        grid.offersLayout = &TileRow(std::string(f.page) + "Tiles", page, 0);
        Tab(f.tab, f.key, w, x, group, page, c);
        // Leaves the deals page as the only active one, in step with the tab switched on at the
        // end.
        page.SetActive(false);
        x += 400;
    }

    MadeButton close = MakeButton(garage_names::kStoreClose, w, Box{{1, 1}, {1, 1}, {-24, -24}, {100, 100}},
                                  c.buttonColorNegative, {}, 0, c.mainText);
    // Plain text instead of a localization key, so the mark is the same in every language.
    ui::Text& cross = Label("Cross", close.image->transform(), Fill(), 56, c.mainText);
    Stretch(cross.gameObject());
    cross.SetText("X");

    AddDialogAnimator(dialogObject);
    auto& dialog = dialogObject.AddComponent<StoreDialog>();
    dialog.offersLayout = &dealsRow;
    dialog.mainStoreLayout = &w;
    // The callback holds Refs and tests them on each click, so it does nothing if the dialog or
    // the manager is gone.
    Garage::AddGuardedClick(*close.button, &dialog,
                            [d = engine::Ref<StoreDialog>(&dialog), m = engine::Ref<UIDialogsManager>(&dialogs)] {
                                if (d && m) m->CloseDialog(d.Get());
                            });
    // Selected last, once all four tabs have been made with the group, so that the dialog starts
    // on the deals.
    dealsTab.SetIsOn(true);
    return dialog;
}

}  // namespace

// Two adapters times four payment kinds. A new kind needs a line for each adapter, and a template
// must be registered before tiles are made from its path.
void RegisterStoreTemplates(engine::Engine& engine) {
    RegisterTile<OfferAdapter>(engine, garage_names::kOfferFreeTemplate, PaymentKind::Free);
    RegisterTile<OfferAdapter>(engine, garage_names::kOfferAdTemplate, PaymentKind::Ad);
    RegisterTile<OfferAdapter>(engine, garage_names::kOfferCoinsTemplate, PaymentKind::Coins);
    RegisterTile<OfferAdapter>(engine, garage_names::kOfferNutsTemplate, PaymentKind::Nuts);
    RegisterTile<LootboxOfferAdapter>(engine, garage_names::kOfferFreeBoxTemplate, PaymentKind::Free);
    RegisterTile<LootboxOfferAdapter>(engine, garage_names::kOfferAdBoxTemplate, PaymentKind::Ad);
    RegisterTile<LootboxOfferAdapter>(engine, garage_names::kOfferCoinsBoxTemplate, PaymentKind::Coins);
    RegisterTile<LootboxOfferAdapter>(engine, garage_names::kOfferNutsBoxTemplate, PaymentKind::Nuts);
}

// Needs the dialogs manager up front, as both the opening and the closing click go through it.
void BuildStoreInterface(GameObject& canvas, const Style& style, UIDialogsManager& dialogs) {
    const Style::Colors& c = style.colors;
    // Above the play button, at the right edge.
    MadeButton shop =
        MakeButton(garage_names::kShopButton, canvas.transform(), Box{{1, 0}, {1, 0}, {-40, 240}, {300, 110}},
                   c.buttonColorNeutral, "UI Store", 40, c.mainText);
    // Centred 6 units in from the button's top right corner, so at 44 wide it sticks out by 16 on
    // both sides.
    ui::Image& badge = Picture(garage_names::kShopBadge, shop.image->transform(),
                               Box{{1, 1}, {0.5f, 0.5f}, {-6, -6}, {44, 44}}, c.buttonColorNegative, "button");
    badge.raycastTarget = false;
    auto& behaviour = shop.image->gameObject().AddComponent<ShopButtonBehaviour>();
    behaviour.indicator = &badge.gameObject();
    behaviour.button = shop.button;
    StoreDialog& store = BuildStoreDialog(canvas, c, dialogs);
    Garage::AddGuardedClick(*shop.button, &store,
                            [s = engine::Ref<StoreDialog>(&store), m = engine::Ref<UIDialogsManager>(&dialogs)] {
                                if (s && m) m->PostDialog(*s.Get());
                            });
    // A box whose cards are put to use shows the car they concern.
    if (OffersSystem* offers = OffersSystem::Instance()) {
        // Set only if the offers system exists by now, so it has to be created before this runs.
        // The callback captures nothing and asks for the switcher on each call; without one the
        // request is dropped.
        offers->showCar = [](CarsEnum car) {
            if (Garage::CarSwitcher* switcher = Garage::GarageLinks::Switcher()) switcher->UnsafeInstantiateCar(car);
        };
    }
}

}  // namespace content
