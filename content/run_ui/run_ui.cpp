/*
 * Builds the screen of a run entirely in code: the in-game display, the pause window and, when
 * asked for, the game-over panel. BuildRunInterface is the entry point; it makes the canvas and
 * the UIManager, links that with the GameManager, and lets one builder per layer fill it. The
 * builders stack small helpers that each make one object or add one component, and store what must
 * change later in the UIManager, the dialogs and the display components. Presses travel back the
 * other way, from a button's handler through a checked Ref to the UIManager. Colours come from the
 * style asset and most texts from localization keys.
 */
#include "content/run_ui/run_ui.h"

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "content/ui_animations.h"
#include "core/settings/audio_settings.h"
#include "core/style/style.h"
#include "garage/run/game_over_dialog.h"
#include "garage/run/run_controls.h"
#include "garage/run/run_screen.h"
#include "platform/anim/animator.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/localization/localization.h"
#include "platform/render/particle_system.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_system.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_input_manager.h"
#include "progression/loot_box_ui.h"
#include "vehicle/car_spawner.h"
#include "vehicle/game_manager.h"
#include "vehicle/hud/run_hud.h"
#include "vehicle/stunt_detector.h"
#include "progression/task_kinds.h"
#include "progression/task_manager.h"

namespace content {
namespace {

// The active car's distance tasks, in their order: the run shows the metres left to the first one
// in progress. Null without a task manager.
std::shared_ptr<std::vector<DistanceTarget>> ActiveCarDistanceTargets() {
    // A missing manager and a missing list both end in a null result. A car that merely has no
    // distance tasks gives an empty vector instead, so the two cases stay distinct for the reader.
    const TaskManager* tasks = TaskManager::Instance();
    const std::vector<AbstractTask*>* list = tasks ? tasks->GetTaskCollectionData() : nullptr;
    if (!list) return nullptr;
    auto targets = std::make_shared<std::vector<DistanceTarget>>();
    for (const AbstractTask* task : *list) {
        // The comparison is for the exact class: a task type derived from AchieveDistanceTask
        // would be skipped here, where a dynamic_cast would let it through. The list must not hold
        // null pointers, since typeid of a dereferenced null throws.
        if (typeid(*task) != typeid(AchieveDistanceTask)) continue;
        // Tasks that are not in progress are kept with a false flag rather than dropped, so the
        // list order survives. Limits of 500 (finished) and 1000 (running) become {500, false} and
        // {1000, true}. The flag is worked out at this moment and does not follow later changes of
        // the task's state.
        targets->push_back({task->Limit, task->State == TaskState::InProgress});
    }
    return targets;
}

using engine::GameObject;
using engine::Transform;
using glm::vec2;

// The style's colours; the plain defaults only when the style asset is missing (logged once).
Style::Colors Colors() {
    // The colours are returned by value, so the builders take one local copy and read from that.
    if (const Style* style = Style::Instance()) return style->colors;
    // Static because Colors() runs many times while one screen is built; without it each call
    // would log the same error again.
    static bool warned = false;
    if (!warned) engine::Debug::LogError("run interface: no style asset; the screen is drawn uncoloured");
    warned = true;
    return Style::Colors{};
}

// Takes the colour by value, so the palette entry passed in keeps its own alpha.
engine::Color WithAlpha(engine::Color c, float a) {
    c.a = a;
    return c;
}

// A rectangle anchored at `anchor` of its parent, its `pivot` placed `position` away from it.
GameObject& Rect(const std::string& name, Transform& parent, vec2 anchor, vec2 pivot, vec2 position, vec2 size) {
    GameObject& object = ui::CreateUIObject(name, &parent);
    auto& rect = *object.GetComponent<ui::RectTransform>();
    // Both anchors sit on one point, which makes sizeDelta the real size instead of a margin
    // against the parent. With anchor and pivot {1, 1}, position {-40, -32} and size {150, 110},
    // the right edge lies 40 inside the parent's right side and the top edge 32 below its top.
    rect.anchorMin = rect.anchorMax = anchor;
    rect.pivot = pivot;
    rect.anchoredPosition = position;
    rect.sizeDelta = size;
    return object;
}

// The counterpart of Rect for things that cover their whole parent, such as layers, dims and
// button labels; it needs no numbers because the size follows the parent.
GameObject& Stretched(const std::string& name, Transform& parent) {
    GameObject& object = ui::CreateUIObject(name, &parent);
    object.GetComponent<ui::RectTransform>()->Stretch();
    return object;
}

// Images ignore presses unless `raycast` is passed as true. Buttons, hold controls, dims and the
// pause window ask for it; a decorative picture that did so could take presses meant for a control
// beneath it.
ui::Image& AddImage(GameObject& object, const std::string& sprite, engine::Color color, bool raycast = false) {
    auto& image = object.AddComponent<ui::Image>();
    image.sprite = sprite;
    image.color = color;
    image.raycastTarget = raycast;
    return image;
}

// Text is never a press target, so a label lying over a button leaves the press to the button's
// image. Horizontal overflow lets a long translation run past its rectangle on one line instead of
// wrapping.
ui::Text& AddText(GameObject& object, float size, engine::Color color, ui::TextAnchor alignment) {
    auto& text = object.AddComponent<ui::Text>();
    text.fontSize = size;
    text.color = color;
    text.alignment = alignment;
    text.raycastTarget = false;
    text.horizontalOverflow = ui::Text::HorizontalWrap::Overflow;
    return text;
}

// Goes on an object that already has its Text; the callers here all add that first. The component
// is returned so that a dialog can keep it and give it another text later.
localization::LocalizedText& AddKey(GameObject& object, const std::string& key) {
    auto& text = object.AddComponent<localization::LocalizedText>();
    text.SetText(localization::LocalizedString(key));
    return text;
}

// A filled text child over the whole of `parent`, showing the text of `key`.
ui::Text& Label(Transform& parent, const std::string& key, float size, engine::Color color) {
    GameObject& object = Stretched("Label", parent);
    ui::Text& text = AddText(object, size, color, ui::TextAnchor::MiddleCenter);
    AddKey(object, key);
    return text;
}

// A pressable button with a sprite, a colour and a label; `action` runs guarded.
ui::Button& MakeButton(const std::string& name, Transform& parent, vec2 anchor, vec2 pivot, vec2 position, vec2 size,
                       const std::string& labelKey, engine::Color color, std::function<void()> action) {
    GameObject& object = Rect(name, parent, anchor, pivot, position, size);
    // This image must accept raycasts, as it is the surface that gets pressed.
    ui::Image& image = AddImage(object, "button", color, true);
    auto& button = object.AddComponent<ui::Button>();
    // Also the way back to the image for callers: the pause switches fetch it from here to
    // recolour it.
    button.targetGraphic = &image;
    // Name and action are held by value inside the handler, because the caller's arguments are
    // gone long before the first press. The name goes along to GuardedClick with the action.
    button.onClick.AddOwned(&button, [name, action = std::move(action)] { GuardedClick(name, action); });
    Label(object.transform(), labelKey, 44.0f, Colors().mainText);
    return button;
}

// A press-and-hold control with its sprite and label.
EventTriggerButtonHold& MakeHoldControl(const std::string& name, Transform& parent, vec2 anchor, vec2 pivot,
                                        vec2 position, vec2 size, const std::string& sprite,
                                        const std::string& labelKey) {
    GameObject& object = Rect(name, parent, anchor, pivot, position, size);
    AddImage(object, sprite, Colors().mainText, true);
    // Hangs below the control: the label's top edge is 6 under the control's bottom edge. For a
    // pedal whose bottom is at 110 the label spans 104 down to 60, so moving the control lower
    // also takes the label toward the screen edge.
    GameObject& label = Rect("Label", object.transform(), {0.5f, 0.0f}, {0.5f, 1.0f}, {0.0f, -6.0f}, {size.x, 44.0f});
    AddText(label, 34.0f, Colors().subText, ui::TextAnchor::UpperCenter);
    AddKey(label, labelKey);
    // Returns the hold component so that the caller can add what the hold drives to the same
    // object, a PedalButton or a NitroButton.
    return object.AddComponent<EventTriggerButtonHold>();
}

// Expects a control made by MakeHoldControl. The pedals and the keyboard component all get the
// same input manager, so they act on one set of inputs.
void AddPedal(GameObject& control, RunPedal which, vehicle_pkg::VehicleInputManager& input) {
    auto& pedal = control.AddComponent<PedalButton>();
    pedal.pedal = which;
    pedal.input = &input;
}

// A horizontal bar: a dark track and a fill scaled from its left end.
ui::Image& MakeBar(const std::string& name, Transform& parent, vec2 position, const std::string& icon,
                   engine::Color fill, engine::Transform** iconTransform, ui::Image** iconImage) {
    const Style::Colors colors = Colors();
    // Anchored at the top middle but with the pivot on its own left corner, so x is where the bar
    // begins: at -200 with a width of 520 it runs from 200 left of the middle to 320 right of it.
    GameObject& bar = Rect(name, parent, {0.5f, 1.0f}, {0.0f, 1.0f}, position, {520.0f, 44.0f});
    AddImage(bar, "", colors.progressBarNormal);
    // Leaves a 6 unit rim on each side: 520 - 508 and 44 - 32 are both 12. The pivot on the left
    // edge is what makes a horizontal scale empty the bar toward the left; a centred pivot would
    // shrink it from both ends.
    GameObject& fillObject =
        Rect(name + "Fill", bar.transform(), {0.0f, 0.5f}, {0.0f, 0.5f}, {6.0f, 0.0f}, {508.0f, 32.0f});
    ui::Image& fillImage = AddImage(fillObject, "", fill);
    // A child of the bar and not of the fill, so scaling the fill does not squash it. It stands
    // outside the bar, its right edge 12 left of the bar's left end.
    GameObject& iconObject =
        Rect(name + "Icon", bar.transform(), {0.0f, 0.5f}, {1.0f, 0.5f}, {-12.0f, 0.0f}, {64.0f, 64.0f});
    ui::Image& image = AddImage(iconObject, icon, colors.mainText);
    // Both outputs are optional; a caller that does not need one passes null.
    if (iconTransform) *iconTransform = &iconObject.transform();
    if (iconImage) *iconImage = &image;
    return fillImage;
}

// A row of the game-over rewards: an icon, a caption and the number.
ui::Text& RewardRow(const std::string& name, Transform& parent, float y, const std::string& icon,
                    const std::string& captionKey) {
    const Style::Colors colors = Colors();
    // `y` is measured down from the parent's top. Rows are 70 high and the caller places them 80
    // apart, which leaves 10 between them.
    GameObject& row = Rect(name, parent, {0.5f, 1.0f}, {0.5f, 1.0f}, {0.0f, y}, {900.0f, 70.0f});
    GameObject& iconObject = Rect("Icon", row.transform(), {0.0f, 0.5f}, {0.0f, 0.5f}, {0.0f, 0.0f}, {64.0f, 64.0f});
    AddImage(iconObject, icon, colors.mainText);
    // Starts at 90, past the 64 wide icon, and ends at 610. The value is 280 wide against the
    // right side of a 900 row, so it begins at 620 and the two columns do not meet.
    GameObject& caption = Rect("Caption", row.transform(), {0.0f, 0.5f}, {0.0f, 0.5f}, {90.0f, 0.0f}, {520.0f, 64.0f});
    AddText(caption, 44.0f, colors.subText, ui::TextAnchor::MiddleLeft);
    AddKey(caption, captionKey);
    GameObject& value = Rect("Value", row.transform(), {1.0f, 0.5f}, {1.0f, 0.5f}, {0.0f, 0.0f}, {280.0f, 64.0f});
    ui::Text& text = AddText(value, 52.0f, colors.mainText, ui::TextAnchor::MiddleRight);
    // A starting value, so the row is not blank before the dialog writes the real number.
    text.SetText("0");
    return text;
}

// Fills the in-game layer and hands each part to whoever changes it: the screen gets the distance
// texts and the pickup anchors, UIFuelNitro the bars and the warning. UIFuelNitro and
// NewHighscoreEffects sit on the layer object itself, not on the parts they work with.
void BuildHud(UIManager& screen, GameObject& inGame, GameManager& manager, vehicle_pkg::VehicleInputManager& input) {
    const Style::Colors colors = Colors();
    Transform& hud = inGame.transform();

    // Top left: the distance, the target and the track's best.
    GameObject& distanceObject = Rect("Distance", hud, {0.0f, 1.0f}, {0.0f, 1.0f}, {48.0f, -32.0f}, {520.0f, 90.0f});
    // The first text is fixed; the unit that the Distance component uses comes from localization
    // on the next line.
    AddText(distanceObject, 80.0f, colors.mainText, ui::TextAnchor::UpperLeft).SetText("0m");
    distanceObject.AddComponent<Distance>().meterLetter = localization::LocalizedString("UI Meter Letter");
    screen.distanceMeter = &distanceObject;

    // The three lines are stacked by hand from the top: distance 32 to 122, target 128 to 188,
    // best 196 to 256. A larger height in one means moving those below it.
    GameObject& targetObject =
        Rect("DistanceToTarget", hud, {0.0f, 1.0f}, {0.0f, 1.0f}, {48.0f, -128.0f}, {520.0f, 60.0f});
    AddText(targetObject, 48.0f, colors.subText, ui::TextAnchor::UpperLeft);
    AddKey(targetObject, "UI Distance To Target");
    // Read once, while the screen is being built, and null when there is no task manager.
    targetObject.AddComponent<DistanceToTarget>()._quests = ActiveCarDistanceTargets();

    GameObject& bestObject = Rect("BestDistance", hud, {0.0f, 1.0f}, {0.0f, 1.0f}, {48.0f, -196.0f}, {520.0f, 60.0f});
    ui::Text& best = AddText(bestObject, 44.0f, colors.dialogTitle, ui::TextAnchor::UpperLeft);
    AddKey(bestObject, "UI Best Distance");
    screen.bestDistance = &best;

    // Top middle: fuel and nitro.
    engine::Transform* fuelIcon = nullptr;
    ui::Image* fuelIconImage = nullptr;
    engine::Transform* nitroIcon = nullptr;
    // The icon addresses come back through the last two arguments, so this call has to precede
    // their use for the bars component and the pickup anchors.
    ui::Image& fuelFill =
        MakeBar("FuelBar", hud, {-200.0f, -40.0f}, "fuel", colors.progressBarFilled, &fuelIcon, &fuelIconImage);
    ui::Image& nitroFill =
        MakeBar("NitroBar", hud, {-200.0f, -110.0f}, "nitro", colors.buttonColorNeutral, &nitroIcon, nullptr);
    auto& bars = inGame.AddComponent<UIFuelNitro>();
    bars.fuelProgressBar = &fuelFill;
    bars.nitroProgressBar = &nitroFill;
    bars.fuelProgressIcon = fuelIconImage;

    // The out-of-fuel warning in the middle of the screen, shown only while the tank runs dry.
    GameObject& warning = Rect("OutOfFuel", hud, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, 140.0f}, {600.0f, 220.0f});
    GameObject& warningIcon =
        Rect("Icon", warning.transform(), {0.5f, 1.0f}, {0.5f, 1.0f}, {0.0f, 0.0f}, {140.0f, 140.0f});
    bars.outOfFuelRenderer = &AddImage(warningIcon, "jerrycan", colors.buttonColorNegative);
    GameObject& warningText =
        Rect("Text", warning.transform(), {0.5f, 0.0f}, {0.5f, 0.0f}, {0.0f, 0.0f}, {600.0f, 70.0f});
    AddText(warningText, 56.0f, colors.buttonColorNegative, ui::TextAnchor::MiddleCenter);
    AddKey(warningText, "UI Low Fuel");
    // Starts hidden. UIFuelNitro holds the reference to this object and is not placed on it, so
    // switching the warning off does not switch off the component that needs to show it again.
    warning.SetActive(false);
    bars.outOfFuel = &warning;

