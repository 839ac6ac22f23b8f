#include "content/garage/garage_scene.h"
#include "content/garage/loot_box_slots.h"
#include "content/service_overlay.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "core/dialogs/dialogs_manager.h"
#include "core/localization/language_select_dialog.h"
#include "content/ui_animations.h"
#include "core/scenes/scene_controller.h"
#include "core/screens/ui_screen.h"
#include "core/style/style.h"
#include "garage/car_switcher.h"
#include "garage/click_guard.h"
#include "garage/garage_camera_views.h"
#include "garage/ui_garage_manager.h"
#include "garage/unlock_vehicle.h"
#include "garage/upgrade_panel.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/localization/localization.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/render_settings.h"
#include "platform/render/renderer.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/layout.h"
#include "progression/currency_display.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_system.h"

namespace content {

std::string garage_names::UpgradeButtonName(int index) { return "UpgradeButton" + std::to_string(index); }

namespace {

using engine::GameObject;
using Garage::GarageCameraViews;
using glm::vec2;

constexpr int kUpgradeButtons = 7;  // the most components any car has

// Interface building blocks. Positions are canvas units from the anchor, sizes in canvas units.
struct Box {
    vec2 anchor{0.5f, 0.5f};
    vec2 pivot{0.5f, 0.5f};
    vec2 position{0.0f, 0.0f};
    vec2 size{100.0f, 100.0f};
};

GameObject& Element(const std::string& name, engine::Transform& parent, const Box& box) {
    GameObject& object = ui::CreateUIObject(name, &parent);
    auto& rect = *object.GetComponent<ui::RectTransform>();
    rect.anchorMin = rect.anchorMax = box.anchor;
    rect.pivot = box.pivot;
    rect.anchoredPosition = box.position;
    rect.sizeDelta = box.size;
    return object;
}

ui::Image& Picture(const std::string& name, engine::Transform& parent, const Box& box, engine::Color color,
                   std::string sprite = {}) {
    auto& image = Element(name, parent, box).AddComponent<ui::Image>();
    image.color = color;
    image.sprite = std::move(sprite);
    return image;
}

ui::Text& Label(const std::string& name, engine::Transform& parent, const Box& box, float fontSize,
                engine::Color color, ui::TextAnchor alignment = ui::TextAnchor::MiddleCenter) {
    auto& text = Element(name, parent, box).AddComponent<ui::Text>();
    text.fontSize = fontSize;
    text.color = color;
    text.alignment = alignment;
    text.raycastTarget = false;
    return text;
}

// A text that follows the language: the key's text now and after every language change.
localization::LocalizedText& Localized(ui::Text& text, const std::string& key) {
    auto& localized = text.gameObject().AddComponent<localization::LocalizedText>();
    localized.SetText(localization::LocalizedString(key));
    return localized;
}

Box Fill() { return Box{{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, 0}}; }

void Stretch(GameObject& object) {
    auto& rect = *object.GetComponent<ui::RectTransform>();
    rect.anchorMin = {0, 0};
    rect.anchorMax = {1, 1};
    rect.sizeDelta = {0, 0};
    rect.anchoredPosition = {0, 0};
}

struct MadeButton {
    ui::Button* button = nullptr;
    ui::Image* image = nullptr;
    ui::Text* label = nullptr;
};

MadeButton MakeButton(const std::string& name, engine::Transform& parent, const Box& box, engine::Color color,
                      const std::string& labelKey, float fontSize, engine::Color textColor) {
    MadeButton made;
    made.image = &Picture(name, parent, box, color, "button");
    made.image->type = ui::Image::Type::Sliced;
    made.button = &made.image->gameObject().AddComponent<ui::Button>();
    made.button->targetGraphic = made.image;
    if (!labelKey.empty()) {
        made.label = &Label(name + "Label", made.image->transform(), Fill(), fontSize, textColor);
        Stretch(made.label->gameObject());
        Localized(*made.label, labelKey);
    }
    return made;
}

std::shared_ptr<render::Mesh> FloorMesh() {
    const std::array<glm::vec3, 4> corners{{{-30, 0, -30}, {30, 0, -30}, {30, 0, 30}, {-30, 0, 30}}};
    const std::array<uint32_t, 6> triangles{0, 2, 1, 0, 3, 2};
    auto mesh = std::make_shared<render::Mesh>("GarageFloor");
    mesh->SetVertices(corners);
    if (!mesh->SetTriangles(triangles)) engine::Debug::LogError("garage: floor mesh refused");
    mesh->RecalculateNormals();
    return mesh;
}

struct World {
    Garage::CarSwitcher* switcher = nullptr;
    GarageCameraViews* views = nullptr;
};

World BuildWorld(GameObject& root) {
    World world;
    GameObject& sunObject = GameObject::Create("Sun", &root.transform());
    sunObject.transform().SetEulerAngles({45.0f, -30.0f, 0.0f});
    auto& sun = sunObject.AddComponent<render::Light>();
    sun.color = {1.0f, 0.97f, 0.92f, 1.0f};
    sun.intensity = 1.15f;
    render::RenderSettings& look = render::RenderSettings::Current();
    look.sun = &sun;
    look.ambientLight = {0.42f, 0.45f, 0.52f, 1.0f};

    GameObject& floor = GameObject::Create("Floor", &root.transform());
    floor.AddComponent<render::MeshFilter>().SetSharedMesh(FloorMesh());
    auto floorPaint = std::make_shared<render::Material>("Lit", "GarageFloor");
    floorPaint->SetColor({0.30f, 0.31f, 0.34f, 1.0f});
    floor.AddComponent<render::MeshRenderer>().SetSharedMaterial(floorPaint);

    GameObject& cameraObject = GameObject::Create("MainCamera", &root.transform());
    cameraObject.tag = render::Camera::kMainCameraTag;
    auto& camera = cameraObject.AddComponent<render::Camera>();
    camera.clearFlags = render::CameraClearFlags::SolidColor;
    camera.backgroundColor = {0.16f, 0.18f, 0.22f, 1.0f};
    camera.fieldOfView = 40.0f;
    world.views = &cameraObject.AddComponent<GarageCameraViews>();
    world.views->ToStreet();

    GameObject::Create("GarageLinks", &root.transform()).AddComponent<Garage::GarageLinks>();
    GameObject& switcherObject = GameObject::Create("CarSwitcher", &root.transform());
    GameObject& spawnPoint = GameObject::Create("CarSpawnPoint", &switcherObject.transform());
    world.switcher = &switcherObject.AddComponent<Garage::CarSwitcher>();
    world.switcher->CarSpawnPoint = &spawnPoint.transform();
    world.switcher->SpawnPosition = {0.0f, 0.0f, 0.0f};
    world.switcher->SpawnRotation = {0.0f, 0.0f, 0.0f};
    world.switcher->delayBetweenCarsSpawn = 0.7f;
    return world;
}

// A full-canvas page with its slide-and-fade animations.
GameObject& MakeScreen(const std::string& name, GameObject& canvas) {
    GameObject& screen = Element(name, canvas.transform(), Fill());
    Stretch(screen);
    AddScreenAnimator(screen);
    screen.AddComponent<Quoravel::UI::UIScreen>();
    return screen;
}

// The upgrade buttons along the lower left, their confirm dialog and the downgrade switch.
UpgradePanel& BuildUpgradePanel(GameObject& canvas, GameObject& screen, const Style& style, UIDialogsManager& dialogs,
                                Garage::UIGarageCarStateDependent& byAccess, const UpgradeComponentsPreferences& looks) {
    const auto& c = style.colors;
    GameObject& panelObject = Element("UpgradePanel", screen.transform(), Box{{0, 0}, {0, 0}, {40, 40}, {1400, 240}});
    for (int i = 0; i < kUpgradeButtons; ++i) {
        const std::string name = garage_names::UpgradeButtonName(i);
        MadeButton made = MakeButton(name, panelObject.transform(), Box{{0, 0}, {0, 0}, {i * 198.0f, 0}, {180, 220}},
                                     c.buttonColorDark, {}, 0, c.mainText);
        auto& b = made.image->gameObject().AddComponent<UpgradeButton>();
        b.button = made.button;
        engine::Transform& t = made.image->transform();
        b.icon = &Picture(name + "Icon", t, Box{{0.5f, 1}, {0.5f, 1}, {0, -20}, {110, 110}}, c.mainText);
        b.icon->raycastTarget = false;
        b.gradeProgressBackground = &Picture(name + "Grade", t, Box{{1, 1}, {1, 1}, {-6, -6}, {56, 56}}, c.transparent);
        b.gradeProgressBackground->raycastTarget = false;
        b.gradeProgress = &Label(name + "GradeText", b.gradeProgressBackground->transform(), Fill(), 30, c.mainText);
        Stretch(b.gradeProgress->gameObject());
        GameObject& container = Element(name + "Upgrade", t, Box{{0.5f, 0}, {0.5f, 0}, {0, 8}, {164, 70}});
        b.upgradeContainer = &container;
        b.priceBackground = &Picture(name + "PriceBackground", container.transform(), Fill(), c.buttonColorInactive, "button");
        Stretch(b.priceBackground->gameObject());
        b.priceBackground->raycastTarget = false;
        GameObject& price = Element(name + "Price", container.transform(), Fill());
        Stretch(price);
        b.priceContainer = &price;
        b.coinIcon = &Picture(name + "Coin", price.transform(), Box{{0, 0.5f}, {0, 0.5f}, {8, 0}, {44, 44}}, c.mainText, "coins");
        b.coinIcon->raycastTarget = false;
        b.price = &Label(name + "PriceText", price.transform(), Box{{1, 0.5f}, {1, 0.5f}, {-8, 0}, {104, 60}}, 30,
                         c.mainText, ui::TextAnchor::MiddleRight);
        ui::Text& free = Label(name + "FreeUpgrade", container.transform(), Fill(), 26, c.mainText);
        Stretch(free.gameObject());
        Localized(free, "UI Garage Upgrade Free");
        b.upgradeIcon = &free.gameObject();
        ui::Text& maximum = Label(name + "Maximum", t, Box{{0.5f, 0}, {0.5f, 0}, {0, 8}, {164, 70}}, 30, c.dialogTitle);
        Localized(maximum, "UI Garage Upgrade Max");
        b.maximumText = &maximum.gameObject();
        maximum.gameObject().SetActive(false);

        MadeButton down = MakeButton(name + "Downgrade", t, Box{{0, 1}, {0, 1}, {6, -6}, {56, 56}}, c.buttonColorNegative,
                                     "UI Garage Downgrade Step", 34, c.mainText);
        b.downgradeButton = down.image;
        down.image->gameObject().SetActive(false);
        const engine::Ref<UpgradeButton> target(&b);
        Garage::AddGuardedClick(*down.button, &b, [target] {
            if (UpgradeButton* self = target.Get()) self->OnClickDowngrade();
        });
        Garage::AddGuardedClick(*made.button, &b, [target, i] {
            if (UpgradeButton* self = target.Get()) self->OnClick(i);
        });
    }
    auto& panel = panelObject.AddComponent<UpgradePanel>();
    panel.upgradeComponentsPreferences = &looks;
    for (auto& b : panel.upgradeButtons) {
        if (b) b->upgradePanel = &panel;
    }

    MadeButton toggle = MakeButton(garage_names::kDowngradeToggle, screen.transform(),
                                   Box{{0, 0}, {0, 0}, {40, 280}, {260, 70}}, c.buttonColorNeutral,
                                   "UI Garage Downgrade", 28, c.mainText);
    Garage::AddGuardedClick(*toggle.button, &panel, [p = engine::Ref<UpgradePanel>(&panel)] {
        if (p) p->ToggleDowngradePanel();
    });
    const engine::Ref<GameObject> toggleObject(&toggle.image->gameObject());
    byAccess.BeforeCarSpawn.AddOwned(&byAccess, [toggleObject] { if (toggleObject) toggleObject->SetActive(false); });
    byAccess.WhenCarUnlocked.AddOwned(&byAccess, [toggleObject] { if (toggleObject) toggleObject->SetActive(true); });
    toggle.image->gameObject().SetActive(false);

    // The confirm dialog: its content is its first child, hidden until the dialog shows.
    GameObject& dialogObject = Element("UpgradeDialog", canvas.transform(), Fill());
    Stretch(dialogObject);
    GameObject& content = Element("UpgradeDialogContent", dialogObject.transform(), Fill());
    Stretch(content);
    auto& dim = content.AddComponent<ui::Image>();
    dim.color = {c.buttonColorDark.r, c.buttonColorDark.g, c.buttonColorDark.b, 0.6f};
    ui::Image& window = Picture("UpgradeDialogWindow", content.transform(), Box{{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {900, 600}},
                                c.tabNormal, "button");
    window.type = ui::Image::Type::Sliced;
    AddDialogAnimator(dialogObject);
    auto& dialog = dialogObject.AddComponent<UpgradeDialog>();
    dialog.upgradePanel = &panel;
    dialog.gradeLocalization = localization::LocalizedString("UI Garage Grade");
    engine::Transform& w = window.transform();
    dialog.title = &Label("UpgradeDialogTitle", w, Box{{0.5f, 1}, {0.5f, 1}, {0, -30}, {820, 80}}, 52, c.dialogTitle);
    dialog.icon = &Picture("UpgradeDialogIcon", w, Box{{0, 1}, {0, 1}, {50, -130}, {180, 180}}, c.mainText);
    dialog.grade = &Label("UpgradeDialogGrade", w, Box{{0, 1}, {0, 1}, {260, -130}, {580, 60}}, 40, c.mainText,
                          ui::TextAnchor::MiddleLeft);
    dialog.description = &Label("UpgradeDialogDescription", w, Box{{0, 1}, {0, 1}, {260, -200}, {590, 160}}, 30,
                                c.subText, ui::TextAnchor::UpperLeft);
    MadeButton accept = MakeButton(garage_names::kAccept, w, Box{{1, 0}, {1, 0}, {-50, 40}, {380, 130}},
                                   c.buttonColorPositive, {}, 0, c.mainText);
    Picture("UpgradeDialogCoin", accept.image->transform(), Box{{0, 0.5f}, {0, 0.5f}, {24, 0}, {64, 64}}, c.mainText, "coins")
        .raycastTarget = false;
    dialog.price = &Label("UpgradeDialogPrice", accept.image->transform(), Box{{1, 0.5f}, {1, 0.5f}, {-24, 0}, {260, 100}},
                          52, c.mainText, ui::TextAnchor::MiddleRight);
    MadeButton reject = MakeButton(garage_names::kReject, w, Box{{0, 0}, {0, 0}, {50, 40}, {320, 130}},
                                   c.buttonColorNegative, "UI Garage Cancel", 42, c.mainText);
    const engine::Ref<UpgradePanel> panelRef(&panel);
    const engine::Ref<UpgradeDialog> dialogRef(&dialog);
    const engine::Ref<UIDialogsManager> dialogsRef(&dialogs);
    Garage::AddGuardedClick(*accept.button, &dialog, [panelRef, dialogRef, dialogsRef] {
        if (panelRef) panelRef->OnClickUpgradeAccept();
        if (dialogsRef && dialogRef) dialogsRef->CloseDialog(dialogRef.Get());
    });
    Garage::AddGuardedClick(*reject.button, &dialog, [panelRef, dialogRef, dialogsRef] {
        if (panelRef) panelRef->OnClickUpgradeReject();
        if (dialogsRef && dialogRef) dialogsRef->CloseDialog(dialogRef.Get());
    });
    panel.upgradeDialog = &dialog;
    // Enough coins: the dialog opens and the pressed button steps aside until it has closed.
    panel.whenEnoughCoins.AddOwned(&panel, [panelRef, dialogRef, dialogsRef] {
        if (dialogsRef && dialogRef) dialogsRef->PostDialog(*dialogRef.Get());
        if (panelRef && panelRef->selectedButton) panelRef->selectedButton->SetActive(false);
    });
    return panel;
}

// The panel of a locked car, in the middle of the lower edge.
void BuildUnlockPanel(GameObject& canvas, const Style& style, UpgradePanel& upgrades) {
    const auto& c = style.colors;
    GameObject& holder = Element("UnlockVehicle", canvas.transform(), Fill());
    Stretch(holder);
    ui::Image& panelImage = Picture("UnlockPanel", holder.transform(), Box{{0.5f, 0}, {0.5f, 0}, {0, 40}, {820, 300}},
                                    c.tabNormal, "button");
    panelImage.type = ui::Image::Type::Sliced;
    auto& unlock = holder.AddComponent<UnlockVehicle>();
    unlock.upgradePanel = &upgrades;
    unlock.unlockPanel = &panelImage.gameObject();
    engine::Transform& p = panelImage.transform();
    unlock.imageKey = &Picture("KeyIcon", p, Box{{0, 1}, {0, 1}, {30, -20}, {90, 90}}, c.mainText, "key");
    Picture("KeysBar", p, Box{{0, 1}, {0, 1}, {140, -45}, {440, 40}}, c.progressBarNormal).raycastTarget = false;
    unlock.keysProgress = &Picture("KeysBarFill", p, Box{{0, 1}, {0, 1}, {140, -45}, {440, 40}}, c.buttonColorNeutral);
    unlock.keysProgress->type = ui::Image::Type::Filled;
    unlock.keysProgress->raycastTarget = false;
    unlock.priceTextMesh = &Label("KeysCount", p, Box{{1, 1}, {1, 1}, {-30, -35}, {200, 60}}, 44, c.mainText,
                                  ui::TextAnchor::MiddleRight);

    MadeButton unlockButton = MakeButton(garage_names::kUnlock, p, Box{{0, 0}, {0, 0}, {30, 30}, {370, 130}},
                                         c.buttonColorDark, "UI Garage Unlock", 44, c.mainText);
    unlock.unlockButton = unlockButton.button;
    unlock.unlockImageButton = unlockButton.image;
    MadeButton rent = MakeButton(garage_names::kRent, p, Box{{1, 0}, {1, 0}, {-30, 30}, {370, 130}},
                                 c.buttonColorPositive, {}, 0, c.mainText);
    unlock.rentButton = rent.button;
    unlock.rentImageButton = rent.image;
    ui::Text& rentWord = Label("RentLabel", rent.image->transform(), Box{{0, 0.5f}, {0, 0.5f}, {20, 0}, {150, 100}}, 40,
                               c.mainText, ui::TextAnchor::MiddleLeft);
    Localized(rentWord, "UI Garage Rent");
    // The price text carries its coin, so hiding the price hides both.
    unlock.rentTextMesh = &Label("RentPriceText", rent.image->transform(), Box{{1, 0.5f}, {1, 0.5f}, {-16, 0}, {130, 100}},
                                 40, c.mainText, ui::TextAnchor::MiddleRight);
    Picture("RentCoin", unlock.rentTextMesh->transform(), Box{{0, 0.5f}, {1, 0.5f}, {-4, 0}, {54, 54}}, c.mainText, "coins")
        .raycastTarget = false;
    ui::Text& rentedMark = Label("RentedMark", rent.image->transform(), Box{{1, 0.5f}, {1, 0.5f}, {-16, 0}, {190, 100}},
                                 40, c.dialogTitle, ui::TextAnchor::MiddleRight);
    Localized(rentedMark, "UI Garage Rented");
    unlock.rented = &rentedMark.gameObject();
    rentedMark.gameObject().SetActive(false);

    const engine::Ref<UnlockVehicle> unlockRef(&unlock);
    Garage::AddGuardedClick(*unlockButton.button, &unlock, [unlockRef] { if (unlockRef) unlockRef->BuyVehicle(); });
    Garage::AddGuardedClick(*rent.button, &unlock, [unlockRef] { if (unlockRef) unlockRef->RentVehicle(); });
    panelImage.gameObject().SetActive(false);
}

// The balances under the track panel: coins, then hard currency, each with its icon.
void BuildBalances(GameObject& canvas, const Style& style) {
    const auto& c = style.colors;
    const auto sprite = [&](CurrencyType currency, const char* fallback) {
        const auto it = style.currencySprites.find(currency);
        return it != style.currencySprites.end() ? it->second : std::string(fallback);
    };
    // Each number sits in a holder at the pill's origin, which the counter's clips swell and shake.
    auto counter = [&](const std::string& name, float x, const std::string& icon) -> ui::Text& {
        ui::Image& pill = Picture(name, canvas.transform(), Box{{1, 1}, {1, 1}, {x, -290}, {260, 80}}, c.buttonColorDark,
                                  "button");
        pill.type = ui::Image::Type::Sliced;
        pill.raycastTarget = false;
        Picture(name + "Icon", pill.transform(), Box{{0, 0.5f}, {0, 0.5f}, {14, 0}, {56, 56}}, engine::Color(1, 1, 1, 1), icon)
            .raycastTarget = false;
        GameObject& holder = Element(name + "Counter", pill.transform(), Fill());
        Stretch(holder);
        AddCounterAnimator(holder);
        return Label(name + "Text", holder.transform(), Box{{1, 0.5f}, {1, 0.5f}, {-18, 0}, {170, 64}}, 38, c.mainText,
                     ui::TextAnchor::MiddleRight);
    };
    ui::Text& coins = counter(garage_names::kCoinBalance, -340, sprite(CurrencyType::Soft, "coins"));
    coins.transform().parent()->gameObject().AddComponent<CoinDisplay>().display = &coins;
    ui::Text& hard = counter(garage_names::kHardCurrencyBalance, -40, sprite(CurrencyType::Hard, "hard_currency"));
    hard.transform().parent()->gameObject().AddComponent<HardCurrencyDisplay>().display = &hard;
}

void BuildActiveTrackPanel(GameObject& screen, const Style& style, UIGarageManager& manager) {
    const auto& c = style.colors;
    ui::Image& panel = Picture("ActiveTrackPanel", screen.transform(), Box{{1, 1}, {1, 1}, {-40, -40}, {560, 230}},
                               c.tabNormal, "button");
    panel.type = ui::Image::Type::Sliced;
    engine::Transform& p = panel.transform();
    auto& trackPicture = Picture("TrackImage", p, Box{{0, 1}, {0, 1}, {20, -20}, {120, 120}}, c.mainText);
    trackPicture.raycastTarget = false;
    ui::Text& title = Label("TrackTitle", p, Box{{0, 1}, {0, 1}, {160, -20}, {380, 60}}, 40, c.dialogTitle,
                            ui::TextAnchor::MiddleLeft);
    ui::Text& best = Label("TrackBest", p, Box{{0, 1}, {0, 1}, {160, -85}, {380, 50}}, 30, c.mainText,
                           ui::TextAnchor::MiddleLeft);
    Picture("ExperienceBar", p, Box{{0, 0}, {0, 0}, {20, 25}, {400, 36}}, c.progressBarNormal).raycastTarget = false;
    ui::Image& fill = Picture("ExperienceBarFill", p, Box{{0, 0}, {0, 0}, {20, 25}, {400, 36}}, c.progressBarFilled);
    fill.type = ui::Image::Type::Filled;
    fill.raycastTarget = false;
    ui::Text& experience = Label("ExperienceText", p, Box{{1, 0}, {1, 0}, {-20, 20}, {110, 46}}, 32, c.mainText,
                                 ui::TextAnchor::MiddleRight);
    manager.activeTrackPanel.title = &Localized(title, "");
    manager.activeTrackPanel.highscore = &Localized(best, "UI Garage Best Distance");
    manager.activeTrackPanel.experienceText = &experience;
    manager.activeTrackPanel.experienceProgressBar = &fill;
    manager.activeTrackPanel.image = &trackPicture;
}

// Pictures and texts of the components on the upgrade screen.
const UpgradeComponentsPreferences& ComponentLooks() {
    static const UpgradeComponentsPreferences looks = [] {
        UpgradeComponentsPreferences made;
        const std::array<std::pair<CarComponentsEnum, const char*>, kCarComponentsCount> sprites{{
            {CarComponentsEnum::Engine, "component_engine"},
            {CarComponentsEnum::Wheels, "component_wheels"},
            {CarComponentsEnum::Suspension, "component_suspension"},
            {CarComponentsEnum::Awd, "component_awd"},
            {CarComponentsEnum::Body, "component_body"},
            {CarComponentsEnum::FlipForce, "component_flip"},
            {CarComponentsEnum::Fuel, "jerrycan"},
            {CarComponentsEnum::Mass, "component_mass"},
            {CarComponentsEnum::CenterOfMass, "component_center_of_mass"},
        }};
        for (const auto& [component, sprite] : sprites) {
            const std::string name(ToString(component));
            made.upgradeComponents.push_back({sprite, component, localization::LocalizedString("UI Upgrade " + name),
                                              localization::LocalizedString("UI Upgrade " + name + " Description")});
        }
        return made;
    }();
    return looks;
}

// One entry of the language list: a dark button with the language's own name.
void BuildLanguageItem(GameObject& root) {
    const Style* style = Style::Instance();
    const Style::Colors c = style ? style->colors : Style::Colors{};
    auto& rect = root.AddComponent<ui::RectTransform>();
    rect.sizeDelta = {440, 110};
    auto& image = root.AddComponent<ui::Image>();
    image.sprite = "button";
    image.type = ui::Image::Type::Sliced;
    image.color = c.buttonColorDark;
    auto& button = root.AddComponent<ui::Button>();
    button.targetGraphic = &image;
    ui::Text& label = Label("LanguageName", root.transform(), Fill(), 44, c.mainText);
    Stretch(label.gameObject());
    auto& item = root.AddComponent<LanguageUIItem>();
    item.button = &button;
    item.image = &image;
    item.text = &label;
}

// The language list: the languages in two columns, the device's language code in the corner.
void BuildLanguageDialog(GameObject& canvas, const Style& style, UIDialogsManager& dialogs) {
    const auto& c = style.colors;
    GameObject& dialogObject = Element(garage_names::kLanguageDialog, canvas.transform(), Fill());
    Stretch(dialogObject);
    GameObject& content = Element("LanguageDialogContent", dialogObject.transform(), Fill());
    Stretch(content);
    ui::Image& window = Picture("LanguageDialogWindow", content.transform(), Box{{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1000, 760}},
                                c.tabNormal, "button");
    window.type = ui::Image::Type::Sliced;
    engine::Transform& w = window.transform();
    Localized(Label("LanguageDialogTitle", w, Box{{0.5f, 1}, {0.5f, 1}, {0, -30}, {900, 80}}, 52, c.dialogTitle), "UI Language");
    GameObject& list = Element("LanguageList", w, Box{{0.5f, 1}, {0.5f, 1}, {0, -130}, {900, 530}});
    auto& grid = list.AddComponent<ui::GridLayoutGroup>();
    grid.cellSize = {440, 110};
    grid.spacing = {20, 20};
    grid.constraint = ui::GridLayoutGroup::Constraint::FixedColumnCount;
    grid.constraintCount = 2;
    ui::Text& check = Label("LocalizationCheck", w, Box{{1, 0}, {1, 0}, {-24, 16}, {160, 40}}, 26, c.subText,
                            ui::TextAnchor::LowerRight);
    check.gameObject().AddComponent<LocalizationCheckUI>();

    AddDialogAnimator(dialogObject);
    auto& dialog = dialogObject.AddComponent<LanguageSelectDialog>();
    dialog.dialogsManager = &dialogs;
    dialog.languageItemPrefab = garage_names::kLanguageItemTemplate;
    dialog.containerToPopulate = &list.transform();
}

}  // namespace

void RegisterGarageTemplates(engine::Engine& engine) {
    engine.templates().Register(garage_names::kLanguageItemTemplate, BuildLanguageItem);
}

void BuildGarageScene(engine::Scene& scene) {
    GameObject& root = GameObject::Create(scene.name() + "Root");
    root.AddComponent<ScenesConsistency>();
    auto& dialogs = GameObject::Create("UIDialogsManager", &root.transform()).AddComponent<UIDialogsManager>();
    BuildToast(root.transform(), dialogs);
    const World world = BuildWorld(root);

    const Style* stylePtr = Style::Instance();
    if (!stylePtr) {
        engine::Debug::LogError("garage: no style asset; the garage has no interface");
        return;
    }
    const Style& style = *stylePtr;
    const auto& c = style.colors;

    GameObject& canvas = ui::CreateUIObject("GarageCanvas", &root.transform());
    canvas.AddComponent<ui::Canvas>().sortingOrder = 10;
    auto& scaler = canvas.AddComponent<ui::CanvasScaler>();
    scaler.referenceResolution = {1920.0f, 1080.0f};
    scaler.matchWidthOrHeight = 0.5f;

    auto& byAccess = canvas.AddComponent<Garage::UIGarageCarStateDependent>();

    // The two views, under everything else on the canvas. The street view holds the selected
    // track's panel; the garage view holds the upgrade buttons and the downgrade switch. The
    // car arrows and counter, the play button, the view buttons, the balances, the unlock panel
    // and the dialogs belong to both.
    auto& screens = canvas.AddComponent<Quoravel::UI::UISystem>();
    GameObject& outdoor = MakeScreen(garage_names::kStreetScreen, canvas);
    GameObject& inside = MakeScreen(garage_names::kGarageScreen, canvas);
    const Garage::CarSwitcher* switcherPtr = world.switcher;
    const engine::Ref<Garage::CarSwitcher> switcher(world.switcher);

    // Browsing: previous and next at the sides, the counter above the car.
    MadeButton prev = MakeButton(garage_names::kPrev, canvas.transform(), Box{{0, 0.5f}, {0, 0.5f}, {40, 60}, {150, 150}},
                                 c.buttonColorNeutral, "UI Garage Previous", 80, c.mainText);
    MadeButton next = MakeButton(garage_names::kNext, canvas.transform(), Box{{1, 0.5f}, {1, 0.5f}, {-40, 60}, {150, 150}},
                                 c.buttonColorNeutral, "UI Garage Next", 80, c.mainText);
    Garage::AddGuardedClick(*prev.button, switcherPtr, [switcher] { if (switcher) switcher->PrevCar(); });
    Garage::AddGuardedClick(*next.button, switcherPtr, [switcher] { if (switcher) switcher->NextCar(); });
    GameObject& counterObject = Element("CarsCounter", canvas.transform(), Box{{0.5f, 1}, {0.5f, 1}, {0, -40}, {300, 80}});
    auto& counter = counterObject.AddComponent<CarsCounter>();
    counter.currentCar = &Label("CurrentCar", counterObject.transform(), Box{{0.5f, 0.5f}, {1, 0.5f}, {0, 0}, {140, 80}}, 60,
                                c.mainText, ui::TextAnchor::MiddleRight);
    counter.totalCars = &Label("TotalCars", counterObject.transform(), Box{{0.5f, 0.5f}, {0, 0.5f}, {0, 0}, {140, 80}}, 60,
                               c.subText, ui::TextAnchor::MiddleLeft);

    // Play, at the lower right.
    MadeButton play = MakeButton(garage_names::kPlay, canvas.transform(), Box{{1, 0}, {1, 0}, {-40, 40}, {420, 170}},
                                 c.buttonColorPositive, "UI Garage Play", 72, c.mainText);
    auto& loader = play.image->gameObject().AddComponent<LevelLoader>();
    loader.startButton = play.image;
    loader.startTitle = play.label;
    Garage::AddGuardedClick(*play.button, &loader, [l = engine::Ref<LevelLoader>(&loader)] { if (l) l->PlayButton(); });

    // The two views, at the upper left.
    MadeButton toGarage = MakeButton(garage_names::kToGarage, canvas.transform(), Box{{0, 1}, {0, 1}, {40, -40}, {280, 90}},
                                     c.tabNormal, "UI Garage View Garage", 34, c.mainText);
    MadeButton toStreet = MakeButton(garage_names::kToStreet, canvas.transform(), Box{{0, 1}, {0, 1}, {340, -40}, {280, 90}},
                                     c.tabNormal, "UI Garage View Street", 34, c.mainText);
    const engine::Ref<GarageCameraViews> views(world.views);
    const engine::Ref<ui::Image> garageTab(toGarage.image), streetTab(toStreet.image);
    const engine::Ref<Quoravel::UI::UISystem> switcherOfScreens(&screens);
    const engine::Ref<Quoravel::UI::UIScreen> streetScreen(outdoor.GetComponent<Quoravel::UI::UIScreen>());
    const engine::Ref<Quoravel::UI::UIScreen> garageScreen(inside.GetComponent<Quoravel::UI::UIScreen>());
    const engine::Color normal = c.tabNormal, selected = c.tabSelected;
    Garage::AddGuardedClick(*toGarage.button, world.views, [=] {
        if (views) views->ToGarage();
        if (switcherOfScreens) switcherOfScreens->SwitchScreen(garageScreen.Get());
        if (garageTab) garageTab->color = selected;
        if (streetTab) streetTab->color = normal;
    });
    Garage::AddGuardedClick(*toStreet.button, world.views, [=] {
        if (views) views->ToStreet();
        if (switcherOfScreens) switcherOfScreens->SwitchScreen(streetScreen.Get());
        if (garageTab) garageTab->color = normal;
        if (streetTab) streetTab->color = selected;
    });

    UpgradePanel& upgrades = BuildUpgradePanel(canvas, inside, style, dialogs, byAccess, ComponentLooks());
    BuildUnlockPanel(canvas, style, upgrades);

    auto& manager = canvas.AddComponent<UIGarageManager>();
    manager.toGarage = toGarage.button;
    manager.toStreet = toStreet.button;
    manager.startUpScreen = streetScreen;
    manager.backFromLevelSceneScreen = garageScreen;
    BuildActiveTrackPanel(outdoor, style, manager);
    BuildBalances(canvas, style);
    BuildLootBoxSlots(canvas, style, dialogs);
    BuildLanguageDialog(canvas, style, dialogs);
}

}  // namespace content
