/*
 * Builds the garage scene in code: the lit floor with its camera and car switcher, then a canvas
 * with the street and garage views, the equipment and paint screen, and the dialogs.
 * BuildGarageScene drives it and passes what one builder makes (the dialogs manager, the upgrade
 * panel, the language dialog) to the builders that need it. The builders fill in component fields
 * and wire the clicks; the handlers hold engine::Ref handles and test them before use. Elements
 * made later on the canvas cover earlier ones, so the order of the calls is part of the layout.
 */
#include "content/garage/garage_scene.h"
#include "content/garage/loot_box_slots.h"
#include "content/garage/loot_box_stage.h"
#include "content/service_overlay.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <cmath>
#include <vector>

#include <glm/vec2.hpp>

#include "core/dialogs/dialogs_manager.h"
#include "core/localization/language_select_dialog.h"
#include "content/garage/garage_store_ui.h"
#include "content/garage/garage_tasks_ui.h"
#include "content/garage/garage_ui_parts.h"
#include "content/ui_animations.h"
#include "core/scenes/scene_controller.h"
#include "core/screens/ui_screen.h"
#include "core/settings/details_dependent.h"
#include "core/settings/settings_defaults.h"
#include "core/settings/settings_dialog.h"
#include "platform/anim/animator.h"
#include "platform/engine/random.h"
#include "core/style/style.h"
#include "garage/car_switcher.h"
#include "garage/click_guard.h"
#include "garage/equipment/inventory_manager.h"
#include "garage/paint/paint_shop.h"
#include "garage/garage_camera_views.h"
#include "garage/ui_garage_manager.h"
#include "garage/vehicle_animation_helper.h"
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
#include "platform/render/particle_system.h"
#include "platform/render/render_settings.h"
#include "platform/render/renderer.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/layout.h"
#include "progression/currency_display.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_system.h"
#include "vehicle/equipment/equipment_instantiator.h"