    // The stunt in progress, under the bars; wide enough for a jump and a double flip in German.
    GameObject& stuntObject = Rect("StuntText", hud, {0.5f, 1.0f}, {0.5f, 1.0f}, {0.0f, -200.0f}, {1400.0f, 80.0f});
    ui::Text& stuntText = AddText(stuntObject, 64.0f, colors.dialogTitle, ui::TextAnchor::MiddleCenter);
    // Only the text component is disabled. The object has to stay active, because StuntDisplay
    // sits on it and would stop along with it.
    stuntText.SetEnabled(false);
    auto& stunts = stuntObject.AddComponent<StuntDisplay>();
    stunts.textMesh = &stuntText;
    stunts.meterLetter = localization::LocalizedString("UI Meter Letter");

    // Top right: the balances the pickups fly toward, and the pause button.
    GameObject& coins = Rect("CoinsAnchor", hud, {1.0f, 1.0f}, {1.0f, 1.0f}, {-220.0f, -40.0f}, {72.0f, 72.0f});
    AddImage(coins, "coins", colors.mainText);
    GameObject& hard = Rect("HardCurrencyAnchor", hud, {1.0f, 1.0f}, {1.0f, 1.0f}, {-310.0f, -40.0f}, {72.0f, 72.0f});
    AddImage(hard, "hard_currency", colors.mainText);
    GameObject& blueprints =
        Rect("BlueprintsAnchor", hud, {1.0f, 1.0f}, {1.0f, 1.0f}, {-400.0f, -40.0f}, {72.0f, 72.0f});
    AddImage(blueprints, "blueprint", colors.mainText);
    GameObject& boxes = Rect("LootBoxAnchor", hud, {1.0f, 1.0f}, {1.0f, 1.0f}, {-490.0f, -40.0f}, {72.0f, 72.0f});
    AddImage(boxes, "lootbox", colors.mainText);
    GameObject& boxCount =
        Rect("LootBoxCounter", boxes.transform(), {0.5f, 0.0f}, {0.5f, 1.0f}, {0.0f, -4.0f}, {90.0f, 36.0f});
    // The right side of the assignment is evaluated first, so the Text is already on the object
    // when LootBoxDisplay is added.
    boxCount.AddComponent<LootBoxDisplay>().counter =
        &AddText(boxCount, 28.0f, colors.mainText, ui::TextAnchor::MiddleCenter);
    screen.collectableAnchors.softCurrency = &coins.transform();
    screen.collectableAnchors.hardCurrency = &hard.transform();
    // Fuel has no balance icon of its own at the top right, so its pickups aim at the icon of the
    // fuel bar.
    screen.collectableAnchors.fuel = fuelIcon;
    screen.collectableAnchors.blueprints = &blueprints.transform();
    screen.collectableAnchors.lootBox = &boxes.transform();

