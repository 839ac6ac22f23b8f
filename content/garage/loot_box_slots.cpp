/*
 * Builds the row of loot box slots on the canvas and the dialog that shows one box, and links both
 * to a shared panel component. A tap on a slot goes to the panel with the slot's index; the
 * dialog's action buttons call LootBoxDialog methods, and its closing mark goes to the dialogs
 * manager. Parts of a slot carry a mask of the states they belong to. The panel is made first
 * because slots and dialog both refer to it, and it gets the finished dialog at the end.
 */
#include "content/garage/loot_box_slots.h"

#include <glm/vec2.hpp>

#include "content/ui_animations.h"
#include "core/dialogs/dialogs_manager.h"
#include "core/style/style.h"
#include "garage/click_guard.h"
#include "platform/engine/game_object.h"
#include "platform/localization/localization.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_system.h"
#include "progression/loot_box_ui.h"

namespace content {

namespace {

using engine::GameObject;
using glm::vec2;
using State = LootBoxSlotStateEnum;

// The row's width is written with its own 4 (4 * 200 = 800), so a change here needs that one
// changed too.
constexpr int kSlots = 4;

// A rectangle of the canvas: anchor and pivot, offset and size in canvas units.
GameObject& Rect(const std::string& name, engine::Transform& parent, vec2 anchor, vec2 offset, vec2 size,
                 vec2 pivot = {0.5f, 0.5f}) {
    // The default pivot is the centre, so an offset usually places the middle of the part: the
    // dialog title at -60 with height 80 spans 20 to 100 units below the top.
    GameObject& object = ui::CreateUIObject(name, &parent);
    auto& rect = *object.GetComponent<ui::RectTransform>();
    rect.anchorMin = rect.anchorMax = anchor;
    rect.pivot = pivot;
    rect.anchoredPosition = offset;
    rect.sizeDelta = size;
    return object;
}

ui::Image& Paint(GameObject& object, engine::Color color, std::string sprite = {}, bool sliced = false) {
    auto& image = object.AddComponent<ui::Image>();
    image.color = color;
    image.sprite = std::move(sprite);
    if (sliced) image.type = ui::Image::Type::Sliced;
    return image;
}

ui::Text& Write(GameObject& object, float size, engine::Color color, const std::string& key = {}) {
    auto& text = object.AddComponent<ui::Text>();
    text.fontSize = size;
    text.color = color;
    text.alignment = ui::TextAnchor::MiddleCenter;
    text.raycastTarget = false;
    // Without a key the text gets no LocalizedText, which suits numbers and times that a component
    // writes straight into it.
    if (!key.empty()) object.AddComponent<localization::LocalizedText>().SetText(localization::LocalizedString(key));
    return text;
}

// A part of a slot shown in the given states only.
GameObject& StatePart(GameObject& object, LootBoxUISlot& slot, std::initializer_list<State> states) {
    auto& part = object.AddComponent<LootBoxUIComponent>();
    // Each state adds its flag to one mask, so {ReadyToOpen, Opened} ends as two flags combined. A
    // state left out of the list hides the part in that state.
    for (State s : states) part.turnOnAtSlotState |= StateFlag(s);
    // The slot has to know its parts to switch them, so a part made without this call is outside
    // the state handling. The object is returned so that calls can be nested.
    slot.uiComponents.push_back(&part);
    return object;
}

ui::Button& MakeButton(const std::string& name, engine::Transform& parent, vec2 anchor, vec2 offset, vec2 size,
                       engine::Color color, const std::string& key, engine::Color textColor) {
    GameObject& object = Rect(name, parent, anchor, offset, size);
    ui::Image& image = Paint(object, color, "button", true);
    auto& button = object.AddComponent<ui::Button>();
    button.targetGraphic = &image;
    // The label is inset by 20 in width and 10 in height: a 360 by 130 button gets a 340 by 120
    // label. It is made even when no key is given.
    GameObject& label = Rect(name + "Label", object.transform(), {0.5f, 0.5f}, {0, 0}, size - vec2{20, 10});
    Write(label, 38, textColor, key);
    return button;
}

LootBoxDialog& BuildDialog(GameObject& canvas, const Style& style, UIDialogsManager& dialogs, LootBoxUIPanel& panel) {
    const auto& c = style.colors;
    GameObject& dialogObject = Rect(loot_box_names::kDialog, canvas.transform(), {0.5f, 0.5f}, {0, 0}, {0, 0});
    auto& fill = *dialogObject.GetComponent<ui::RectTransform>();
    // Rect sets a single anchor point; spreading the anchors to the corners makes the object fill
    // the canvas, since its offset and size are already zero.
    fill.anchorMin = {0, 0};
    fill.anchorMax = {1, 1};
    GameObject& content = Rect("LootBoxDialogContent", dialogObject.transform(), {0.5f, 0.5f}, {0, 0}, {1100, 760});
    Paint(content, c.tabNormal, "button", true);
    engine::Transform& w = content.transform();

    auto& dialog = dialogObject.AddComponent<LootBoxDialog>();
    dialog.lootBoxPanel = &panel;
    dialog.dialogTitle = &Write(Rect("LootBoxDialogTitle", w, {0.5f, 1}, {0, -60}, {1000, 80}), 52, c.dialogTitle);
    dialog.mainImage = &Paint(Rect("LootBoxDialogBox", w, {0, 1}, {230, -260}, {300, 300}), engine::Color(1, 1, 1, 1));

    GameObject& timerHolder = Rect("LootBoxDialogTimerHolder", w, {0, 1}, {230, -450}, {340, 70});
    Paint(timerHolder, c.buttonColorDark, "button", true);
    GameObject& timerObject = Rect("LootBoxDialogTimer", timerHolder.transform(), {0.5f, 0.5f}, {0, 0}, {320, 64});
    // The timer and the text it writes to share one object, inside a holder that draws the
    // background.
    auto& timer = timerObject.AddComponent<LootBoxTimer>();
    timer.timerText = &Write(timerObject, 40, c.mainText);
    dialog.lootBoxTimer = &timer;
    GameObject& note = Rect("LootBoxDialogOtherUnlocking", w, {0, 1}, {230, -530}, {420, 60});
    Write(note, 28, c.subText, "UI LootBox Other Unlocking");
    dialog.otherLootBoxIsUnlocking = &note;

    // The contents, on the right.
    Write(Rect("LootBoxDialogContents", w, {1, 1}, {-280, -150}, {480, 60}), 40, c.dialogTitle, "UI LootBox Contents");
    // The rows on this side are 70 high and 80 apart (-230, -310, -390, -470), which leaves 10
    // units between them. A new row has to keep that step.
    GameObject& coinsRow = Rect("LootBoxDialogCoinsRow", w, {1, 1}, {-280, -230}, {480, 70});
    Paint(Rect("LootBoxDialogCoinIcon", coinsRow.transform(), {0, 0.5f}, {40, 0}, {60, 60}), engine::Color(1, 1, 1, 1),
          "coins");
    dialog.coins =
        &Write(Rect("LootBoxDialogCoins", coinsRow.transform(), {0.5f, 0.5f}, {40, 0}, {360, 64}), 40, c.mainText);
    GameObject& cardsRow = Rect("LootBoxDialogCardsRow", w, {1, 1}, {-280, -310}, {480, 70});
    Write(Rect("LootBoxDialogCardsWord", cardsRow.transform(), {0, 0.5f}, {130, 0}, {240, 64}), 36, c.subText,
          "UI LootBox Cards");
    dialog.totalCards =
        &Write(Rect("LootBoxDialogCards", cardsRow.transform(), {1, 0.5f}, {-90, 0}, {160, 64}), 40, c.mainText);
    GameObject& guaranteed = Rect("LootBoxDialogGuaranteed", w, {1, 1}, {-280, -390}, {480, 70});
    dialog.guaranteedContainer = &guaranteed;
    LootBoxDialog::GuarantedLootItem item;
    GameObject& itemObject =
        Rect("LootBoxDialogGuaranteedItem", guaranteed.transform(), {0.5f, 0.5f}, {0, 0}, {480, 70});
    // The order matters to code that goes by index: images[0] is the mark and images[1] the wide
    // back.
    item.images.push_back(
        &Paint(Rect("LootBoxDialogGuaranteedMark", itemObject.transform(), {0, 0.5f}, {35, 0}, {50, 50}),
               engine::Color(1, 1, 1, 1), "key"));
    item.images.push_back(
        &Paint(Rect("LootBoxDialogGuaranteedBack", itemObject.transform(), {0.5f, 0.5f}, {0, 0}, {480, 70}),
               engine::Color(1, 1, 1, 1), "button", true));
    item.rarity =
        &Write(Rect("LootBoxDialogGuaranteedRarity", itemObject.transform(), {0.5f, 0.5f}, {-10, 0}, {260, 60}), 34,
               c.mainText);
    item.count = &Write(Rect("LootBoxDialogGuaranteedCount", itemObject.transform(), {1, 0.5f}, {-70, 0}, {120, 60}),
                        36, c.mainText);
    // The vector takes a copy, so the fields must be complete by now; a later change to item
    // wouldn't reach the dialog.
    dialog.guaranteedCards.push_back(item);
    GameObject& chances = Rect("LootBoxDialogChances", w, {1, 1}, {-280, -470}, {480, 70});
    dialog.rarityContainer = &chances;
    // The centre of column r is at 48 + 96 * r, from 48 to 432 across the 480-unit row. The width
    // of 92 leaves 4 between neighbours.
    for (int r = 0; r < 5; ++r) {
        GameObject& chance = Rect("LootBoxDialogChance" + std::to_string(r), chances.transform(), {0, 0.5f},
                                  {48 + r * 96.0f, 0}, {92, 60});
        // A style with fewer than five rarity entries is allowed: the remaining columns take the
        // main text colour instead of reading past the end.
        dialog.rarityChances.push_back(
            &Write(chance, 26,
                   r < int(style.carKeyRarityStyle.size()) ? style.carKeyRarityStyle[size_t(r)].color : c.mainText));
    }

    // The buttons along the bottom; which show depends on the box.
    const engine::Ref<LootBoxDialog> ref(&dialog);
    // The outer lambda may capture by reference because it is used only while this function runs.
    // The click handler lives on, so it copies the Ref and the method pointer.
    auto button = [&](const char* name, float x, engine::Color color, const char* key,
                      void (LootBoxDialog::*action)()) {
        ui::Button& b = MakeButton(name, w, {0.5f, 0}, {x, 100}, {360, 130}, color, key, c.mainText);
        Garage::AddGuardedClick(b, &dialog, [ref, action] {
            if (ref) (ref.Get()->*action)();
        });
        return &b;
    };
    // Starting, opening and unlocking sit on the same spot, x = 250, so at most one of the three
    // should show at a time. The advert button has the left side to itself.
    dialog.startUnlock = button(loot_box_names::kStart, 250, c.buttonColorPositive, "UI LootBox Start",
                                &LootBoxDialog::StartUnlockClick);
    dialog.openNow =
        button(loot_box_names::kOpenNow, 250, c.buttonColorPositive, "UI LootBox Open", &LootBoxDialog::OpenNowClick);
    dialog.unlockNow =
        button(loot_box_names::kUnlockNow, 250, c.buttonColorNeutral, "", &LootBoxDialog::UnlockNowClick);
    // The price hangs under its button, so it is shown and hidden with it.
    dialog.unlockNowPrice = &Write(
        Rect("LootBoxUnlockNowPrice", dialog.unlockNow->transform(), {0.5f, 0.5f}, {0, 0}, {330, 110}), 44, c.mainText);
    dialog.watchAds = button(loot_box_names::kWatchAd, -250, c.buttonColorNeutral, "UI LootBox Watch Ad",
                             &LootBoxDialog::WatchAdsClick);
    Paint(Rect("LootBoxWatchAdIcon", dialog.watchAds->transform(), {0, 0.5f}, {50, 0}, {60, 60}),
          engine::Color(1, 1, 1, 1), "ui_garage_advertisment");

    // Closing leaves the box as it is.
    ui::Button& close =
        MakeButton(loot_box_names::kClose, w, {1, 1}, {-60, -60}, {90, 90}, c.buttonColorNegative, "", c.mainText);
    // The mark is written as a character and not looked up by key, so a language change leaves it
    // alone.
    Write(Rect("LootBoxCloseMark", close.transform(), {0.5f, 0.5f}, {0, 0}, {80, 80}), 56, c.mainText)
        .SetText("\u00d7");
    const engine::Ref<UIDialogsManager> dialogsRef(&dialogs);
    // Asks the manager directly and calls no method of LootBoxDialog, so none of the box actions
    // above is run by closing.
    Garage::AddGuardedClick(close, &dialog, [ref, dialogsRef] {
        if (ref && dialogsRef) dialogsRef->CloseDialog(ref.Get());
    });

    AddDialogAnimator(dialogObject);
    return dialog;
}

}  // namespace

// Makes the row and its panel, then the slots, then the dialog. The dialog becomes a later child
// of the canvas than the row and so lies over it.
void BuildLootBoxSlots(GameObject& canvas, const Style& style, UIDialogsManager& dialogs) {
    const auto& c = style.colors;
    // Along the bottom left, where the street view leaves the floor free.
    GameObject& row = Rect("LootBoxSlots", canvas.transform(), {0, 0}, {40, 40}, {4 * 200.0f, 200}, {0, 0});
    auto& panel = row.AddComponent<LootBoxUIPanel>();
    panel.dialogsManager = &dialogs;
    const engine::Ref<LootBoxUIPanel> panelRef(&panel);
    for (int i = 0; i < kSlots; ++i) {
        // Slot i starts at 200 * i and is 190 wide, which leaves 10 between slots; slot 3 spans
        // 600 to 790 of the row's 800.
        GameObject& object =
            Rect(loot_box_names::Slot(i), row.transform(), {0, 1}, {i * 200.0f, 0}, {190, 190}, {0, 1});
        auto& slot = object.AddComponent<LootBoxUISlot>();
        // The same i is the slot's index, the number sent on a tap and the place in
        // lootBoxUISlots. The three must agree, or a tap would act on another slot.
        slot.index = i;
        slot.card = &Paint(object, c.buttonColorDark, "button", true);
        auto& button = object.AddComponent<ui::Button>();
        button.targetGraphic = slot.card.Get();
        // The tap is sent on in any state, empty slots included; the choice of what to do is left
        // to the panel.
        Garage::AddGuardedClick(button, &slot, [panelRef, i] {
            if (panelRef) panelRef->OnClickLootBox(i);
        });
        engine::Transform& t = object.transform();
        GameObject& box = StatePart(
            Rect("Box", t, {0.5f, 0.5f}, {0, 10}, {130, 130}), slot,
            {State::New, State::Waiting, State::CanStartOpen, State::InDelivery, State::ReadyToOpen, State::Opened});
        slot.lootbox = &Paint(box, engine::Color(1, 1, 1, 1));
        // Price and timer share the same three states. The price sits where the "ready" text goes,
        // and the two don't collide because their state lists have nothing in common.
        GameObject& price = StatePart(Rect("Price", t, {0.5f, 0}, {0, 26}, {170, 44}), slot,
                                      {State::Waiting, State::CanStartOpen, State::InDelivery});
        Paint(Rect("PriceIcon", price.transform(), {0, 0.5f}, {22, 0}, {36, 36}), engine::Color(1, 1, 1, 1),
              LootBoxDialog::kHardCurrencySprite);
        slot.priceToOpen =
            &Write(Rect("PriceText", price.transform(), {0.5f, 0.5f}, {18, 0}, {120, 44}), 30, c.mainText);
        GameObject& timer = StatePart(Rect("Timer", t, {0.5f, 1}, {0, -22}, {180, 40}), slot,
                                      {State::Waiting, State::CanStartOpen, State::InDelivery});
        auto& slotTimer = timer.AddComponent<LootBoxTimer>();
        slotTimer.timerText = &Write(timer, 26, c.mainText);
        // timersUI is a list, so a slot may drive more than one timer; this one gets a single
        // entry.
        slot.timersUI.push_back(&slotTimer);
        StatePart(
            Write(Rect("Ready", t, {0.5f, 0}, {0, 26}, {180, 44}), 30, c.dialogTitle, "UI LootBox Ready").gameObject(),
            slot, {State::ReadyToOpen, State::Opened});
        GameObject& ad = Rect("AdMark", t, {1, 1}, {-26, -26}, {44, 44});
        Paint(ad, engine::Color(1, 1, 1, 1), "ui_garage_advertisment");
        // The advert mark is not a state part: it has no mask and is handed over as the indicator,
        // to be switched on its own.
        slot.indicator = &ad;
        panel.lootBoxUISlots.push_back(&slot);
    }
    // Until this line the panel has no dialog. BuildDialog needs the panel for its own field, so
    // the link back can only be set afterwards.
    panel.lootBoxDialog = &BuildDialog(canvas, style, dialogs, panel);
}

}  // namespace content