namespace content {

// Index 0 gives "UpgradeButton0". The same text is the prefix for the names of the button's own
// children, such as "UpgradeButton0Icon".
std::string garage_names::UpgradeButtonName(int index) { return "UpgradeButton" + std::to_string(index); }
// The index is the number of cards the paint shop already holds when a new one is made, so the
// names count up from 0.
std::string garage_names::PaintCardName(int index) { return "PaintCard" + std::to_string(index); }

namespace {

using engine::GameObject;
using Garage::GarageCameraViews;
using glm::vec2;

constexpr int kUpgradeButtons = 7;  // the most components any car has

// A flat square, 60 m on a side, at height 0. The triangles are wound 0-2-1 and 0-3-2 so that the
// cross product of their edges points up; the other order would turn the recalculated normals, and
// with them the lighting, downwards.
std::shared_ptr<render::Mesh> FloorMesh() {
    const std::array<glm::vec3, 4> corners{{{-30, 0, -30}, {30, 0, -30}, {30, 0, 30}, {-30, 0, 30}}};
    const std::array<uint32_t, 6> triangles{0, 2, 1, 0, 3, 2};
    auto mesh = std::make_shared<render::Mesh>("GarageFloor");
    mesh->SetVertices(corners);
    // A refusal is only logged. The mesh is returned all the same, so the scene goes on building.
    if (!mesh->SetTriangles(triangles)) engine::Debug::LogError("garage: floor mesh refused");
    mesh->RecalculateNormals();
    return mesh;
}

// A tuft of grass blades around its foot, each a thin upright triangle leaning a little.
std::shared_ptr<render::Mesh> GrassTuftMesh() {
    constexpr int kBlades = 7;
    std::vector<glm::vec3> vertices;
    std::vector<engine::Color> colors;
    std::vector<uint32_t> triangles;
    // The fixed seed gives the same tuft on every run.
    engine::Rng rng(11);
    for (int i = 0; i < kBlades; ++i) {
        // The blades stand about 51 degrees apart and are shifted by at most 0.3 radians, about 17
        // degrees. Two neighbours shifted towards each other still keep some 17 degrees between
        // them, so the blades stay in order around the tuft.
        const float angle = float(i) / float(kBlades) * 6.2832f + rng.Range(-0.3f, 0.3f);
        const glm::vec3 foot(0.08f * std::cos(angle), 0.0f, 0.08f * std::sin(angle));
        // At right angles to the direction of the foot, so the blade faces outwards; 0.035 to each
        // side makes its base 7 cm wide.
        const glm::vec3 across(-std::sin(angle) * 0.035f, 0.0f, std::cos(angle) * 0.035f);
        // The foot is 0.08 m from the centre and the tip 0.2 m, so each blade leans outwards by
        // 0.12 m over a height between 0.28 and 0.5 m.
        const glm::vec3 tip = foot * 2.5f + glm::vec3(0.0f, rng.Range(0.28f, 0.5f), 0.0f);
        // Has to be read before the insert below: blade 2 finds six vertices already there and
        // uses 6, 7 and 8.
        const auto first = uint32_t(vertices.size());
        vertices.insert(vertices.end(), {foot - across, foot + across, tip});
        // One colour per vertex in the same order as the positions, two dark ones for the foot and
        // a light one for the tip, which blend along the blade.
        colors.insert(colors.end(),
                      {{0.16f, 0.36f, 0.12f, 1.0f}, {0.16f, 0.36f, 0.12f, 1.0f}, {0.45f, 0.7f, 0.25f, 1.0f}});
        triangles.insert(triangles.end(), {first, first + 1, first + 2});
    }
    auto mesh = std::make_shared<render::Mesh>("GrassTuft");
    mesh->SetVertices(vertices);
    if (!mesh->SetColors(colors) || !mesh->SetTriangles(triangles))
        engine::Debug::LogError("garage: grass mesh refused");
    // The blades share no vertices, so each one gets the flat normal of its own triangle.
    mesh->RecalculateNormals();
    return mesh;
}

// A few tufts of grass by the floor, behind and beside the car: a detail object.
GameObject& BuildGrass(GameObject& root) {
    GameObject& grass = GameObject::Create("Grass", &root.transform());
    // One mesh and one material serve all eight tufts; a change to either shows on every tuft.
    auto tuft = GrassTuftMesh();
    auto paint = std::make_shared<render::Material>("Lit", "GarageGrass");
    const glm::vec3 places[] = {{-3.2f, 0, -1.5f}, {-2.6f, 0, 2.8f}, {-3.8f, 0, 0.6f},  {1.8f, 0, -3.4f},
                                {-1.2f, 0, -3.6f}, {3.4f, 0, -2.2f}, {-4.2f, 0, -2.9f}, {0.6f, 0, 3.9f}};
    for (const glm::vec3& place : places) {
        GameObject& t = GameObject::Create("GrassTuft", &grass.transform());
        t.transform().SetLocalPosition(place);
        t.AddComponent<render::MeshFilter>().SetSharedMesh(tuft);
        auto& r = t.AddComponent<render::MeshRenderer>();
        r.SetSharedMaterial(paint);
        r.shadowCastingMode = render::ShadowCastingMode::Off;
    }
    // The component sits on the root and points at the grass, so it is not part of the object it
    // has as its target.
    root.AddComponent<DetailsDependent>().target = &grass;
    return grass;
}

// What the interface needs to reach in the 3D part of the scene. The pointers own nothing, since
// the objects hang under the scene's root, and BuildWorld sets all five before it returns.
struct World {
    GameObject* grass = nullptr;
    engine::Transform* camera = nullptr;
    Garage::CarSwitcher* switcher = nullptr;
    GarageCameraViews* views = nullptr;
    Garage::VehicleAnimationHelper* carAnimation = nullptr;
};

// Makes everything that is not interface, which is why it needs no style. It takes the scene's
// root so that the objects made here hang under it.
World BuildWorld(GameObject& root) {
    World world;
    GameObject& sunObject = GameObject::Create("Sun", &root.transform());
    sunObject.transform().SetEulerAngles({45.0f, -30.0f, 0.0f});
    auto& sun = sunObject.AddComponent<render::Light>();
    sun.color = {1.0f, 0.97f, 0.92f, 1.0f};
    sun.intensity = 1.15f;
    sun.shadows = render::LightShadows::Hard;  // drawn while the quality settings allow
    // These settings are shared and not part of the scene's root. Building the garage points them
    // at its own sun and overwrites the ambient light that was set before.
    render::RenderSettings& look = render::RenderSettings::Current();
    look.sun = &sun;
    look.ambientLight = {0.42f, 0.45f, 0.52f, 1.0f};

    GameObject& floor = GameObject::Create("Floor", &root.transform());
    floor.AddComponent<render::MeshFilter>().SetSharedMesh(FloorMesh());
    auto floorPaint = std::make_shared<render::Material>("Lit", "GarageFloor");
    floorPaint->SetColor({0.30f, 0.31f, 0.34f, 1.0f});
    auto& floorRenderer = floor.AddComponent<render::MeshRenderer>();
    floorRenderer.SetSharedMaterial(floorPaint);
    // The floor is a single sheet at height 0 with the scene standing on top of it, so a shadow of
    // its own would have nothing to fall on.
    floorRenderer.shadowCastingMode = render::ShadowCastingMode::Off;

    world.grass = &BuildGrass(root);

    GameObject& cameraObject = GameObject::Create("MainCamera", &root.transform());
    cameraObject.tag = render::Camera::kMainCameraTag;
    auto& camera = cameraObject.AddComponent<render::Camera>();
    camera.clearFlags = render::CameraClearFlags::SolidColor;
    camera.backgroundColor = {0.16f, 0.18f, 0.22f, 1.0f};
    camera.fieldOfView = 40.0f;
    world.views = &cameraObject.AddComponent<GarageCameraViews>();
    // The camera starts on the street view, to match the street screen that BuildGarageScene gives
    // the manager as its startUpScreen. Change both together.
    world.views->ToStreet();
    world.camera = &cameraObject.transform();

    GameObject::Create("GarageLinks", &root.transform()).AddComponent<Garage::GarageLinks>();
    GameObject& switcherObject = GameObject::Create("CarSwitcher", &root.transform());
    GameObject& spawnPoint = GameObject::Create("CarSpawnPoint", &switcherObject.transform());
    world.switcher = &switcherObject.AddComponent<Garage::CarSwitcher>();
    // The spawn point is a child of the switcher's object, so moving that object moves the place
    // as well.
    world.switcher->CarSpawnPoint = &spawnPoint.transform();
    world.switcher->SpawnPosition = {0.0f, 0.0f, 0.0f};
    world.switcher->SpawnRotation = {0.0f, 0.0f, 0.0f};
    world.switcher->delayBetweenCarsSpawn = 0.7f;
    world.carAnimation = &switcherObject.AddComponent<Garage::VehicleAnimationHelper>();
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
                                Garage::UIGarageCarStateDependent& byAccess,
                                const UpgradeComponentsPreferences& looks) {
    const auto& c = style.colors;
    GameObject& panelObject = Element("UpgradePanel", screen.transform(), Box{{0, 0}, {0, 0}, {40, 40}, {1400, 240}});
    // The number of buttons is fixed, whatever car is on show. A button is known to its click
    // handler by its index i alone, so the order made here matters.
    for (int i = 0; i < kUpgradeButtons; ++i) {
        const std::string name = garage_names::UpgradeButtonName(i);
        // The buttons are 180 wide and 198 apart, which leaves gaps of 18. The seventh runs from
        // 1188 to 1368 and still fits the 1400 wide panel; an eighth would not.
        MadeButton made = MakeButton(name, panelObject.transform(), Box{{0, 0}, {0, 0}, {i * 198.0f, 0}, {180, 220}},
                                     c.buttonColorDark, {}, 0, c.mainText);
        auto& b = made.image->gameObject().AddComponent<UpgradeButton>();
        b.button = made.button;
        engine::Transform& t = made.image->transform();
        b.icon = &Picture(name + "Icon", t, Box{{0.5f, 1}, {0.5f, 1}, {0, -20}, {110, 110}}, c.mainText);
        // Pictures laid over a button take no raycasts, which leaves the pointer to the button
        // under them. The same goes for the other decorations in this scene.
        b.icon->raycastTarget = false;
        b.gradeProgressBackground = &Picture(name + "Grade", t, Box{{1, 1}, {1, 1}, {-6, -6}, {56, 56}}, c.transparent);
        b.gradeProgressBackground->raycastTarget = false;
        b.gradeProgress = &Label(name + "GradeText", b.gradeProgressBackground->transform(), Fill(), 30, c.mainText);
        Stretch(b.gradeProgress->gameObject());
        // Shares its place and size with the "Maximum" text made below, so the two are
        // alternatives and should not be shown together.
        GameObject& container = Element(name + "Upgrade", t, Box{{0.5f, 0}, {0.5f, 0}, {0, 8}, {164, 70}});
        b.upgradeContainer = &container;
        b.priceBackground =
            &Picture(name + "PriceBackground", container.transform(), Fill(), c.buttonColorInactive, "button");
        Stretch(b.priceBackground->gameObject());
        b.priceBackground->raycastTarget = false;
        // Holds the coin and the number together, so both can be shown or hidden as one. The
        // free-upgrade text below fills the same area in their stead.
        GameObject& price = Element(name + "Price", container.transform(), Fill());
        Stretch(price);
        b.priceContainer = &price;
        b.coinIcon = &Picture(name + "Coin", price.transform(), Box{{0, 0.5f}, {0, 0.5f}, {8, 0}, {44, 44}}, c.mainText,
                              "coins");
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
        // Starts hidden, because the upgrade container occupies the same spot.
        maximum.gameObject().SetActive(false);

        MadeButton down = MakeButton(name + "Downgrade", t, Box{{0, 1}, {0, 1}, {6, -6}, {56, 56}},
                                     c.buttonColorNegative, "UI Garage Downgrade Step", 34, c.mainText);
        b.downgradeButton = down.image;
        // The downgrade button is a child of the upgrade button and sits in its upper left corner.
        // It starts hidden, as the downgrade switch has not been pressed yet.
        down.image->gameObject().SetActive(false);
        const engine::Ref<UpgradeButton> target(&b);
        // The handler keeps a Ref and resolves it anew on each click, so a click whose target no
        // longer resolves does nothing.
        Garage::AddGuardedClick(*down.button, &b, [target] {
            if (UpgradeButton* self = target.Get()) self->OnClickDowngrade();
        });
        // The index is captured by value. A captured reference would dangle once the loop has
        // moved on.
        Garage::AddGuardedClick(*made.button, &b, [target, i] {
            if (UpgradeButton* self = target.Get()) self->OnClick(i);
        });
    }
    auto& panel = panelObject.AddComponent<UpgradePanel>();
    panel.upgradeComponentsPreferences = &looks;
    // The buttons are made above, before the panel component is added, and this function puts none
    // of them into upgradeButtons itself. The loop only gives the entries the panel already holds
    // their way back to it, and skips empty ones.
    for (auto& b : panel.upgradeButtons) {
        if (b) b->upgradePanel = &panel;
    }

    MadeButton toggle =
        MakeButton(garage_names::kDowngradeToggle, screen.transform(), Box{{0, 0}, {0, 0}, {40, 280}, {260, 70}},
                   c.buttonColorNeutral, "UI Garage Downgrade", 28, c.mainText);
    Garage::AddGuardedClick(*toggle.button, &panel, [p = engine::Ref<UpgradePanel>(&panel)] {
        if (p) p->ToggleDowngradePanel();
    });
    const engine::Ref<GameObject> toggleObject(&toggle.image->gameObject());
    // The switch is hidden before each car appears and shown again only by the unlocked event. For
    // a locked car nothing brings it back, so no separate handler is needed to hide it.
    byAccess.BeforeCarSpawn.AddOwned(&byAccess, [toggleObject] {
        if (toggleObject) toggleObject->SetActive(false);
    });
    byAccess.WhenCarUnlocked.AddOwned(&byAccess, [toggleObject] {
        if (toggleObject) toggleObject->SetActive(true);
    });
    // Hidden until the first unlocked car reports itself through the event above.
    toggle.image->gameObject().SetActive(false);

    // The confirm dialog: its content is its first child, hidden until the dialog shows.
    GameObject& dialogObject = Element("UpgradeDialog", canvas.transform(), Fill());
    Stretch(dialogObject);
    GameObject& content = Element("UpgradeDialogContent", dialogObject.transform(), Fill());
    Stretch(content);
    // A sheet over the whole canvas at 60 % opacity, which darkens the garage behind the window.
    // It belongs to the dialog's content, so it appears and goes with it.
    auto& dim = content.AddComponent<ui::Image>();
    dim.color = {c.buttonColorDark.r, c.buttonColorDark.g, c.buttonColorDark.b, 0.6f};
    ui::Image& window = Picture("UpgradeDialogWindow", content.transform(),
                                Box{{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {900, 600}}, c.tabNormal, "button");
    // Sliced drawing stretches the middle of the sprite and keeps its corners, so the small button
    // picture can serve as a window frame.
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
    // Made without a caption: the coin and the price label added below take its place, and the
    // price is left for the dialog to fill in.
    MadeButton accept = MakeButton(garage_names::kAccept, w, Box{{1, 0}, {1, 0}, {-50, 40}, {380, 130}},
                                   c.buttonColorPositive, {}, 0, c.mainText);
    Picture("UpgradeDialogCoin", accept.image->transform(), Box{{0, 0.5f}, {0, 0.5f}, {24, 0}, {64, 64}}, c.mainText,
            "coins")
        .raycastTarget = false;
    dialog.price = &Label("UpgradeDialogPrice", accept.image->transform(),
                          Box{{1, 0.5f}, {1, 0.5f}, {-24, 0}, {260, 100}}, 52, c.mainText, ui::TextAnchor::MiddleRight);
    MadeButton reject = MakeButton(garage_names::kReject, w, Box{{0, 0}, {0, 0}, {50, 40}, {320, 130}},
                                   c.buttonColorNegative, "UI Garage Cancel", 42, c.mainText);
    const engine::Ref<UpgradePanel> panelRef(&panel);
    const engine::Ref<UpgradeDialog> dialogRef(&dialog);
    const engine::Ref<UIDialogsManager> dialogsRef(&dialogs);
    // The panel hears of the answer first, while the dialog is still open, and then the dialog
    // closes. The two steps test their handles separately, so the dialog can still be closed when
    // the panel is gone.
    Garage::AddGuardedClick(*accept.button, &dialog, [panelRef, dialogRef, dialogsRef] {
        if (panelRef) panelRef->OnClickUpgradeAccept();
        if (dialogsRef && dialogRef) dialogsRef->CloseDialog(dialogRef.Get());
    });
    // Runs in the same order as accepting, so the panel learns of either answer before the dialog
    // goes.
    Garage::AddGuardedClick(*reject.button, &dialog, [panelRef, dialogRef, dialogsRef] {
        if (panelRef) panelRef->OnClickUpgradeReject();
        if (dialogsRef && dialogRef) dialogsRef->CloseDialog(dialogRef.Get());
    });
    // Closes the circle: the dialog was given the panel when it was made, and now the panel gets
    // the dialog. Both links have to be in place before a click can use them.
    panel.upgradeDialog = &dialog;
    // Enough coins: the dialog opens and the pressed button steps aside until it has closed.
    panel.whenEnoughCoins.AddOwned(&panel, [panelRef, dialogRef, dialogsRef] {
        if (dialogsRef && dialogRef) dialogsRef->PostDialog(*dialogRef.Get());
        // The panel may have no selected button, so that is tested apart from the panel itself.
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
    // The component sits on the holder, while unlockPanel is the child that starts switched off.
    // Hiding the panel therefore does not switch off the object the component itself lives on.
    auto& unlock = holder.AddComponent<UnlockVehicle>();
    unlock.upgradePanel = &upgrades;
    unlock.unlockPanel = &panelImage.gameObject();
    engine::Transform& p = panelImage.transform();
    unlock.imageKey = &Picture("KeyIcon", p, Box{{0, 1}, {0, 1}, {30, -20}, {90, 90}}, c.mainText, "key");
    // The bar's background and its fill share one box. The fill is made second, so it lies on top
    // and covers the background as far as it is filled.
    Picture("KeysBar", p, Box{{0, 1}, {0, 1}, {140, -45}, {440, 40}}, c.progressBarNormal).raycastTarget = false;
    unlock.keysProgress = &Picture("KeysBarFill", p, Box{{0, 1}, {0, 1}, {140, -45}, {440, 40}}, c.buttonColorNeutral);
    unlock.keysProgress->type = ui::Image::Type::Filled;
    unlock.keysProgress->raycastTarget = false;
    unlock.priceTextMesh =
        &Label("KeysCount", p, Box{{1, 1}, {1, 1}, {-30, -35}, {200, 60}}, 44, c.mainText, ui::TextAnchor::MiddleRight);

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
    unlock.rentTextMesh =
        &Label("RentPriceText", rent.image->transform(), Box{{1, 0.5f}, {1, 0.5f}, {-16, 0}, {130, 100}}, 40,
               c.mainText, ui::TextAnchor::MiddleRight);
    // Anchored to the left edge of the price with its own pivot on its right side, so the coin
    // ends 4 units before the price's box whatever the box's width.
    Picture("RentCoin", unlock.rentTextMesh->transform(), Box{{0, 0.5f}, {1, 0.5f}, {-4, 0}, {54, 54}}, c.mainText,
            "coins")
        .raycastTarget = false;
    // Ends at the same right edge as the price and overlaps it, so it is meant to stand in the
    // price's place. It starts hidden.
    ui::Text& rentedMark = Label("RentedMark", rent.image->transform(), Box{{1, 0.5f}, {1, 0.5f}, {-16, 0}, {190, 100}},
                                 40, c.dialogTitle, ui::TextAnchor::MiddleRight);
    Localized(rentedMark, "UI Garage Rented");
    unlock.rented = &rentedMark.gameObject();
    rentedMark.gameObject().SetActive(false);

    const engine::Ref<UnlockVehicle> unlockRef(&unlock);
    Garage::AddGuardedClick(*unlockButton.button, &unlock, [unlockRef] {
        if (unlockRef) unlockRef->BuyVehicle();
    });
    Garage::AddGuardedClick(*rent.button, &unlock, [unlockRef] {
        if (unlockRef) unlockRef->RentVehicle();
    });
    // Nothing is shown until the component switches the panel on for a car.
    panelImage.gameObject().SetActive(false);
}

// The balances under the track panel: coins, then hard currency, each with its icon.
void BuildBalances(GameObject& canvas, const Style& style) {
    const auto& c = style.colors;
    // The style may name a sprite for each currency. One it does not list falls back to the
    // built-in name given here instead of failing.
    const auto sprite = [&](CurrencyType currency, const char* fallback) {
        const auto it = style.currencySprites.find(currency);
        return it != style.currencySprites.end() ? it->second : std::string(fallback);
    };
    // Each number sits in a holder at the pill's origin, which the counter's clips swell and shake.
    auto counter = [&](const std::string& name, float x, const std::string& icon) -> ui::Text& {
        // The pill hangs 290 below the canvas's top. The track panel starts at 40 and is 230 high,
        // so it ends at 270 and leaves a gap of 20.
        ui::Image& pill =
            Picture(name, canvas.transform(), Box{{1, 1}, {1, 1}, {x, -290}, {260, 80}}, c.buttonColorDark, "button");
        pill.type = ui::Image::Type::Sliced;
        pill.raycastTarget = false;
        Picture(name + "Icon", pill.transform(), Box{{0, 0.5f}, {0, 0.5f}, {14, 0}, {56, 56}},
                engine::Color(1, 1, 1, 1), icon)
            .raycastTarget = false;
        GameObject& holder = Element(name + "Counter", pill.transform(), Fill());
        Stretch(holder);
        AddCounterAnimator(holder);
        return Label(name + "Text", holder.transform(), Box{{1, 0.5f}, {1, 0.5f}, {-18, 0}, {170, 64}}, 38, c.mainText,
                     ui::TextAnchor::MiddleRight);
    };
    // Measured from the right edge, the coins' pill spans 600 to 340 and the hard currency's 300
    // to 40. Together they are as wide as the track panel above, which runs from 600 to 40.
    ui::Text& coins = counter(garage_names::kCoinBalance, -340, sprite(CurrencyType::Soft, "coins"));
    // The text's parent is the holder made inside `counter`, so the display component ends up on
    // the same object as the counter animator. Another layer between text and holder would break
    // this.
    coins.transform().parent()->gameObject().AddComponent<CoinDisplay>().display = &coins;
    ui::Text& hard = counter(garage_names::kHardCurrencyBalance, -40, sprite(CurrencyType::Hard, "hard_currency"));
    hard.transform().parent()->gameObject().AddComponent<HardCurrencyDisplay>().display = &hard;
}

// Builds the panel on the street screen, so it comes and goes with that view, and hands its parts
// to the manager's activeTrackPanel. The parts carry no track's data yet; this function only
// decides where they stand.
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
    ui::Text& best =
        Label("TrackBest", p, Box{{0, 1}, {0, 1}, {160, -85}, {380, 50}}, 30, c.mainText, ui::TextAnchor::MiddleLeft);
    // Background and fill share one box again, and the Filled type below lets the fill show only a
    // part of its width.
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
    // Made on the first call and kept until the program ends. The upgrade panel stores a pointer
    // to it, so it must not be a local object or live with one scene.
    static const UpgradeComponentsPreferences looks = [] {
        UpgradeComponentsPreferences made;
        // The array has one place per component. When the component count grows, a row has to be
        // added here, because a place left out would hold a null sprite name.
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
            // The texts' keys are built from the component's name: "Engine" looks up "UI Upgrade
            // Engine" and "UI Upgrade Engine Description". Renaming a component therefore means
            // renaming its two keys.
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
    // The style is read when an entry is made, not when the template is registered. Without a
    // style the entry is still built, in the default colours.
    const Style* style = Style::Instance();
    const Style::Colors c = style ? style->colors : Style::Colors{};
    auto& rect = root.AddComponent<ui::RectTransform>();
    // The same size as the grid's cells in BuildLanguageDialog; the two should change together.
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
LanguageSelectDialog& BuildLanguageDialog(GameObject& canvas, const Style& style, UIDialogsManager& dialogs) {
    const auto& c = style.colors;
    GameObject& dialogObject = Element(garage_names::kLanguageDialog, canvas.transform(), Fill());
    Stretch(dialogObject);
    GameObject& content = Element("LanguageDialogContent", dialogObject.transform(), Fill());
    Stretch(content);
    ui::Image& window = Picture("LanguageDialogWindow", content.transform(),
                                Box{{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1000, 760}}, c.tabNormal, "button");
    window.type = ui::Image::Type::Sliced;
    engine::Transform& w = window.transform();
    Localized(Label("LanguageDialogTitle", w, Box{{0.5f, 1}, {0.5f, 1}, {0, -30}, {900, 80}}, 52, c.dialogTitle),
              "UI Language");
    GameObject& list = Element("LanguageList", w, Box{{0.5f, 1}, {0.5f, 1}, {0, -130}, {900, 530}});
    // Two columns of 440 with a gap of 20 fill the list's width of 900 exactly. Four rows take 4 *
    // 110 + 3 * 20 = 500 of its 530 height, so eight languages fit and a ninth would start a row
    // that runs over the edge.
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
    // The dialog gets the name of the entry template, not an object. RegisterGarageTemplates has
    // to have registered that name before the list is filled.
    dialog.languageItemPrefab = garage_names::kLanguageItemTemplate;
    dialog.containerToPopulate = &list.transform();
    return dialog;
}

// One settings row: its name on the left, its state on a button on the right that the click
// goes through. The state's words follow the language unless `localizedState` is off (the frame
// rate shows a number).
struct RowLook {
    bool localizedState = true;
    // The state button starts 390 to the right of the label, so the default width leaves a gap of
    // 10.
    float labelWidth = 380.0f;
    std::optional<engine::Color> color;  // of the state button until the first refresh; negative
};

// Makes one row in the parent's upper left coordinates and returns its text and image, which the
// dialog keeps for showing the setting's state. Passing the click as a member function pointer
// lets one builder serve all rows. The dialog component must exist before the first row is made,
// because its handle goes into the click handler.
SettingsDialog::SettingsUIChild SettingsRow(const std::string& name, engine::Transform& parent, vec2 at,
                                            const std::string& labelKey, const Style& style, const RowLook& look,
                                            const engine::Ref<SettingsDialog>& dialog,
                                            void (SettingsDialog::*click)()) {
    const auto& c = style.colors;
    Localized(Label(name + "Label", parent, Box{{0, 1}, {0, 1}, at, {look.labelWidth, 90}}, 36, c.mainText,
                    ui::TextAnchor::MiddleLeft),
              labelKey);
    // A row at x = 50 has its button from 440 to 740. Without a colour of its own the button
    // starts in the negative one, to match the "disabled" wording set below.
    MadeButton state = MakeButton(name, parent, Box{{0, 1}, {0, 1}, {at.x + 390, at.y}, {300, 90}},
                                  look.color.value_or(c.buttonColorNegative), {}, 0, c.mainText);
    ui::Text& words = Label(name + "State", state.image->transform(), Fill(), 34, c.mainText);
    Stretch(words.gameObject());
    // A placeholder until the dialog first refreshes the row. Rows with localizedState off get no
    // localized text component, so a language change does not overwrite their number or name.
    if (look.localizedState) Localized(words, "UI Disabled");
    // Both the handle and the member pointer are captured by value, as `click` is a parameter that
    // is gone when the button is pressed.
    Garage::AddGuardedClick(*state.button, dialog.Get(), [dialog, click] {
        if (SettingsDialog* d = dialog.Get()) (d->*click)();
    });
    SettingsDialog::SettingsUIChild row;
    row.StateText = &words;
    row.StateImage = state.image;
    return row;
}

// The libraries the game ships with, each with its licence.
constexpr const char* kCredits[] = {
    "Bullet Physics - zlib licence",
    "SDL2 - zlib licence",
    "libepoxy - MIT licence",
    "GLM - MIT licence",
    "FreeType - FreeType licence",
    "HarfBuzz - MIT licence",
    "nlohmann/json - MIT licence",
    "OpenSSL - Apache licence 2.0",
    "libcurl - curl licence",
    "stb - public domain",
    "CLI11 - BSD 3-clause licence",
    "DejaVu fonts - Bitstream Vera licence",
    "Noto fonts - SIL Open Font Licence 1.1",
};

// Needs no dialog class of its own: the plain AbstractDialog is enough, since the window only
// shows fixed lines and a close button.
AbstractDialog& BuildCreditsDialog(GameObject& canvas, const Style& style, UIDialogsManager& dialogs) {
    const auto& c = style.colors;
    GameObject& dialogObject = Element(garage_names::kCreditsDialog, canvas.transform(), Fill());
    Stretch(dialogObject);
    GameObject& content = Element("CreditsDialogContent", dialogObject.transform(), Fill());
    Stretch(content);
    ui::Image& window = Picture("CreditsDialogWindow", content.transform(),
                                Box{{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1100, 900}}, c.tabNormal, "button");
    window.type = ui::Image::Type::Sliced;
    engine::Transform& w = window.transform();
    Localized(Label("CreditsDialogTitle", w, Box{{0.5f, 1}, {0.5f, 1}, {0, -30}, {1000, 80}}, 52, c.dialogTitle),
              "UI Credits");
    // Goes down from the top edge. The boxes are 48 high and 52 apart, so the first line is at
    // -120, the second at -172, with 4 units between them.
    float y = -120.0f;
    for (const char* line : kCredits) {
        // Set as plain text and not through a key, because names and licences read the same in
        // each language.
        Label("CreditsLine", w, Box{{0.5f, 1}, {0.5f, 1}, {0, y}, {1000, 48}}, 30, c.mainText).SetText(line);
        y -= 52.0f;
    }
    AddDialogAnimator(dialogObject);
    auto& dialog = dialogObject.AddComponent<AbstractDialog>();
    MadeButton close = MakeButton("CreditsCloseButton", w, Box{{0.5f, 0}, {0.5f, 0}, {0, 30}, {300, 90}},
                                  c.buttonColorNeutral, "UI Close", 34, c.mainText);
    // Needs both the dialog and the manager to resolve. The dialog is closed through the manager
    // that posted it and does not hide itself.
    Garage::AddGuardedClick(*close.button, &dialog,
                            [d = engine::Ref<AbstractDialog>(&dialog), m = engine::Ref<UIDialogsManager>(&dialogs)] {
                                if (d && m) m->CloseDialog(d.Get());
                            });
    return dialog;
}

// The settings window: sound, language, cloud and ads on the left; the graphics tier on the
// right with its folding panel of four flags; links, credits, exit and close along the bottom.
SettingsDialog& BuildSettingsDialog(GameObject& canvas, const Style& style, UIDialogsManager& dialogs,
                                    LanguageSelectDialog& languages, GameObject* grass) {
    const auto& c = style.colors;
    GameObject& dialogObject = Element(garage_names::kSettingsDialog, canvas.transform(), Fill());
    Stretch(dialogObject);
    GameObject& content = Element("SettingsDialogContent", dialogObject.transform(), Fill());
    Stretch(content);
    auto& dim = content.AddComponent<ui::Image>();
    dim.color = {c.buttonColorDark.r, c.buttonColorDark.g, c.buttonColorDark.b, 0.6f};
    ui::Image& window = Picture("SettingsDialogWindow", content.transform(),
                                Box{{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1560, 980}}, c.tabNormal, "button");
    window.type = ui::Image::Type::Sliced;
    engine::Transform& w = window.transform();
    Localized(Label("SettingsDialogTitle", w, Box{{0.5f, 1}, {0.5f, 1}, {0, -24}, {1400, 80}}, 52, c.dialogTitle),
              "UI Settings");

    AddDialogAnimator(dialogObject);
    // The component is added before the rows, since the handle taken from it goes into each row's
    // click handler.
    auto& dialog = dialogObject.AddComponent<SettingsDialog>();
    const engine::Ref<SettingsDialog> d(&dialog);
    dialog.dialogsManager = &dialogs;
    dialog.languageDialog = &languages;
    dialog.grassSceneObject = grass;
    // The settings asset may be missing. The two links then keep the values the dialog was made
    // with, and the window still opens.
    if (const auto* settings = engine::Engine::Current()->assets().Find<MainScene::SettingsSObj>()) {
        dialog.PrivacyLink = settings->links.PrivacyLink;
        dialog.SupportLink = settings->links.SupportLink;
    }

    // Four variants of a row: on/off with localized words, a number and a name that must not be
    // translated, and one with a short label.
    const RowLook onOff;
    RowLook number, name, shortLabel;
    number.localizedState = false;
    name.localizedState = false;
    // A language is neither on nor off, so its button gets the neutral colour instead of the
    // default negative one.
    name.color = c.buttonColorNeutral;
    // Makes room for the extra button in the graphics row. The label runs from 800 to 1020, "more"
    // from 1030 to 1180, and the state button starts at 1190.
    shortLabel.labelWidth = 220.0f;
    // The rows of this column are 90 high and 110 apart, from -130 down to -570. The panel on the
    // right uses the same step.
    dialog.musicSetting =
        SettingsRow("MusicSetting", w, {50, -130}, "UI Music", style, onOff, d, &SettingsDialog::OnClickMusic);
    dialog.sfxSetting =
        SettingsRow("SfxSetting", w, {50, -240}, "UI Sounds", style, onOff, d, &SettingsDialog::OnClickSFX);
    dialog.languageSetting =
        SettingsRow("LanguageSetting", w, {50, -350}, "UI Language", style, name, d, &SettingsDialog::OnClickLanguage);
    dialog.playServicesSetting = SettingsRow("PlayServicesSetting", w, {50, -460}, "UI Cloud Save", style, onOff, d,
                                             &SettingsDialog::OnClickPlayServices);
    dialog.personalizedAdsSetting = SettingsRow("PersonalizedAdsSetting", w, {50, -570}, "UI Personalized Ads", style,
                                                onOff, d, &SettingsDialog::OnClickPersonalizedAds);

    dialog.graphicsQualitySetting = SettingsRow("GraphicsQualitySetting", w, {800, -130}, "UI Graphics", style,
                                                shortLabel, d, &SettingsDialog::OnClickGraphicsQuality);
    MadeButton more = MakeButton("GraphicsMoreButton", w, Box{{0, 1}, {0, 1}, {1030, -130}, {150, 90}},
                                 c.buttonColorNeutral, "UI Graphics More", 30, c.mainText);
    Garage::AddGuardedClick(*more.button, &dialog, [d] {
        if (d) d->OnClickGraphicsQualityMore();
    });
    // The panel slides in under the tier row; hidden it waits out of the pointer's way.
    GameObject& panel = Element("GraphicsPanel", w, Box{{0.75f, 1}, {0.5f, 1}, {0, -230}, {740, 440}});
    // The anchor at 0.75 of the 1560 wide window lies at 1170. With half of the panel's 740 to the
    // left of that, the panel begins at 800, in line with the graphics row above it.
    engine::Transform& p = panel.transform();
    dialog.fpsSetting =
        SettingsRow("FpsSetting", p, {10, 0}, "UI Frame Rate", style, number, d, &SettingsDialog::OnClickFPS);
    dialog.shadowsSetting =
        SettingsRow("ShadowsSetting", p, {10, -110}, "UI Shadows", style, onOff, d, &SettingsDialog::OnClickShadows);
    dialog.highResSetting = SettingsRow("HighResSetting", p, {10, -220}, "UI High Resolution", style, onOff, d,
                                        &SettingsDialog::OnClickHighRes);
    dialog.detailsSetting =
        SettingsRow("DetailsSetting", p, {10, -330}, "UI Details", style, onOff, d, &SettingsDialog::OnClickDetails);
    // The dialog gets the panel's own animator, so the panel can fold in and out apart from the
    // window it lies in.
    dialog.graphicsPanelAnimator = &AddScreenAnimator(panel);

    // Along the bottom.
    struct Action {
        const char* name;
        const char* key;
        engine::Color color;
        void (SettingsDialog::*click)();
    };
    // A table, so that the four buttons differ only in their data. They stand in this order from
    // left to right.
    const Action actions[] = {{"PrivacyButton", "UI Privacy", c.buttonColorNeutral, &SettingsDialog::OnClickPrivacy},
                              {"SupportButton", "UI Support", c.buttonColorNeutral, &SettingsDialog::OnClickSupport},
                              {"CreditsButton", "UI Credits", c.buttonColorNeutral, &SettingsDialog::OnClickCredits},
                              {"ExitButton", "UI Exit", c.buttonColorNegative, &SettingsDialog::OnClickExit}};
    // The buttons start at 50, 350, 650 and 950 and the last ends at 1230. The close button on the
    // right covers 1230 to 1510, so the row is full and a fifth entry would run into it.
    float x = 50.0f;
    for (const Action& a : actions) {
        MadeButton b = MakeButton(a.name, w, Box{{0, 0}, {0, 0}, {x, 40}, {280, 100}}, a.color, a.key, 34, c.mainText);
        // The member pointer is copied out of the entry, because `a` refers to a local array that
        // is gone when the button is pressed.
        Garage::AddGuardedClick(*b.button, &dialog, [d, click = a.click] {
            if (SettingsDialog* s = d.Get()) (s->*click)();
        });
        x += 300.0f;
    }
    MadeButton close = MakeButton(garage_names::kSettingsClose, w, Box{{1, 0}, {1, 0}, {-50, 40}, {280, 100}},
                                  c.buttonColorPositive, "UI Close", 34, c.mainText);
    Garage::AddGuardedClick(*close.button, &dialog, [d, m = engine::Ref<UIDialogsManager>(&dialogs)] {
        if (d && m) m->CloseDialog(d.Get());
    });
    // Made after the settings window, so it is the later sibling and opens on top of it.
    dialog.creditsDialog = &BuildCreditsDialog(canvas, style, dialogs);
    return dialog;
}

// A selected card's own buttons, in a column under it: equip or take off, and upgrade with its
// coin price.
void AddCardButtons(InventorySlotBtn& card, const std::string& name, const Style& style) {
    const auto& c = style.colors;
    engine::Transform& t = card.transform();
    // Anchored to the card's lower edge with its own pivot at the top, so the column hangs below
    // the card. Two buttons of 52 with the gap of 4 take 108 of its height.
    GameObject& column = Element(name + "Buttons", t, Box{{0.5f, 0}, {0.5f, 1}, {0, 0}, {226, 124}});
    auto& layout = column.AddComponent<ui::VerticalLayoutGroup>();
    layout.spacing = 4.0f;
    // Without this the layout would stretch the buttons that are active over the whole column; now
    // they keep their preferred height of 52.
    layout.childForceExpandHeight = false;
    layout.padding.top = InventorySlotBtn::kButtonsPadding;
    card.buttonsContainer = &layout;
    // Makes one hidden button of the column. An empty key means no caption and a font size of 0,
    // for a button whose content the caller adds, as the upgrade button below does.
    const auto button = [&](const char* suffix, engine::Color color, const std::string& key) {
        MadeButton b = MakeButton(name + suffix, column.transform(), Box{{0.5f, 1}, {0.5f, 1}, {0, 0}, {226, 52}},
                                  color, key, key.empty() ? 0 : 28, c.mainText);
        b.image->gameObject().AddComponent<ui::LayoutElement>().preferredHeight = 52;
        b.image->gameObject().SetActive(false);
        return b;
    };
    MadeButton equip = button(garage_names::kEquip, c.buttonColorPositive, "UI Equipment Equip");
    MadeButton unequip = button(garage_names::kUnequip, c.buttonColorNegative, "UI Equipment Unequip");
    // Upgrade: the title on the left, the coin price on the right.
    MadeButton upgrade = button(garage_names::kEquipmentUpgrade, c.buttonColorNeutral, "");
    ui::Text& title = Label(name + "UpgradeTitle", upgrade.image->transform(),
                            Box{{0, 0.5f}, {0, 0.5f}, {6, 0}, {120, 44}}, 22, c.mainText);
    Localized(title, "UI Equipment Upgrade");
    Picture(name + "UpgradeCoin", upgrade.image->transform(), Box{{1, 0.5f}, {1, 0.5f}, {-72, 0}, {26, 26}}, c.mainText,
            "coins")
        .raycastTarget = false;
    card.upgradePrice = &Label(name + "UpgradePrice", upgrade.image->transform(),
                               Box{{1, 0.5f}, {1, 0.5f}, {-4, 0}, {66, 44}}, 22, c.mainText);
    card.equip = &equip.image->gameObject();
    card.unequip = &unequip.image->gameObject();
    card.upgrade = &upgrade.image->gameObject();
    // The upgrade button is a state part: shown on the selected card of the main grid.
    auto& upgradeState = upgrade.image->gameObject().AddComponent<EquipmentSlotUIComponent>();
    // Both conditions are set, state and variant. A selected card in the equipped row therefore
    // does not show the button, though it has one like the cards of the main grid.
    upgradeState.turnOnAtSlotState = int(SlotState::Selected);
    upgradeState.turnOnAtSlotVariant = int(SlotVariant::Inventory);
    const engine::Ref<InventorySlotBtn> target(&card);
    Garage::AddGuardedClick(*equip.button, &card, [target] {
        if (target) target->OnClickEquip();
    });
    Garage::AddGuardedClick(*unequip.button, &card, [target] {
        if (target) target->OnClickUnequip();
    });
    Garage::AddGuardedClick(*upgrade.button, &card, [target] {
        if (target) target->OnClickUpgrade();
    });
}

// The equipment screen: the car's items on the right (two rows of three cards), the three places
// on the car along the bottom, the selected item's header on the left, and the way back to the
// garage view. The selected card shows its own buttons under it.
InventoryManager& BuildEquipmentScreen(GameObject& screen, const Style& style) {
    const auto& c = style.colors;
    engine::Transform& root = screen.transform();
    auto& manager = screen.AddComponent<InventoryManager>();
    GameObject& headerObject = Element("EquipmentHeader", root, Box{{0, 1}, {0, 1}, {60, -170}, {620, 560}});
    auto& header = headerObject.AddComponent<InventoryHeader>();
    // A copy of the theme colour, so that lowering its alpha changes only this header and not the
    // style.
    engine::Color dim = c.buttonColorDark;
    dim.a = 0.85f;
    Picture("HeaderBackground", headerObject.transform(), Box{{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {620, 560}}, dim,
            "panel")
        .raycastTarget = false;
    // Makes any of the three sorts of card: in the main grid, in the equipped row or as the
    // header's picture. They share the same parts, and the variant is what sets them apart for the
    // components that show and hide those parts.
    const auto makeCard = [&](const std::string& name, engine::Transform& parent, const Box& box, SlotVariant variant) {
        ui::Image& back = Picture(name, parent, box, c.buttonColorNeutral, "panel");
        auto& card = back.gameObject().AddComponent<InventorySlotBtn>();
        card.slotVariant = variant;
        card.cardBackground = &back;
        engine::Transform& t = back.transform();
        card.itemImage = &Picture(name + "Picture", t, Box{{0.5f, 1}, {0.5f, 1}, {0, -12}, {110, 110}}, c.mainText);
        // The level sits on a badge that comes and goes with it.
        ui::Image& badge =
            Picture(name + "LevelBadge", t, Box{{1, 1}, {1, 1}, {-6, -6}, {68, 52}}, c.buttonColorDark, "button");
        badge.raycastTarget = false;
        card.levelTxt = &Label(name + "Level", t, Box{{1, 1}, {1, 1}, {-10, -8}, {60, 44}}, 34, c.mainText);
        // The badge follows the level text's object and takes no part in the loop over states
        // below, which lists only the text.
        badge.gameObject().AddComponent<StateDoppler>().duplicateStateOf = {&card.levelTxt->gameObject()};
        GameObject& bar = Element(name + "Parts", t, Box{{0.5f, 0}, {0.5f, 0}, {0, 12}, {224, 48}});
        // What an empty card does not show.
        for (GameObject* part : {&card.itemImage->gameObject(), &card.levelTxt->gameObject(), &bar}) {
            // The states are flags joined by OR, so the part shows in any of these three. A new
            // state would have to be added here for its cards to show their picture, level and
            // parts bar.
            part->AddComponent<EquipmentSlotUIComponent>().turnOnAtSlotState =
                int(SlotState::Locked) | int(SlotState::Normal) | int(SlotState::Selected);
        }
        ui::Image& frame = Picture(name + "PartsFrame", bar.transform(), Fill(), c.buttonColorInactive, "button");
        Stretch(frame.gameObject());
        frame.raycastTarget = false;
        ui::Image& fill = Picture(name + "PartsFill", bar.transform(), Box{{0, 0.5f}, {0, 0.5f}, {0, 0}, {224, 48}},
                                  c.progressBarNormal);
        // Stretched with the frame: its width offset runs from −224 (empty) to 0 (full).
        auto& fillRect = *fill.gameObject().GetComponent<ui::RectTransform>();
        // The anchors at 0 and 1 tie the fill to the bar's width of 224, and the size is an offset
        // from that: -224 gives a width of 0, -112 a half-full bar. The pivot at the left keeps
        // that edge still while the fill grows. These values replace the box given above.
        fillRect.anchorMin = {0, 0.5f};
        fillRect.anchorMax = {1, 0.5f};
        fillRect.pivot = {0, 0.5f};
        fillRect.anchoredPosition = {0, 0};
        fillRect.sizeDelta = {-PartsProgress::kBarWidth, 48};
        fill.raycastTarget = false;
        card.progressBar = &bar;
        // The bar sits at its anchor's origin, so the counters' shake leaves it where it was.
        card.progressBarAnimator = &AddCounterAnimator(bar);
        card.progressBarFill = &fill;
        // Made after the frame and the fill, so the number stays readable on top of both.
        card.stuckNumText = &Label(name + "PartsText", bar.transform(), Fill(), 28, c.mainText);
        Stretch(card.stuckNumText->gameObject());
        card.progressBarUpArrow =
            &Picture(name + "UpArrow", t, Box{{0, 1}, {0, 1}, {10, -10}, {40, 40}}, c.buttonColorPositive);
        card.isApplyedObject =
            &Picture(name + "Equipped", t, Box{{0, 0}, {0, 0}, {10, 72}, {36, 36}}, c.buttonColorPositive).gameObject();
        const engine::Ref<InventorySlotBtn> target(&card);
        // The card's background is itself the button, so the whole card can be pressed. The
        // buttons under it have handlers of their own.
        auto& click = back.gameObject().AddComponent<ui::Button>();
        click.targetGraphic = &back;
        Garage::AddGuardedClick(click, &card, [target] {
            if (target) target->OnClick();
        });
        // The header's picture is only looked at, so the column of buttons is left out. Its
        // buttonsContainer, equip, unequip and upgrade fields stay unset, which code that handles
        // cards of any variant has to allow for.
        if (variant != SlotVariant::Header) AddCardButtons(card, name, style);
        return &card;
    };
    // The header's picture is a card of its own, without parts or buttons.
    InventorySlotBtn* picture = makeCard("HeaderPicture", headerObject.transform(),
                                         Box{{0.5f, 1}, {0.5f, 1}, {0, -20}, {234, 230}}, SlotVariant::Header);
    header.image = picture;
    ui::Text& title = Label("HeaderTitle", headerObject.transform(), Box{{0.5f, 1}, {0.5f, 1}, {0, -280}, {580, 64}},
                            52, c.dialogTitle);
    // The three header texts get a localized component without a key, as they depend on the item
    // that is selected.
    header.title = &title.gameObject().AddComponent<localization::LocalizedText>();
    ui::Text& rarity =
        Label("HeaderRarity", headerObject.transform(), Box{{0.5f, 1}, {0.5f, 1}, {0, -340}, {580, 44}}, 34, c.subText);
    header.rarity = &rarity.gameObject().AddComponent<localization::LocalizedText>();
    ui::Text& about = Label("HeaderDescription", headerObject.transform(),
                            Box{{0.5f, 1}, {0.5f, 1}, {0, -390}, {580, 60}}, 30, c.mainText);
    header.description = &about.gameObject().AddComponent<localization::LocalizedText>();

    // The rows of the main grid leave room for a selected card's buttons to show over the card
    // below without hiding its middle.
    const auto makeGrid = [&](const std::string& name, const Box& box, int columns, int count, SlotVariant variant,
                              float rowStep) {
        GameObject& gridObject = Element(name, root, box);
        auto& grid = gridObject.AddComponent<Inventory>();
        for (int i = 0; i < count; ++i) {
            // Integer division gives the row and the remainder the column. In the main grid card 4
            // is in column 1 of row 1, at x = 244 and y = -255.
            const float x = float(i % columns) * 244.0f, y = -float(i / columns) * rowStep;
            InventorySlotBtn* card = makeCard(name + "Card" + std::to_string(i), gridObject.transform(),
                                              Box{{0, 1}, {0, 1}, {x, y}, {234, 230}}, variant);
            grid.SlotBtns.emplace_back(card);
        }
        return &grid;
    };
    // Three cards across take 2 * 244 + 234 = 722 and two rows 255 + 230 = 485, which is just the
    // size of this box. A change to the card size or the steps has to be carried over here.
    manager.InventoryMain =
        makeGrid("InventoryMain", Box{{1, 1}, {1, 1}, {-60, -380}, {722, 485}}, 3, 6, SlotVariant::Inventory, 255.0f);
    // Three cards in three columns make a single row, so the row step has no effect here.
    manager.InventoryEquiped = makeGrid("InventoryEquipped", Box{{0.5f, 0}, {0.5f, 0}, {-200, 30}, {722, 230}}, 3, 3,
                                        SlotVariant::Equiped, 240.0f);
    ui::Text& placesTitle =
        Label("EquippedTitle", root, Box{{0.5f, 0}, {0.5f, 0}, {-200, 270}, {722, 44}}, 34, c.subText);
    Localized(placesTitle, "UI Equipment Equipped");
    manager.inventoryHeader = &header;
    return manager;
}

// The paint shop tab: a card per scheme of the car on show (three stripes in its colours, marks
// for applied, locked and previewed), the buy button with the price, and the recolourer with its
// particles around the car.
Garage::PaintShop& BuildPaintShop(GameObject& content, const Style& style, Garage::GarageVehicleRecolor& recolor) {
    // A copy and not a reference like in the other builders, because makeItem below captures it
    // and runs after this function has returned.
    const auto c = style.colors;
    auto& shop = content.AddComponent<Garage::PaintShop>();
    shop.garageVehicleRecolor = &recolor;
    GameObject& grid = Element("PaintShopGrid", content.transform(), Box{{1, 1}, {1, 1}, {-60, -380}, {722, 470}});
    MadeButton buy = MakeButton(garage_names::kPaintBuy, content.transform(),
                                Box{{1, 0}, {1, 0}, {-500, 40}, {300, 110}}, c.buttonColorPositive, "", 0, c.mainText);
    Picture("PaintBuyCoin", buy.image->transform(), Box{{0, 0.5f}, {0, 0.5f}, {24, 0}, {48, 48}}, c.mainText, "coins")
        .raycastTarget = false;
    ui::Text& price = Label("PaintBuyPrice", buy.image->transform(), Box{{1, 0.5f}, {1, 0.5f}, {-20, 0}, {200, 60}}, 40,
                            c.mainText, ui::TextAnchor::MiddleRight);
    // One buy button serves all the cards. It starts hidden, as no scheme has been picked yet.
    buy.image->gameObject().SetActive(false);
    const engine::Ref<Garage::PaintShop> shopRef(&shop);
    // The result of the purchase is dropped: nothing in this handler depends on whether it went
    // through, so whatever the player sees of it has to come from the shop.
    Garage::AddGuardedClick(*buy.button, &shop, [shopRef] {
        if (shopRef) (void)shopRef->PurchaseColor();
    });
    const engine::Ref<engine::Transform> gridRef(&grid.transform());
    const engine::Ref<engine::GameObject> buyRef(&buy.image->gameObject());
    const engine::Ref<ui::Text> priceRef(&price);
    // The shop calls this when it wants another card. It captures handles and a copy of the
    // colours, no references to locals, and returns null when the shop or the grid no longer
    // resolves, so the caller has to check.
    shop.makeItem = [c, shopRef, gridRef, buyRef, priceRef]() -> Garage::PaintShopItem* {
        Garage::PaintShop* owner = shopRef.Get();
        engine::Transform* parent = gridRef.Get();
        if (!owner || !parent) return nullptr;
        // The card's name and place follow from the number of cards in the list, so a new card has
        // to be added to paintShopItems before the next is made, or both would get the same spot.
        // Card 4 lands in column 1 of row 1, at x = 244 and y = -240.
        const int i = int(owner->paintShopItems.size());
        const std::string name = garage_names::PaintCardName(i);
        ui::Image& back =
            Picture(name, *parent, Box{{0, 1}, {0, 1}, {float(i % 3) * 244.0f, -float(i / 3) * 240.0f}, {234, 230}},
                    c.buttonColorNeutral, "panel");
        // Added ahead of the card component, which gets its pointer to the group a few lines
        // below.
        back.gameObject().AddComponent<ui::CanvasGroup>();
        auto& card = back.gameObject().AddComponent<Garage::PaintShopItem>();
        card.paintShop = owner;
        card.root = &back;
        card.canvasGroup = back.gameObject().GetComponent<ui::CanvasGroup>();
        engine::Transform& t = back.transform();
        card.top = &Picture(name + "R", t, Box{{0.5f, 1}, {0.5f, 1}, {0, -30}, {170, 50}}, c.mainText);
        card.middle = &Picture(name + "G", t, Box{{0.5f, 1}, {0.5f, 1}, {0, -90}, {170, 50}}, c.mainText);
        card.bottom = &Picture(name + "B", t, Box{{0.5f, 1}, {0.5f, 1}, {0, -150}, {170, 50}}, c.mainText);
        // The stripes lie over the card, which is the button, so they leave the pointer to it.
        for (ui::Image* stripe : {card.top.Get(), card.middle.Get(), card.bottom.Get()}) stripe->raycastTarget = false;
        card.applied =
            &Picture(name + "Applied", t, Box{{0, 0}, {0, 0}, {14, 14}, {40, 40}}, c.buttonColorPositive).gameObject();
        card.locked =
            &Picture(name + "Locked", t, Box{{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {80, 80}}, c.buttonColorDark, "key")
                 .gameObject();
        card.preview =
            &Picture(name + "Preview", t, Box{{1, 0}, {1, 0}, {-14, 14}, {40, 40}}, c.buttonColorNeutral).gameObject();
        // Each card holds the same shared button and price text, so the card that writes to them
        // last decides what they show.
        card.purchaseButton = buyRef;
        card.purchasePrice = priceRef;
        auto& click = back.gameObject().AddComponent<ui::Button>();
        click.targetGraphic = &back;
        const engine::Ref<Garage::PaintShopItem> target(&card);
        Garage::AddGuardedClick(click, &card, [target] {
            if (target) target->OnClick();
        });
        return &card;
    };
    return shop;
}

}  // namespace

// Registers what the garage creates by name later on. The language list refers to its entry
// template by name only, so this has to run before that list is filled.
void RegisterGarageTemplates(engine::Engine& engine) {
    engine.templates().Register(garage_names::kLanguageItemTemplate, BuildLanguageItem);
    RegisterTasksTemplates(engine);
    RegisterStoreTemplates(engine);
    RegisterLootBoxStageTemplates(engine);
}

// Builds the whole garage under one root object. The world comes first, then the canvas, and the
// parts of the interface follow in the order in which they depend on and cover one another; moving
// a call can change what lies on top.
void BuildGarageScene(engine::Scene& scene) {
    GameObject& root = GameObject::Create(scene.name() + "Root");
    root.AddComponent<ScenesConsistency>();
    // Made ahead of the rest, because the toast and the builders of the dialogs take it as an
    // argument.
    auto& dialogs = GameObject::Create("UIDialogsManager", &root.transform()).AddComponent<UIDialogsManager>();
    BuildToast(root.transform(), dialogs);
    const World world = BuildWorld(root);

    const Style* stylePtr = Style::Instance();
    // The world is already built at this point, so without a style the scene still has its light,
    // floor, camera and car switcher, and only the canvas is missing.
    if (!stylePtr) {
        engine::Debug::LogError("garage: no style asset; the garage has no interface");
        return;
    }
    const Style& style = *stylePtr;
    const auto& c = style.colors;

    GameObject& canvas = ui::CreateUIObject("GarageCanvas", &root.transform());
    canvas.AddComponent<ui::Canvas>().sortingOrder = 10;
    auto& scaler = canvas.AddComponent<ui::CanvasScaler>();
    // Positions and sizes on the canvas are in units of a 1920 by 1080 screen. The 0.5 weighs
    // width and height equally when the screen has another shape; at 3840 by 2160 a unit is two
    // pixels.
    scaler.referenceResolution = {1920.0f, 1080.0f};
    scaler.matchWidthOrHeight = 0.5f;

    // Made before the upgrade panel, whose downgrade switch subscribes to its events.
    auto& byAccess = canvas.AddComponent<Garage::UIGarageCarStateDependent>();

    // The two views, under everything else on the canvas. The street view holds the selected
    // track's panel; the garage view holds the upgrade buttons and the downgrade switch. The
    // car arrows and counter, the play button, the view buttons, the balances, the unlock panel
    // and the dialogs belong to both.
    auto& screens = canvas.AddComponent<Quoravel::UI::UISystem>();
    // The two screens are the first things made on the canvas, so the buttons, panels and dialogs
    // that follow are drawn over them.
    GameObject& outdoor = MakeScreen(garage_names::kStreetScreen, canvas);
    GameObject& inside = MakeScreen(garage_names::kGarageScreen, canvas);
    const Garage::CarSwitcher* switcherPtr = world.switcher;
    const engine::Ref<Garage::CarSwitcher> switcher(world.switcher);

    // Browsing: previous and next at the sides, the counter above the car.
    MadeButton prev =
        MakeButton(garage_names::kPrev, canvas.transform(), Box{{0, 0.5f}, {0, 0.5f}, {40, 60}, {150, 150}},
                   c.buttonColorNeutral, "UI Garage Previous", 80, c.mainText);
    MadeButton next =
        MakeButton(garage_names::kNext, canvas.transform(), Box{{1, 0.5f}, {1, 0.5f}, {-40, 60}, {150, 150}},
                   c.buttonColorNeutral, "UI Garage Next", 80, c.mainText);
    // The plain pointer is only passed on as the click's owner. The handler itself uses the Ref
    // and tests it at the time of the click.
    Garage::AddGuardedClick(*prev.button, switcherPtr, [switcher] {
        if (switcher) switcher->PrevCar();
    });
    Garage::AddGuardedClick(*next.button, switcherPtr, [switcher] {
        if (switcher) switcher->NextCar();
    });
    GameObject& counterObject =
        Element("CarsCounter", canvas.transform(), Box{{0.5f, 1}, {0.5f, 1}, {0, -40}, {300, 80}});
    auto& counter = counterObject.AddComponent<CarsCounter>();
    // Both texts are anchored to the middle. This one has its pivot on the right and the total has
    // it on the left, so they meet at the centre and grow away from each other.
    counter.currentCar =
        &Label("CurrentCar", counterObject.transform(), Box{{0.5f, 0.5f}, {1, 0.5f}, {0, 0}, {140, 80}}, 60, c.mainText,
               ui::TextAnchor::MiddleRight);
    counter.totalCars = &Label("TotalCars", counterObject.transform(), Box{{0.5f, 0.5f}, {0, 0.5f}, {0, 0}, {140, 80}},
                               60, c.subText, ui::TextAnchor::MiddleLeft);

    // Play, at the lower right.
    MadeButton play = MakeButton(garage_names::kPlay, canvas.transform(), Box{{1, 0}, {1, 0}, {-40, 40}, {420, 170}},
                                 c.buttonColorPositive, "UI Garage Play", 72, c.mainText);
    // The loader sits on the play button's own object and gets its image and caption, so it can
    // change how the button looks.
    auto& loader = play.image->gameObject().AddComponent<LevelLoader>();
    loader.startButton = play.image;
    loader.startTitle = play.label;
    Garage::AddGuardedClick(*play.button, &loader, [l = engine::Ref<LevelLoader>(&loader)] {
        if (l) l->PlayButton();
    });

    // The two views, at the upper left.
    MadeButton toGarage =
        MakeButton(garage_names::kToGarage, canvas.transform(), Box{{0, 1}, {0, 1}, {40, -40}, {280, 90}}, c.tabNormal,
                   "UI Garage View Garage", 34, c.mainText);
    MadeButton toStreet =
        MakeButton(garage_names::kToStreet, canvas.transform(), Box{{0, 1}, {0, 1}, {340, -40}, {280, 90}}, c.tabNormal,
                   "UI Garage View Street", 34, c.mainText);
    const engine::Ref<GarageCameraViews> views(world.views);
    const engine::Ref<Garage::VehicleAnimationHelper> carAnimation(world.carAnimation);
    const engine::Ref<ui::Image> garageTab(toGarage.image), streetTab(toStreet.image);
    const engine::Ref<Quoravel::UI::UISystem> switcherOfScreens(&screens);
    const engine::Ref<Quoravel::UI::UIScreen> streetScreen(outdoor.GetComponent<Quoravel::UI::UIScreen>());
    const engine::Ref<Quoravel::UI::UIScreen> garageScreen(inside.GetComponent<Quoravel::UI::UIScreen>());
    // Copies of the two colours, taken so that the handlers below, which capture by value, carry
    // just these and not the whole set of theme colours.
    const engine::Color normal = c.tabNormal, selected = c.tabSelected;
    // Camera, car, screen and the two tab colours have to change together, or the view and its
    // buttons would disagree. Each step tests its own handle, so a missing part does not stop the
    // others.
    Garage::AddGuardedClick(*toGarage.button, world.views, [=] {
        if (views) views->ToGarage();
        if (carAnimation) carAnimation->MoveToGarage();
        if (switcherOfScreens) switcherOfScreens->SwitchScreen(garageScreen.Get());
        if (garageTab) garageTab->color = selected;
        if (streetTab) streetTab->color = normal;
    });
    // The mirror image of the handler above: whatever is added to one needs its counterpart here.
    Garage::AddGuardedClick(*toStreet.button, world.views, [=] {
        if (views) views->ToStreet();
        if (carAnimation) carAnimation->MoveToStreet();
        if (switcherOfScreens) switcherOfScreens->SwitchScreen(streetScreen.Get());
        if (garageTab) garageTab->color = normal;
        if (streetTab) streetTab->color = selected;
    });

    // The equipment screen and the paint shop, two tabs of one screen behind the garage view's
    // equipment button, and back.
    GameObject& equipmentScreen = Element(garage_names::kEquipmentScreen, canvas.transform(), Fill());
    Stretch(equipmentScreen);
    AddScreenAnimator(equipmentScreen);
    // This component is itself the UIScreen that the screen switcher gets further down. That is
    // why the object is put together here and not by MakeScreen, which would add a second one.
    auto& tabs = equipmentScreen.AddComponent<Quoravel::UI::EquipmentAndPaintScreen>();
    GameObject& equipmentContent = Element("EquipmentContent", equipmentScreen.transform(), Fill());
    Stretch(equipmentContent);
    tabs.equipment = &equipmentContent.AddComponent<ui::CanvasGroup>();
    GameObject& paintContent = Element("PaintContent", equipmentScreen.transform(), Fill());
    Stretch(paintContent);
    tabs.paintshop = &paintContent.AddComponent<ui::CanvasGroup>();
    InventoryManager& inventory = BuildEquipmentScreen(equipmentContent, style);
    tabs.inventory = &inventory;
    auto& recolor = equipmentScreen.AddComponent<Garage::GarageVehicleRecolor>();
    for (int k = 0; k < 3; ++k) {
        // The emitters hang under the scene's root and not under the canvas, as they belong around
        // the car: at x = -1.5, 0 and 1.5, 1.2 m above the floor.
        GameObject& sparks = GameObject::Create("PaintParticles" + std::to_string(k), &root.transform());
        sparks.transform().SetPosition({-1.5f + 1.5f * float(k), 1.2f, 0.0f});
        auto& ps = sparks.AddComponent<render::ParticleSystem>();
        // Silent until something plays them, and then a single burst: 60 a second for 0.6 s makes
        // about 36 particles, within the limit of 60.
        ps.playOnAwake = false;
        ps.loop = false;
        ps.duration = 0.6f;
        ps.startLifetime = render::MinMaxValue{0.8f};
        ps.startSpeed = render::MinMaxValue{3.0f};
        ps.rateOverTime = 60.0f;
        ps.maxParticles = 60;
        recolor.particleSystems.emplace_back(&ps);
    }
    tabs.paintShop = &BuildPaintShop(paintContent, style, recolor);
    const engine::Ref<Quoravel::UI::EquipmentAndPaintScreen> tabsRef(&tabs);
    MadeButton equipmentTab = MakeButton(garage_names::kEquipmentTab, equipmentScreen.transform(),
                                         Box{{0.5f, 1}, {0.5f, 1}, {-130, -150}, {280, 90}}, c.tabSelected,
                                         "UI Garage Equipment", 34, c.mainText);
    MadeButton paintTab =
        MakeButton(garage_names::kPaintTab, equipmentScreen.transform(),
                   Box{{0.5f, 1}, {0.5f, 1}, {170, -150}, {280, 90}}, c.tabNormal, "UI Garage Paint", 34, c.mainText);
    // The tabs' own images go to the screen, so it can mark the open tab.
    tabs.equipmentTabBackground = equipmentTab.image;
    tabs.paintshopTabBackground = paintTab.image;
    Garage::AddGuardedClick(*equipmentTab.button, &tabs, [tabsRef] {
        if (tabsRef) tabsRef->ShowEquipment();
    });
    Garage::AddGuardedClick(*paintTab.button, &tabs, [tabsRef] {
        if (tabsRef) tabsRef->ShowPaintShop();
    });
    // Called only now because both contents, their groups and the tab images have to be set before
    // a tab can be shown.
    tabs.ShowEquipment();
    const engine::Ref<Quoravel::UI::UIScreen> equipmentPage(&tabs);
    const engine::Ref<InventoryManager> inventoryRef(&inventory);
    MadeButton equipmentButton =
        MakeButton(garage_names::kEquipmentButton, inside.transform(), Box{{1, 1}, {1, 1}, {-40, -170}, {300, 110}},
                   c.buttonColorNeutral, "UI Garage Equipment", 38, c.mainText);
    ui::Image& equipmentMark = Picture("EquipmentMark", equipmentButton.image->transform(),
                                       Box{{1, 1}, {1, 1}, {10, 10}, {44, 44}}, c.buttonColorPositive);
    equipmentMark.raycastTarget = false;
    // The inventory is brought up to date before the screen switches, so the page does not slide
    // in with the items of an earlier visit.
    Garage::AddGuardedClick(*equipmentButton.button, &inventory, [switcherOfScreens, equipmentPage, inventoryRef] {
        if (inventoryRef) inventoryRef->UpdateInventory();
        if (switcherOfScreens) switcherOfScreens->SwitchScreen(equipmentPage.Get());
    });
    MadeButton equipmentBack =
        MakeButton(garage_names::kEquipmentBack, equipmentScreen.transform(), Box{{0, 0}, {0, 0}, {40, 40}, {280, 110}},
                   c.buttonColorNeutral, "UI Equipment Back", 38, c.mainText);
    // Goes back to the garage screen alone. The camera and the car were not moved on the way in,
    // so there is nothing else to undo.
    Garage::AddGuardedClick(*equipmentBack.button, &inventory, [switcherOfScreens, garageScreen] {
        if (switcherOfScreens) switcherOfScreens->SwitchScreen(garageScreen.Get());
    });
    // The car on show wears what the screen fits.
    inventory.CarEquipmentUpgradeEvent.AddOwned(&inventory, [switcher] {
        // Each link may be missing: no switcher, no car on show yet, or a car without a rack,
        // which is how AddEquipmentSlots leaves a car that has no equipment kinds.
        engine::GameObject* car = switcher ? switcher->CurrentVehicle.Get() : nullptr;
        if (EquipmentRack* rack = car ? car->GetComponent<EquipmentRack>() : nullptr) rack->Refresh();
    });

    // Has to come before the unlock panel, which gets a pointer to the panel made here. It goes on
    // the garage screen, while its confirm dialog goes on the canvas.
    UpgradePanel& upgrades = BuildUpgradePanel(canvas, inside, style, dialogs, byAccess, ComponentLooks());
    BuildUnlockPanel(canvas, style, upgrades);

    auto& manager = canvas.AddComponent<UIGarageManager>();
    manager.toGarage = toGarage.button;
    manager.toStreet = toStreet.button;
    // The manager can open on either view: on the street at the start, and in the garage when the
    // player returns from a level.
    manager.startUpScreen = streetScreen;
    manager.backFromLevelSceneScreen = garageScreen;
    manager.equipmentButtonIndicator = &equipmentMark;
    const engine::Ref<UIGarageManager> garageRoot(&manager);
    // The subscription belongs to the manager, the one that listens, and not to the inventory that
    // raises the event.
    inventory.EquipmentMarksChanged.AddOwned(&manager, [garageRoot] {
        if (garageRoot) garageRoot->EquipmentCanBeUpgraded();
    });
    BuildActiveTrackPanel(outdoor, style, manager);
    BuildBalances(canvas, style);
    // The slots are made on the canvas and then found by their name, so the name "LootBoxSlots"
    // has to match the one the builder uses. Passing false on the move keeps their local placement
    // and not their place in the world.
    BuildLootBoxSlots(canvas, style, dialogs);
    // The slots belong to the street view and slide away with it; their dialog stays on the canvas.
    if (engine::Transform* slots = canvas.transform().Find("LootBoxSlots"))
        slots->SetParent(&outdoor.transform(), false);
    // Needs the scene's root and the camera besides the canvas, because the stage takes part in
    // the 3D scene as well as in the interface.
    BuildLootBoxStage(root, canvas, *world.camera, style, dialogs);
    BuildTasksInterface(canvas, style, dialogs, manager);
    // Made before the settings window, which keeps a pointer to it for its language row.
    LanguageSelectDialog& languages = BuildLanguageDialog(canvas, style, dialogs);

    // Settings, at the upper left beside the views; its window above everything else.
    MadeButton settingsButton =
        MakeButton(garage_names::kSettings, canvas.transform(), Box{{0, 1}, {0, 1}, {640, -40}, {280, 90}}, c.tabNormal,
                   "UI Settings", 34, c.mainText);
    // Gets the grass from the world as well, so the dialog can reach that object directly.
    SettingsDialog& settings = BuildSettingsDialog(canvas, style, dialogs, languages, world.grass);
    Garage::AddGuardedClick(*settingsButton.button, &settings,
                            [s = engine::Ref<SettingsDialog>(&settings), m = engine::Ref<UIDialogsManager>(&dialogs)] {
                                if (s && m) m->PostDialog(*s.Get());
                            });
    // The shop last: its window covers the buttons along the top.
    BuildStoreInterface(canvas, style, dialogs);
    // The garage view's buttons that stand on the canvas go under the equipment screen, which
    // covers them as it covers the car switcher's arrows.
    if (engine::Transform* screen = canvas.transform().Find(garage_names::kEquipmentScreen)) {
        // A button that stands later on the canvas takes the screen's index and pushes the screen
        // up by one. The index is read again for each button: with the screen at 9 the first goes
        // to 9 and the screen to 10, then the next goes to 10. They end up right below the screen,
        // in the order listed, and a name that is not found is skipped.
        for (const char* name :
             {garage_names::kShopButton, garage_names::kTasksButton, garage_names::kAchievementsButton}) {
            if (engine::Transform* button = canvas.transform().Find(name))
                button->SetSiblingIndex(screen->GetSiblingIndex());
        }
    }
}

}  // namespace content