    // The handler keeps a Ref and tests it at press time, so a press with no screen behind it does
    // nothing. Capturing `screen` by reference would leave the handler no way to check.
    const engine::Ref<UIManager> screenRef(screen);
    MakeButton("PauseButton", hud, {1.0f, 1.0f}, {1.0f, 1.0f}, {-40.0f, -32.0f}, {150.0f, 110.0f}, "UI Pause",
               colors.buttonColorDark, [screenRef] {
                   if (screenRef) screenRef->OnClickPause();
               });

    // The pedals at the bottom corners, the nitro button above the gas.
    auto& brake = MakeHoldControl("BrakePedal", hud, {0.0f, 0.0f}, {0.0f, 0.0f}, {60.0f, 110.0f}, {240.0f, 300.0f},
                                  "pedal_brake", "UI Brake");
    AddPedal(brake.gameObject(), RunPedal::Brake, input);
    auto& gas = MakeHoldControl("GasPedal", hud, {1.0f, 0.0f}, {1.0f, 0.0f}, {-60.0f, 110.0f}, {240.0f, 300.0f},
                                "pedal_gas", "UI Gas");
    AddPedal(gas.gameObject(), RunPedal::Throttle, input);
    // The gas pedal covers 60 to 300 from the right edge and this button 340 to 520, so 40 units
    // lie between them and a thumb can slide from one to the other.
    MakeHoldControl("NitroButton", hud, {1.0f, 0.0f}, {1.0f, 0.0f}, {-340.0f, 110.0f}, {180.0f, 180.0f}, "nitro",
                    "UI Nitro")
        .gameObject()
        .AddComponent<NitroButton>();
    // The keyboard works the same pedals.
    GameObject::Create("KeyboardPedals", &hud).AddComponent<KeyboardPedals>().input = &input;

    // The burst of a new record, above the car.
    GameObject& burstObject = GameObject::Create("NewHighscoreBurst", &manager.transform());
    // The burst's object hangs under the game manager, outside the canvas, so hiding the in-game
    // layer does not hide it.
    auto& burst = burstObject.AddComponent<render::ParticleSystem>();
    burst.playOnAwake = false;
    burst.loop = false;
    burst.duration = 1.0f;
    burst.startLifetime = render::MinMaxValue{1.5f};
    burst.startSpeed = render::MinMaxValue{8.0f};
    burst.startColor = colors.dialogTitle;
    // With no rate, no loop and no play on awake the system emits nothing by itself; particles
    // appear only when they are asked for. The limit on the next line caps how many live at once.
    burst.rateOverTime = 0.0f;
    burst.maxParticles = 120;
    inGame.AddComponent<NewHighscoreEffects>().effect = &burst;
}

// The parent decides when a part is seen: what hangs from the panel's root shows at once, what
// hangs from the body waits for the first tap. The dialog gets the texts it fills in, the screen
// the two objects that make up the steps.
void BuildGameOver(UIManager& screen, GameObject& panel) {
    const Style::Colors colors = Colors();
    Transform& root = panel.transform();
    // Made first so that everything added later is drawn over it. It takes raycasts, which keeps
    // presses beside the buttons from reaching the in-game controls underneath.
    AddImage(Stretched("Dim", root), "", WithAlpha(colors.buttonColorDark, 0.85f), true);
    auto& dialog = panel.AddComponent<GameOverDialog>();
    dialog.uiManager = &screen;

    // The header: the cause, shown at once.
    GameObject& titleObject = Rect("Title", root, {0.5f, 1.0f}, {0.5f, 1.0f}, {0.0f, -60.0f}, {1400.0f, 120.0f});
    AddText(titleObject, 96.0f, colors.dialogTitle, ui::TextAnchor::MiddleCenter);
    // The key is only a starting text. The dialog receives the localized component rather than the
    // plain Text, so it can put another cause in its place.
    dialog.title = &AddKey(titleObject, "UI RolledOver");
    GameObject& tapObject = Rect("TapHint", root, {0.5f, 0.0f}, {0.5f, 0.0f}, {0.0f, 60.0f}, {1200.0f, 60.0f});
    AddText(tapObject, 40.0f, colors.subText, ui::TextAnchor::MiddleCenter);
    AddKey(tapObject, "UI Tap To Continue");
    screen.tapToContinue = &tapObject;

    // The body: shown after the first tap.
    GameObject& body = Stretched("Body", root);
    body.AddComponent<ui::CanvasGroup>();  // the body fades in
    screen.gameOverBody = &body;
    // Everything from here on goes under the body, so the single SetActive(false) at the end of
    // this function hides all of it. A part added to `root` by mistake would show together with
    // the title.
    Transform& b = body.transform();
    GameObject& distanceObject =
        Rect("GameOverDistance", b, {0.5f, 1.0f}, {0.5f, 1.0f}, {0.0f, -190.0f}, {900.0f, 110.0f});
    AddText(distanceObject, 100.0f, colors.mainText, ui::TextAnchor::MiddleCenter);
    dialog.distanceText = &AddKey(distanceObject, "UI Meter Letter");
    GameObject& recordObject = Rect("NewHighscore", b, {0.5f, 1.0f}, {0.5f, 1.0f}, {0.0f, -300.0f}, {900.0f, 60.0f});
    ui::Text& record = AddText(recordObject, 52.0f, colors.tabSelected, ui::TextAnchor::MiddleCenter);
    AddKey(recordObject, "UI New Record");
    // Disabled until a record is to be announced; the dialog keeps the text to enable it.
    record.SetEnabled(false);
    dialog.newHighscore = &record;

    dialog.collectedCoinsText = &RewardRow("CoinsRow", b, -380.0f, "coins", "UI Coins Collected");
    dialog.stuntsBonusText = &RewardRow("StuntsRow", b, -460.0f, "coin_gold", "UI Stunts Bonus");
    dialog.experienceText = &RewardRow("ExperienceRow", b, -540.0f, "key", "UI Experience");

    // The hint of what the garage has to offer.
    GameObject& hint = Rect("GarageHint", b, {0.5f, 1.0f}, {0.5f, 1.0f}, {0.0f, -630.0f}, {1200.0f, 60.0f});
    AddText(hint, 44.0f, colors.buttonColorPositive, ui::TextAnchor::MiddleCenter);
    dialog.goToGarageNotif = &AddKey(hint, "UI Hint Upgrade");
    // The same object twice: the line above gives the dialog the text to change, this one the
    // whole hint to show or hide.
    dialog.goToGarageNotifContainer = &hint;
    using Notif = GameOverDialog::GoToGarageNotifTypes;
    // Ties each reason for visiting the garage to its hint. A reason that is missing here has no
    // text of its own, so a new one needs an entry as well as a localization key.
    dialog.goToGarageLocalization = {{Notif::CarAvailable, localization::LocalizedString("UI Hint Car")},
                                     {Notif::UpgradeAvailable, localization::LocalizedString("UI Hint Upgrade")},
                                     {Notif::EquipmentAvailable, localization::LocalizedString("UI Hint Equipment")},
                                     {Notif::TaskRewardAvailable, localization::LocalizedString("UI Hint Task")}};

    // The loot box of this run, at the right.
    GameObject& box = Rect("LootBox", b, {1.0f, 0.5f}, {1.0f, 0.5f}, {-80.0f, 60.0f}, {360.0f, 420.0f});
    AddImage(box, "panel", colors.tabNormal);
    GameObject& boxImage = Rect("Image", box.transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, 20.0f}, {220.0f, 220.0f});
    dialog.lootboxImage = &AddImage(boxImage, "lootbox", colors.mainText);
    GameObject& subtitle =
        Rect("Subtitle", box.transform(), {0.5f, 1.0f}, {0.5f, 1.0f}, {0.0f, -10.0f}, {340.0f, 50.0f});
    AddText(subtitle, 40.0f, colors.subText, ui::TextAnchor::MiddleCenter);
    dialog.lootboxSubtitle = &AddKey(subtitle, "UI YouGot");
    // The subtitle is registered a second time as an object, so it can be switched on and off as
    // well as given another text.
    dialog.youGotGo.emplace_back(&subtitle);
    GameObject& boxTitle =
        Rect("BoxTitle", box.transform(), {0.5f, 0.0f}, {0.5f, 0.0f}, {0.0f, 20.0f}, {340.0f, 56.0f});
    AddText(boxTitle, 44.0f, colors.mainText, ui::TextAnchor::MiddleCenter);
    dialog.lootboxTitle = &AddKey(boxTitle, "UI YouGot");
    GameObject& full = Rect("NoFreeSlot", box.transform(), {0.5f, 0.0f}, {0.5f, 0.0f}, {0.0f, 20.0f}, {340.0f, 100.0f});
    AddText(full, 36.0f, colors.buttonColorNegative, ui::TextAnchor::MiddleCenter);
    AddKey(full, "UI No Free Slot");
    // Starts inactive because it shares its place with the box title: both begin 20 above the
    // box's bottom edge, the title reaching 76 and this text 120.
    full.SetActive(false);
    dialog.noFreeSlot.emplace_back(&full);
    dialog.lootBoxesContainer = &box;

    // Restart, revive and the garage along the bottom.
    const engine::Ref<UIManager> screenRef(screen);
    // The three buttons are 420 wide with centres 480 apart, which leaves 60 between neighbours.
    ui::Button& restart = MakeButton("RestartButton", b, {0.5f, 0.0f}, {0.5f, 0.0f}, {-480.0f, 150.0f},
                                     {420.0f, 130.0f}, "UI Restart", colors.buttonColorPositive, [screenRef] {
                                         if (screenRef) screenRef->OnClickRestartBtn();
                                     });
    // Only the restart button gets this component; revive and garage have nothing of the kind.
    restart.gameObject().AddComponent<RestartBtnHider>();
    MakeButton("ReviveButton", b, {0.5f, 0.0f}, {0.5f, 0.0f}, {0.0f, 150.0f}, {420.0f, 130.0f}, "UI Revive",
               colors.buttonColorNeutral, [screenRef] {
                   if (screenRef) screenRef->OnClickReviveBtn();
               });
    MakeButton("GarageButton", b, {0.5f, 0.0f}, {0.5f, 0.0f}, {480.0f, 150.0f}, {420.0f, 130.0f}, "UI To Garage",
               colors.buttonColorNeutral, [screenRef] {
                   if (screenRef) screenRef->OnClickToGarage();
               });
    // Last, once all the children are in place. The screen holds the body and can bring it back
    // after the tap.
    body.SetActive(false);
}

// All that is visible goes under Content, while the animator, the PauseDialog and the
// AudioSettings sit on the dialog object itself. No child may be added to that object ahead of
// Content, as the first child is taken for the dialog's content.
void BuildPause(UIManager& screen, GameObject& dialogObject) {
    const Style::Colors colors = Colors();
    // The dialog's content is its first child.
    GameObject& content = Stretched("Content", dialogObject.transform());
    AddImage(Stretched("Dim", content.transform()), "", WithAlpha(colors.buttonColorDark, 0.8f), true);
    GameObject& window =
        Rect("Window", content.transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, 0.0f}, {900.0f, 780.0f});
    AddImage(window, "panel", colors.tabNormal, true);
    GameObject& title = Rect("Title", window.transform(), {0.5f, 1.0f}, {0.5f, 1.0f}, {0.0f, -40.0f}, {800.0f, 110.0f});
    AddText(title, 88.0f, colors.dialogTitle, ui::TextAnchor::MiddleCenter);
    AddKey(title, "UI Paused");
    const engine::Ref<UIManager> screenRef(screen);
    // The column is measured from the window's top: buttons 120 high at 200, 340 and 480, then the
    // 110 high switches at 620. That ends at 730 of the window's 780, so another row needs a
    // taller window.
    MakeButton("ContinueButton", window.transform(), {0.5f, 1.0f}, {0.5f, 1.0f}, {0.0f, -200.0f}, {600.0f, 120.0f},
               "UI Continue", colors.buttonColorPositive, [screenRef] {
                   if (screenRef) screenRef->OnClickPauseContinue();
               });
    MakeButton("PauseRestartButton", window.transform(), {0.5f, 1.0f}, {0.5f, 1.0f}, {0.0f, -340.0f}, {600.0f, 120.0f},
               "UI Restart", colors.buttonColorNeutral, [screenRef] {
                   if (screenRef) screenRef->OnClickRestartBtn();
               });
    MakeButton("PauseGarageButton", window.transform(), {0.5f, 1.0f}, {0.5f, 1.0f}, {0.0f, -480.0f}, {600.0f, 120.0f},
               "UI To Garage", colors.buttonColorNegative, [screenRef] {
                   if (screenRef) screenRef->OnClickToGarage();
               });
    AddDialogAnimator(dialogObject);
    auto& pause = dialogObject.AddComponent<PauseDialog>();
    // Music and effects on or off for now; the settings keep what the next start plays.
    auto& sound = dialogObject.AddComponent<AudioSettings>();
    const engine::Ref<AudioSettings> soundRef(sound);
    // Makes one mute switch, for the music bus or the effects bus. The lambda itself may capture
    // by reference since it is used only inside this function; the handlers it creates live on and
    // therefore copy what they need.
    const auto addSwitch = [&](const char* name, const char* key, float x, bool music) {
        // The press handler has to be written before the button, and so its image, exists. Both
        // handlers share this initially empty holder, which is filled as soon as MakeButton has
        // returned.
        auto image = std::make_shared<engine::Ref<ui::Image>>();
        const engine::Color on = colors.buttonColorPositive, off = colors.buttonColorNegative;
        ui::Button& button = MakeButton(name, window.transform(), {0.5f, 1.0f}, {0.5f, 1.0f}, {x, -620.0f},
                                        {290.0f, 110.0f}, key, on, [soundRef, image, music, on, off] {
                                            AudioSettings* s = soundRef.Get();
                                            if (!s) return;
                                            // What this press is about to do, the opposite of the
                                            // bus's present state. If music is audible, GetMute()
                                            // is false, `muting` is true, MusicOffButton runs and
                                            // the switch takes the off colour.
                                            const bool muting = !(music ? s->musicBus : s->sfxBus).GetMute();
                                            if (music)
                                                muting ? s->MusicOffButton() : s->MusicOnButton();
                                            else
                                                muting ? s->SFXOffButton() : s->SFXOnButton();
                                            if (ui::Image* i = image->Get()) i->color = muting ? off : on;
                                        });
        *image = dynamic_cast<ui::Image*>(button.targetGraphic.Get());
        // Each time the window opens the switch shows the bus as it is.
        pause.OnShow.AddOwned(&button, [soundRef, image, music, on, off] {
            const AudioSettings* s = soundRef.Get();
            // The button is created in the on colour whatever the bus is doing, so this is also
            // what corrects it at the first opening. A muted bus gives the off colour, the same
            // rule as in the press handler.
            if (ui::Image* i = image->Get(); s && i) i->color = (music ? s->musicBus : s->sfxBus).GetMute() ? off : on;
        });
    };
    // Centres at -150 and 150 with a width of 290 put the pair side by side with 10 between them,
    // nearly as wide together as the 600 buttons above.
    addSwitch("PauseMusicSwitch", "UI Music", -150.0f, true);
    addSwitch("PauseSfxSwitch", "UI Sounds", 150.0f, false);
    screen.PauseDialog = &pause;
}

// The stunt names the stunt text shows, when the scene has not named them.
void NameStunts(StuntDetector& stunts) {
    const auto name = [](localization::LocalizedString& text, const char* key) {
        // A text that is already set is left alone, so building the interface again for the same
        // detector changes nothing.
        if (text.IsEmpty()) text = localization::LocalizedString(key);
    };
    name(stunts.JumpDistanceText, "UI Stunt Jump");
    name(stunts.WheelieDistanceText, "UI Stunt Wheelie");
    name(stunts.StoppieDistanceText, "UI Stunt Stoppie");
    name(stunts.BackFlipText, "UI Stunt Back Flip");
    name(stunts.FrontFlipText, "UI Stunt Front Flip");
}

}  // namespace

// Builds the interface under `parent` and returns its UIManager, which lives on the new canvas
// object. The layers are created in drawing order: in-game display, game over, pause. Without the
// game-over panel the screen's GameOverDialog, gameOverBody and tapToContinue are not set here, so
// code using them has to allow for that.
UIManager& BuildRunInterface(engine::Transform& parent, GameManager& manager, vehicle_pkg::VehicleInputManager& input,
                             bool withGameOverPanel) {
    if (StuntDetector* stunts = manager.StuntsDetector.Get()) NameStunts(*stunts);

    GameObject& canvasObject = ui::CreateUIObject("RunCanvas", &parent);
    canvasObject.AddComponent<ui::Canvas>().sortingOrder = 10;
    auto& scaler = canvasObject.AddComponent<ui::CanvasScaler>();
    // All positions and sizes in the builders are in units of this resolution. The match of 0.5
    // weighs width and height equally when the real screen has another shape.
    scaler.referenceResolution = {1920.0f, 1080.0f};
    scaler.matchWidthOrHeight = 0.5f;
    auto& screen = canvasObject.AddComponent<UIManager>();
    // The link is made in both directions before any layer is built, so components added by the
    // builders can already find one from the other.
    screen.GManager = &manager;
    manager.uiManager = &screen;

    GameObject& inGame = Stretched("InGame", canvasObject.transform());
    inGame.AddComponent<ui::CanvasGroup>();
    screen.InGame = inGame.GetComponent<ui::RectTransform>();
    BuildHud(screen, inGame, manager, input);

    if (withGameOverPanel) {
        GameObject& gameOver = Stretched("GameOver", canvasObject.transform());
        gameOver.AddComponent<ui::CanvasGroup>();
        screen.GameOverDialog = gameOver.GetComponent<ui::RectTransform>();
        BuildGameOver(screen, gameOver);
        // The animator sits on the canvas, above the panel it animates, and is told the panel's
        // name. Taking that from the object keeps the two in step if the panel is renamed.
        canvasObject.AddComponent<anim::Animator>().controller = GameOverAnimations(gameOver.name);
    }

    // Created last, so the pause window lies over both other layers.
    BuildPause(screen, Stretched("PauseDialog", canvasObject.transform()));

    // The bars read the car through its fuel-and-nitro reader.
    if (LevelScene::CarSpawner* spawner = manager.Spawner.Get()) {
        // The screen is registered as the owner of this handler, which captures nothing and works
        // only on the car it is given.
        spawner->VehicleInstantiatedEvent.AddOwned(&screen, [](std::shared_ptr<ActiveVehicleProperties> car) {
            // The event may bring no car, or a car without a controller; both come out as null
            // here and are passed over.
            vehicle_pkg::VehicleController* controller = car ? car->ActiveVehicleController.Get() : nullptr;
            // Checked first so that a car announced twice, or one that already has a reader, does
            // not get a second.
            if (controller && !controller->gameObject().GetComponent<VehicleFuelNitro>()) {
                controller->gameObject().AddComponent<VehicleFuelNitro>();
            }
        });
    }
    return screen;
}

}  // namespace content
