/*
 * Plays the game through its own interface: it presses named buttons with one injected finger,
 * works the pedal during a run and gathers the results into a report for each finished run, which
 * ToJson turns into text. AfterFrame is the per-frame entry and a state machine over phase_:
 * garage chores, play, driving, leaving by the game-over panel or the pause screen, and back to
 * the garage, until enough reports exist or a phase takes too long. A press made in one call is
 * lifted in the next, so a tap spans two frames. Prepare belongs before all this, as it finds the
 * advert panel and may create the save.
 */
#include "app/autoplay.h"

#include <cmath>
#include <algorithm>
#include <cstdio>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include "content/garage/garage_scene.h"
#include "content/garage/garage_store_ui.h"
#include "content/garage/garage_tasks_ui.h"
#include "content/garage/loot_box_slots.h"
#include "content/garage/loot_box_stage.h"
#include "core/audio/music.h"
#include "core/data/car_properties.h"
#include "core/data/track_props.h"
#include "core/save/data_controller.h"
#include "core/scenes/scene_controller.h"
#include "core/screens/ui_screen.h"
#include "garage/car_switcher.h"
#include "garage/equipment/inventory_manager.h"
#include "garage/paint/paint_shop.h"
#include "platform/ui/canvas.h"
#include "garage/run/game_over_dialog.h"
#include "garage/run/run_screen.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/engine/transform.h"
#include "platform/localization/localization.h"
#include "platform/physics/rigid_body.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/tap_target.h"
#include "platform/ui/ui_system.h"
#include "progression/loot_box_system.h"
#include "progression/loot_box_ui.h"
#include "progression/offers/offer_kinds.h"
#include "progression/offers/offer_ui.h"
#include "progression/offers/offers_system.h"
#include "progression/loot_stage/loot_box_open_stage.h"
#include "platform/vehicle/vehicle_input_manager.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/services/desktop_ads.h"
#include "services/ads/advert_panel_view.h"
#include "platform/ui/selectable.h"
#include "progression/daily_rewards.h"
#include "progression/task_manager.h"
#include "progression/task_ui.h"
#include "track/pickups/items_detector.h"
#include "vehicle/car_spawner.h"
#include "vehicle/game_manager.h"
#include "vehicle/equipment/equipment_records.h"
#include "vehicle/stunt_detector.h"

namespace app {
namespace {

// A value outside the four cases falls out of the switch and is reported as RolledOver, so a new
// cause needs its own case. The result is never empty, and that matters: an empty gameOver in the
// report means the run had no game over.
std::string GameOverName(GameOverCasesEnum cause) {
    switch (cause) {
        case GameOverCasesEnum::RolledOver: return "RolledOver";
        case GameOverCasesEnum::OutOfFuel: return "OutOfFuel";
        case GameOverCasesEnum::Trigerred: return "Trigerred";
        case GameOverCasesEnum::DriverDown: return "DriverDown";
    }
    return "RolledOver";
}

// Puts a backslash before a quote or a backslash in the text and wraps the whole in quotes, so the
// three characters a"b come out as "a\"b".
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// The run screen's buttons a player leaves the run by, and the finger that taps them.
constexpr const char* kGameOverGarageButton = "GarageButton";
constexpr const char* kPauseButton = "PauseButton";
constexpr const char* kPauseGarageButton = "PauseGarageButton";
// The press and the release must carry the same finger number, or the two would not belong to one
// tap.
constexpr int kFinger = 0;

}  // namespace

// A JSON list of hashes.
std::string Hashes(const std::vector<int>& hashes) {
    std::string list = "[";
    // The separator goes before each item but the first: {3, 7} gives [3, 7] and an empty list
    // gives [].
    for (size_t i = 0; i < hashes.size(); ++i) list += (i ? ", " : "") + std::to_string(hashes[i]);
    return list + "]";
}

// The box opened before a run and its cards, or null.
static std::string BoxJson(const std::optional<OpenedBox>& box) {
    if (!box) return "null";
    std::string cards;
    for (size_t i = 0; i < box->cards.size(); ++i) {
        const OpenedBox::Card& c = box->cards[i];
        // The std::string around the separator is needed: without it two plain character pointers
        // would be added, which does not compile.
        cards += std::string(i ? ", " : "") + "{\"type\": " + Quoted(c.type) + ", \"car\": " + Quoted(c.car) +
                 ", \"amount\": " + std::to_string(c.amount) +
                 ", \"subType\": " + (c.subType ? std::to_string(*c.subType) : std::string("null")) + "}";
    }
    return "{\"box\": " + Quoted(box->box) + ", \"cards\": [" + cards + "]}";
}

// Builds the object by hand in a fixed key order. Absent values take two forms: equipment and
// paint are left out altogether, while gameOver, the daily reward, boxOpened and offerBought stay
// in place as null. A reader of the text has to allow for both.
std::string ToJson(const AutoplayReport& r) {
    std::string scenes;
    for (size_t i = 0; i < r.scenes.size(); ++i) scenes += (i ? ", " : "") + Quoted(r.scenes[i]);
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", r.seconds);
    char fuel[32];
    // The level is held to the range 0 to 1 before printing, so 1.2 is written as 1.000 and a
    // slightly negative level as 0.000.
    std::snprintf(fuel, sizeof fuel, "%.3f", double(std::clamp(r.fuelLeft, 0.0f, 1.0f)));
    std::string music;
    for (size_t i = 0; i < r.music.size(); ++i) {
        char layers[64];
        // Each %g number takes at most 13 characters, so three of them with the brackets and
        // commas stay well inside the 64 bytes.
        std::snprintf(layers, sizeof layers, "%s[%g,%g,%g]", i ? "," : "", r.music[i][0], r.music[i][1], r.music[i][2]);
        music += layers;
    }
    const std::string stunts = "{\"flips\": " + std::to_string(r.stunts.flips) +
                               ", \"jumps\": " + std::to_string(r.stunts.jumps) +
                               ", \"wheelies\": " + std::to_string(r.stunts.wheelies) +
                               ", \"stoppies\": " + std::to_string(r.stunts.stoppies) + "}";
    std::string equipment;
    for (size_t i = 0; i < r.equipment.size(); ++i) {
        equipment += (i ? ", " : "") + Quoted(r.equipment[i].first) + ": " + std::to_string(r.equipment[i].second);
    }
    // The items are joined first and wrapped here with a leading comma, so the string can be set
    // straight after the car, or vanish when nothing is fitted. One item X at level 2 with paint 3
    // becomes , "equipment": {"X": 2}, "paint": 3.
    if (!equipment.empty()) equipment = ", \"equipment\": {" + equipment + "}";
    if (r.paint > 0) equipment += ", \"paint\": " + std::to_string(r.paint);
    return "{\"track\": " + std::to_string(r.track) + ", \"car\": " + Quoted(r.car) + equipment +
           ", \"distance\": " + std::to_string(r.distance) + ", \"bestDistance\": " + std::to_string(r.bestDistance) +
           ", \"gameOver\": " + (r.gameOver.empty() ? std::string("null") : Quoted(r.gameOver)) +
           ", \"stunts\": " + stunts + ", \"fuelLeft\": " + fuel +
           ", \"coinsCollected\": " + std::to_string(r.coinsCollected) +
           ", \"hardCollected\": " + std::to_string(r.hardCollected) +
           ", \"lootBoxes\": " + std::to_string(r.lootBoxes) + ", \"stuntsBonus\": " + std::to_string(r.stuntsBonus) +
           ", \"scenes\": [" + scenes + "], \"music\": [" + music + "], \"language\": " + Quoted(r.language) +
           ", \"interstitial\": " + (r.interstitial ? "true" : "false") + ", \"tasksDone\": " + Hashes(r.tasksDone) +
           ", \"rewardsCollected\": {\"daily\": " +
           (r.dailyCollected < 0 ? std::string("null") : std::to_string(r.dailyCollected)) +
           ", \"tasks\": " + Hashes(r.tasksCollected) + "}, \"boxOpened\": " + BoxJson(r.boxOpened) +
           ", \"store\": " + Hashes(r.store) +
           ", \"offerBought\": " + (r.offerBought ? std::to_string(*r.offerBought) : std::string("null")) +
           ", \"frames\": " + std::to_string(r.frames) + ", \"seconds\": " + seconds + "}";
}

// Looks up the advert panel in any case, but creates a DataController only when the engine has
// none, so a save that already exists is not doubled.
void Autopilot::Prepare(engine::Engine& engine) {
    advert_ = engine.FindObjectOfType<AdvertPanelView>(true);
    if (engine.FindObjectOfType<DataController>(true)) return;
    // Until the main scene carries its own, the autopilot gives the game its save.
    engine::Engine::ConstructionScope scope(engine);
    engine::GameObject& object = engine::GameObject::Create("DataController");
    auto& data = object.AddComponent<DataController>();
    data.CarProps = engine.assets().Find<CarsPropertiesScriptableObject>();
    data.TrackSegments = engine.assets().Find<TracksSegmentsScriptableObject>();
    // The save object has to outlive scene changes: the phases go from the garage to the level and
    // back, and reach it through DataController::Instance in each.
    engine.DontDestroyOnLoad(object);
}

// Runs on each frame that AfterFrame handles, yet adds a scene only when its name differs from the
// last one noted. Garage, LevelScene, Garage therefore gives three entries, however long each was
// active. Scenes whose names ParseSceneName does not know are passed over.
void Autopilot::NoteScene(engine::Engine& engine) {
    engine::Scene* active = engine.ActiveScene();
    if (!active || !ParseSceneName(active->name())) return;
    if (report_.scenes.empty() || report_.scenes.back() != active->name()) report_.scenes.push_back(active->name());
    // The layers as this scene has set them so far.
    report_.music.resize(report_.scenes.size());
    // music runs parallel to scenes: the resize above gives a new scene its own slot. The last
    // slot is overwritten on each call, so what stays is the volumes seen on the last frame before
    // the scene changed.
    if (const Music* music = Music::Instance()) {
        report_.music.back() = {music->GetCurrentVolume(BackgroundMusicEnum::Intro),
                                music->GetCurrentVolume(BackgroundMusicEnum::Garage),
                                music->GetCurrentVolume(BackgroundMusicEnum::Countryside)};
    }
}

// Turns the car's attitude into a pedal position for this frame. Without a manager, an active
// claim on the pedal or a car, it leaves the pedal as it was.
void Autopilot::Drive() {
    GameManager* manager = GameManager::Instance();
    if (!manager || !pedal_.active() || !manager->CurrentVehicleProperties ||
        !manager->CurrentVehicleProperties->CurrentCar)
        return;
    // The controller may be missing. Turn rate and speed then count as 0 and the pedal follows the
    // pitch alone.
    const vehicle_pkg::VehicleController* controller = manager->CurrentVehicleProperties->ActiveVehicleController.Get();
    const physics::Rigidbody* body = controller ? controller->vehicleRigidbody() : nullptr;
    const engine::Transform& car = manager->CurrentVehicleProperties->CurrentCar->transform();
    // For a unit vector the height of forward is the sine of the pitch: 0.5 means 30 degrees nose
    // up. The clamp keeps a rounding result such as 1.0000001 from making asin return NaN, which
    // would pass on into the pedal.
    const float pitch = glm::degrees(std::asin(std::clamp(car.forward().y, -1.0f, 1.0f)));
    // Turning about the car's right axis tips the nose down; the pedal's air control works the
    // other way round.
    const float pitchRate = body ? -glm::degrees(glm::dot(body->angularVelocity(), car.right())) : 0.0f;
    const float speed = controller ? controller->ForwardSpeed() : 0.0f;
    pedal_.SetVertical(PedalFor(pitch, pitchRate, speed, manager->WheelsGroundedCount() > 0));
}

// Takes pitch and pitch rate in degrees, positive when the nose is up or rising, and returns the
// pedal from -1 (full brake) to 1 (full throttle). It uses nothing but its arguments and the
// constants, so the same input gives the same pedal.
float Autopilot::PedalFor(float pitch, float pitchRate, float speed, bool grounded) {
    if (!grounded) {
        // In the air the pedal turns the car: throttle lifts the nose, brake drops it. Level the
        // car for the landing, damped by how fast it already turns.
        const float error = pitch + pitchRate * kAirLead;
        // Near level the pedal is let go, so the car does not swing between throttle and brake
        // over tiny errors.
        if (std::fabs(error) < kAirDeadZone) return 0.0f;
        // The sign is turned because a raised nose needs the brake. An error of half kAirFullPedal
        // gives -0.5, and at kAirFullPedal or beyond the pedal is fully down.
        return std::clamp(-error / kAirFullPedal, -1.0f, 1.0f);
    }
    // On the ground: full throttle, eased off while the nose points too far up or down, or
    // while it climbs fast into a wheelie; and no faster than the road's crests and dips allow.
    if (std::fabs(pitch) > kEaseOffPitch || (pitch > kWheeliePitch && pitchRate > kWheelieRate)) return kEasedThrottle;
    // Too much speed lets the pedal go and the car coasts; the brake is not used on the ground.
    // The pitch test comes first, so a car that is both steep and fast still gets the eased
    // throttle, not zero.
    if (speed > kCruiseSpeed) return 0.0f;
    return 1.0f;
}

// Overwrites the totals and never adds to them, so it can run on frame after frame. The phases
// after the run call it until the garage is back, to catch what is credited late. Once detector_
// yields nothing, the last numbers read stay in the report.
void Autopilot::ReadPickups() {
    const ItemsDetector* detector = detector_.Get();
    if (!detector) return;
    report_.coinsCollected = detector->credited().coins;
    report_.hardCollected = detector->credited().hardCurrency;
    // A game over (the only thing that sets gameOver) is what credits the box to the save.
    report_.lootBoxes = report_.gameOver.empty() ? 0 : detector->credited().lootBoxes;
}

// Writes the run's results into the report. It can run twice for one run: once when the drive
// limit is reached, and again if a game over comes before the pause takes. Each value is therefore
// assigned and not added, and the second call replaces the first.
void Autopilot::FinishRun() {
    GameManager* manager = GameManager::Instance();
    if (!manager) return;
    report_.distance = manager->Distance;
    if (manager->CurrentVehicleProperties && manager->CurrentVehicleProperties->VehicleProperties) {
        report_.car = std::string(ToString(manager->CurrentVehicleProperties->VehicleProperties->type));
    }
    if (manager->CurrentVehicleProperties) {
        const vehicle_pkg::VehicleController* controller =
            manager->CurrentVehicleProperties->ActiveVehicleController.Get();
        if (controller && controller->fuel) report_.fuelLeft = controller->fuel->Level();
        if (engine::GameObject* car = manager->CurrentVehicleProperties->CurrentCar.Get()) {
            detector_ = car->GetComponent<ItemsDetector>();
        }
    }
    // detector_ has to be set by now, as ReadPickups returns at once without it.
    ReadPickups();
    // The panel filled itself in the game over's own step: what it showed is what it paid.
    const engine::Engine* engine = engine::Engine::Current();
    const UIManager* screen = engine ? engine->FindObjectOfType<UIManager>() : nullptr;
    const ui::RectTransform* panel = screen ? screen->GameOverDialog.Get() : nullptr;
    const GameOverDialog* dialog = panel ? panel->gameObject().GetComponent<GameOverDialog>() : nullptr;
    // Only a run with a game over has a bonus. A run left through the pause screen reports 0, even
    // if a dialog exists and holds a number.
    report_.stuntsBonus = dialog && !report_.gameOver.empty() ? dialog->shownBonus : 0;
    report_.track = GameManager::ActiveTrackIndex();
    // The save is read after this call, so whatever the call changes in the track's record is
    // already in bestDistance.
    manager->UpdateDistanceData();
    if (DataController* data = DataController::Instance()) {
        if (const TrackSave* save = data->GetTrackSave(report_.track))
            report_.bestDistance = save->maxDistance.GetValue();
    }
}

// Connects the report's counters to one run's detector; StartDriving calls it once per run. The
// handlers keep a pointer to this autopilot, so it has to stay alive as long as the detector can
// raise events.
void Autopilot::WatchStunts(GameManager& manager) {
    StuntDetector* detector = manager.StuntsDetector.Get();
    if (!detector) {
        engine::Debug::LogWarning("autopilot: the run has no stunt detector; no stunts are counted");
        return;
    }
    const engine::Ref<GameManager> run(manager);
    // The handlers outlast the Driving phase, so each one asks again whether this very run is
    // still being driven. Stunts that end after the game over or after the pause tap are not
    // counted.
    auto counting = [this, run] { return phase_ == Phase::Driving && run && run->GameRunning; };
    detector->FlipDoneEvent.AddOwned(detector,
                                     [this, counting](const Flip& flip, const localization::LocalizedString&) {
                                         // Count is added, not one per event: a double flip
                                         // reported with Count 2 raises the total by 2.
                                         if (counting()) report_.stunts.flips += flip.Count;
                                     });
    // A distance stunt adds to its total when it ends: count the ones that added a whole unit.
    auto distance = [this, counting](int& counted, int& total) {
        // The two references must point to members, never to locals, as the handler is called long
        // after WatchStunts has returned. EndRun resets report_ by assigning into the same object,
        // so the references stay valid from run to run.
        return [this, counting, &counted, &total](const DistanceDependsStunts& props,
                                                  const localization::LocalizedString&) {
            // Starting from a total of 0, events that report 12, 12 and 30 count as two stunts.
            // The total is raised even while counting is off, so a distance gained then is not
            // credited to a later stunt.
            if (props.TotalDistance > total) {
                total = props.TotalDistance;
                if (counting()) ++counted;
            }
        };
    };
    detector->JumpDetectEvent.AddOwned(detector, distance(report_.stunts.jumps, jumpTotal_));
    detector->WheelieDetectEvent.AddOwned(detector, distance(report_.stunts.wheelies, wheelieTotal_));
    detector->StoppieDetectEvent.AddOwned(detector, distance(report_.stunts.stoppies, stoppieTotal_));
}

// Starts the phase's clock again even if the phase stays the same; Equipment uses this after each
// tap so that the time limit holds per tap. The old tap problem is dropped, or a later failure
// would give a stale reason.
void Autopilot::Enter(Phase phase, int64_t frame) {
    phase_ = phase;
    phaseStart_ = frame;
    tapProblem_.clear();
}

// Gives the first half of the time-out message, so each text has to read well before "did not
// happen within". Driving has no text of its own because that time limit does not apply to it.
std::string Autopilot::Waiting() const {
    switch (phase_) {
        case Phase::Starting: return "the first scene (the intro or the garage)";
        case Phase::InGarage: return std::string("a tap on the garage's ") + content::garage_names::kPlay;
        case Phase::Equipment: return "a tap on the equipment screen";
        case Phase::AwaitingRun: return "the run after the play button";
        case Phase::GameOverTap: return "the game-over panel's tap to continue";
        case Phase::GameOverExit: return std::string("a tap on the game-over panel's ") + kGameOverGarageButton;
        case Phase::PauseTap: return std::string("a tap on the run's ") + kPauseButton;
        case Phase::PauseExit: return std::string("a tap on the pause screen's ") + kPauseGarageButton;
        case Phase::Leaving: return "the garage after the run";
        case Phase::Driving:
        case Phase::Done:
        case Phase::Failed: break;
    }
    return "the autoplay";
}

// Sets phase_ directly and not through Enter, so tapProblem_ and the phase's start are kept.
// AfterFrame answers false from then on; the engine is not asked to quit here.
void Autopilot::Fail(const std::string& why) {
    engine::Debug::LogError("autoplay: " + why);
    phase_ = Phase::Failed;
}

// True means only that the finger went down; AfterFrame lifts it on its next call. False leaves
// the reason in tapProblem_, and callers simply try again on a later frame until the phase runs
// out of time.
bool Autopilot::Tap(engine::Engine& engine, const char* name) {
    ui::UISystem* input = ui::UISystem::Current();
    const engine::Scene* active = engine.ActiveScene();
    if (!input || !active) {
        tapProblem_ = "no interface to tap";
        return false;
    }
    const ui::TapAim aim = ui::AimAt(*input, *active, name);
    if (!aim.reaches()) {
        tapProblem_ = aim.whyNot(name);
        return false;
    }
    input->InjectPointerDown(aim.point, kFinger);
    // The point is kept because the control may have moved or gone by the time the finger is
    // lifted.
    tapPoint_ = aim.point;
    releasePending_ = true;
    return true;
}

void Autopilot::SkipIntro(SceneController& scenes, int64_t frame) {
    // The intro's own run comes later. Finishing it marks the intro done and leaves the player
    // on the first playable track, with the garage next.
    if (DataController* data = DataController::Instance()) {
        data->SetIntroFinishedProp(true);
        // Only track 0 is changed; a player already on track 3 stays there. Left on track 0, play
        // would open the intro again and the autopilot would go round in a circle.
        if (data->ActiveTrack() == 0) data->SetActiveTrack(1);
    }
    scenes.FadeAndLoadScene(SceneNamesEnum::Garage);
    // The phase changes before the scene does. The garage chores wait until the garage is the
    // active scene and the fader has gone.
    Enter(Phase::InGarage, frame);
}

// Names the next control to press, or gives an empty string when no work is left. It keeps no
// plan: each call works out one step from the screen, tab and selection it finds. Upgrading a card
// thus takes several calls: the equipment button, the equipment tab if paint is showing, the card,
// then its upgrade button.
std::string Autopilot::NextEquipmentTap(engine::Engine& engine) const {
    namespace names = content::garage_names;
    const InventoryManager* inventory = InventoryManager::Instance();
    const Inventory* main = inventory ? inventory->InventoryMain.Get() : nullptr;
    const Inventory* places = inventory ? inventory->InventoryEquiped.Get() : nullptr;
    // The tap count bounds the whole visit, so cards that keep offering work cannot hold up the
    // run without end.
    if (!main || !places || equipmentTaps_ >= kEquipmentTaps) return {};
    const auto* screens = engine.FindObjectOfType<Quoravel::UI::UISystem>();
    const Quoravel::UI::UIScreen* current = screens ? screens->CurrentScreen() : nullptr;
    const std::string shown = current ? current->gameObject().name : std::string();
    const bool open = shown == names::kEquipmentScreen;
    const InventorySlotBtn* work = nullptr;
    for (const auto& ref : main->SlotBtns) {
        const InventorySlotBtn* card = ref.Get();
        const EquipmentData* data = card && card->item ? card->Data() : nullptr;
        if (!data) continue;
        // A card can be put on when its level is above 0, it is not on yet and a place is free. An
        // upgrade needs none of this, so a card already fitted can still be work.
        const bool fit = data->level.GetValue() > 0 && !data->Equipped && places->HasFreeSlot();
        if (card->canUpgrade || fit) {
            work = card;
            break;
        }
    }
    // Then a scheme for sale the coins cover.
    int scheme = -1;
    DataController* data = DataController::Instance();
    const CarProperties* props = data ? data->GetCurrentCarProperties() : nullptr;
    const std::vector<CarColorSave>* states = data ? data->GetCurrentCarColorStates() : nullptr;
    if (!work && props && states) {
        const int coins = data->CoinsProperty().GetValue();
        // The colours and their saved states are matched by index, so the loop stops at the
        // shorter of the two lists.
        for (size_t i = 0; i < props->colors.size() && i < states->size(); ++i) {
            // A price equal to the coins is covered: 500 coins are enough for a scheme that costs
            // 500. The first match in list order wins, not the cheapest.
            if ((*states)[i].carColorState == CarColorState::Unlocked && props->colors[i].price <= coins) {
                scheme = int(i);
                break;
            }
        }
    }
    if (!work && scheme < 0) return open ? names::kEquipmentBack : std::string();
    // The street view has to be left first; once the garage view is back, the next call returns
    // the equipment button.
    if (!open) return shown == names::kStreetScreen ? names::kToGarage : names::kEquipmentButton;
    const auto* tabs = dynamic_cast<const Quoravel::UI::EquipmentAndPaintScreen*>(current);
    // The tabs are told apart by opacity: paint counts as shown once its alpha is above one half,
    // so a tab still fading in is not taken for open.
    const bool paintShown = tabs && tabs->paintshop && tabs->paintshop->alpha > 0.5f;
    if (work) {
        if (paintShown) return names::kEquipmentTab;
        // A card must be selected before its own buttons are pressed, so its name alone comes
        // first.
        if (inventory->selectedSlot.Get() != work) return work->gameObject().name;
        // The selected card's own buttons.
        return work->gameObject().name + (work->canUpgrade ? names::kEquipmentUpgrade : names::kEquip);
    }
    if (!paintShown) return names::kPaintTab;
    // paintShop and paintshop are two different members: this one holds the selection, the other
    // gave the opacity above. tabs cannot be null here, because paintShown is true only when it
    // was found.
    const Garage::PaintShop* shop = tabs->paintShop.Get();
    const Garage::PaintShopItem* chosen = shop ? shop->selectedItem.Get() : nullptr;
    if (!chosen || chosen->colorIndex != scheme) return names::PaintCardName(scheme);
    return names::kPaintBuy;
}

// Called once the run is really going. The phase is set before the listeners are added, as the
// stunt counters test for Driving.
void Autopilot::StartDriving(GameManager& manager, int64_t frame) {
    Enter(Phase::Driving, frame);
    // The items are appended below, so the list has to start empty.
    report_.equipment.clear();
    if (DataController* data = DataController::Instance()) report_.paint = data->GetCurrentCarActiveColorIndex();
    for (const FittedEquipment& item : ActiveCarEquipment()) {
        report_.equipment.emplace_back(std::string(ToString(item.kind)), item.level);
    }
    driveStart_ = frame;
    // The autopilot's foot, on the pedals of this run; it stays where it was until the run is left.
    if (auto* inputs = engine::Engine::Current()->FindObjectOfType<vehicle_pkg::VehicleInputManager>()) {
        pedal_ = inputs->Claim(vehicle_pkg::PedalClaimKind::Foot);
    } else {
        // Without a claim on the pedal Drive does nothing, but the run is still watched until a
        // game over or the frame limit ends it.
        engine::Debug::LogWarning("autoplay: the run has no input manager; the car is not driven");
    }
    // A non-empty gameOver is the sign of a real game over for the rest of the code: the loot box
    // count, the stunt bonus and the way out of the pause phases depend on it.
    manager.GameOverEvent.Add([this](GameOverCasesEnum c) { report_.gameOver = GameOverName(c); });
    WatchStunts(manager);
}

// Returns true while an advert is in front, and AfterFrame then does nothing more on that frame,
// not even driving. False means the panel is away and play can go on.
bool Autopilot::CloseAdvert() {
    const AdvertPanelView* view = advert_.Get();
    const services::AdPanelState* panel = view && view->client ? &view->client->panel() : nullptr;
    if (!panel || !panel->visible) {
        advertFrames_ = 0;
        return false;
    }
    // With a look time of 3, the advert is left alone for two frames and pressed on the third. The
    // count stays above the limit when the close button cannot be reached, so the press is tried
    // again on each following frame.
    if (++advertFrames_ < kAdvertLookFrames) return true;
    ui::UISystem* input = ui::UISystem::Current();
    // Tap would search the active scene; the close button is sought in the scene the panel itself
    // belongs to.
    const ui::TapAim aim =
        input ? ui::AimAt(*input, view->gameObject().scene(), AdvertPanelView::kCloseButton) : ui::TapAim{};
    if (!aim.reaches()) {
        tapProblem_ = aim.whyNot(AdvertPanelView::kCloseButton);
        return true;
    }
    if (!panel->rewarded) report_.interstitial = true;
    input->InjectPointerDown(aim.point, kFinger);
    tapPoint_ = aim.point;
    releasePending_ = true;
    // If the press does not close the panel, the full look time passes again before the next one.
    advertFrames_ = 0;
    return true;
}

// Subscribes once for the autopilot's whole life, and is called again until the loot box system
// exists. Each opening replaces boxOpened, so the report shows the last box opened before it was
// stored.
void Autopilot::WatchOpenings() {
    LootBoxSystem* boxes = LootBoxSystem::Instance();
    if (watchingOpenings_ || !boxes) return;
    watchingOpenings_ = true;
    boxes->OnLootBoxOpen.Add([this](const LootBoxDescription& record, const LootBoxReward& reward) {
        // The names are looked up by the type's number, so their order has to follow the enum, and
        // kLootTypesCount must not exceed the five entries. A number outside the range becomes a
        // question mark.
        static constexpr const char* kTypes[] = {"Coins", "HardCurrency", "Blueprint", "CarKey", "CarPaint"};
        OpenedBox opened;
        const LootBoxSystem* system = LootBoxSystem::Instance();
        const LootBoxScriptableObj* definition = system ? system->GetLootBoxScriptableObj(record) : nullptr;
        opened.box = definition ? definition->name : std::string();
        for (const LootCardReward& card : reward.rewardList) {
            const int type = int(card.Type);
            opened.cards.push_back({type >= 0 && type < kLootTypesCount ? kTypes[type] : "?",
                                    std::string(ToString(card.Car)), card.Amount, card.SubType});
        }
        report_.boxOpened = std::move(opened);
    });
}

// Returns true as long as an opening is on stage, which tells the caller to leave the rest of the
// garage alone. A negative stageTapFrame_ means no tap so far, so the first one needs no wait.
bool Autopilot::TapThroughStage(engine::Engine& engine, int64_t frame) {
    const LootBoxOpenStage* stage = engine.FindObjectOfType<LootBoxOpenStage>();
    if (!stage || !stage->opening()) return false;
    // A tap for each card as a player would, once the last one has had time to turn.
    if (stageTapFrame_ >= 0 && frame - stageTapFrame_ < kStageTapFrames) return true;
    // Continue is pressed only when the box is open and no reward is left to show; until then the
    // tap area brings the next card.
    const bool allOut = stage->lootboxOpened() && stage->rewardCounter() == 0;
    const char* button = allOut ? content::loot_stage_names::kContinue : content::loot_stage_names::kTapArea;
    // A press that did not land leaves the frame number alone, so it is tried again at once and
    // not after the card delay.
    if (Tap(engine, button)) stageTapFrame_ = frame;
    return true;
}

// Sees to at most one box per run, in steps from Look to DialogUp to Done. True means the box
// still needs the garage to itself; false lets the caller go on to the store. EndRun sets the step
// back to Look for the next run.
bool Autopilot::TendLootBox(engine::Engine& engine) {
    using State = LootBoxSlotStateEnum;
    LootBoxSystem* boxes = LootBoxSystem::Instance();
    DataController* data = DataController::Instance();
    if (boxStep_ == BoxStep::Done || !boxes || !data) return false;
    WatchOpenings();
    std::vector<LootBoxDescription>& slots = data->PendingLootBoxes();
    const LootBoxDialog* dialog = engine.FindObjectOfType<LootBoxDialog>();
    if (boxStep_ == BoxStep::Look) {
        // A delivered box first, then the one on its way, then one that may start.
        boxSlot_ = -1;
        // The outer loop is the order of preference and the inner one the slot order. With slots
        // holding CanStartOpen, InDelivery and ReadyToOpen, slot 2 is chosen.
        for (State wanted : {State::ReadyToOpen, State::Opened, State::InDelivery, State::CanStartOpen}) {
            for (size_t i = 0; i < slots.size() && boxSlot_ < 0; ++i) {
                if (slots[i].State == wanted) boxSlot_ = int(i);
            }
        }
        if (boxSlot_ < 0 || boxes->UnboxingInProgress) {
            boxStep_ = BoxStep::Done;
            return false;
        }
        const State state = slots[size_t(boxSlot_)].State;
        if (!Tap(engine, content::loot_box_names::Slot(boxSlot_).c_str())) {
            // The slots stand in the street view, and a run comes back to the garage view.
            if (!streetAsked_ && Tap(engine, content::garage_names::kToStreet)) streetAsked_ = true;
            return true;
        }
        // A box that is ready or already opened needs nothing beyond this tap; its cards are
        // handled by TapThroughStage. The other states bring up the dialog, where the next step
        // goes on.
        boxStep_ = state == State::ReadyToOpen || state == State::Opened ? BoxStep::Done : BoxStep::DialogUp;
        return true;
    }
    // The dialog is up: start the delivery, then open the box at once when it is cheap enough.
    if (!dialog || !dialog->visible) return true;
    const LootBoxDescription& box = slots[size_t(dialog->lootBoxIndex())];
    // The step does not change after the start button. On a later frame the box is found in
    // delivery, and the choice between paying and closing is made then.
    if (box.State == State::CanStartOpen) {
        Tap(engine, content::loot_box_names::kStart);
        return true;
    }
    // The cost has to fit both the limit and the balance, and may equal either. A cost of 5 with a
    // balance of 4 closes the dialog and leaves the delivery to run.
    const int cost = boxes->UnlockCost(box);
    const bool pay =
        box.State == State::InDelivery && cost <= kMostHardForBox && data->HardCurrency().GetValue() >= cost;
    if (Tap(engine, pay ? content::loot_box_names::kUnlockNow : content::loot_box_names::kClose))
        boxStep_ = BoxStep::Done;
    return true;
}

namespace {

// Whether the offer's price can be paid now without watching an advert.
bool PayableWithoutAd(const BasicOffer& offer, const DataController& data) {
    const OfferStateEnum state = offer.State();
    // Offers in any other state are refused whatever their price.
    if (state != OfferStateEnum::Active && state != OfferStateEnum::Eligible) return false;
    if (offer.Reward && offer.Reward->OpensLootBox() && LootBoxSystem::Instance() &&
        LootBoxSystem::Instance()->UnboxingInProgress) {
        return false;
    }
    const AbstractOfferPayment* payment = offer.Payment.get();
    // A dynamic_cast of a null pointer gives null, so an offer without a payment falls through to
    // the false at the end, as does any kind of payment not tested here.
    if (dynamic_cast<const OfferPaymentFree*>(payment)) return true;
    if (const auto* coins = dynamic_cast<const OfferPaymentCoins*>(payment)) {
        return data.CoinsProperty().GetValue() >= coins->Price;
    }
    if (const auto* nuts = dynamic_cast<const OfferPaymentNuts*>(payment)) {
        return data.HardCurrency().GetValue() >= nuts->Price;
    }
    return false;
}

}  // namespace

// Opens the store, lists its offers, buys at most one and closes it again. True means the visit
// still goes on; false that it is over or could not begin, as when there is no store dialog, and
// the caller may move on to play.
bool Autopilot::VisitStore(engine::Engine& engine) {
    if (storeStep_ == StoreStep::Done) return false;
    const StoreDialog* store = engine.FindObjectOfType<StoreDialog>();
    const DataController* data = DataController::Instance();
    if (!store || !data || !OffersSystem::Instance()) {
        storeStep_ = StoreStep::Done;
        return false;
    }
    ++storeFrames_;
    // storeFrames_ counts calls since the current step began, so a step must be changed through
    // this helper or the waits below would start with an old count.
    auto next = [this](StoreStep step) {
        storeStep_ = step;
        storeFrames_ = 0;
    };
    switch (storeStep_) {
        case StoreStep::Open:
            if (Tap(engine, content::garage_names::kShopButton)) next(StoreStep::Look);
            return true;
        case StoreStep::Look: {
            if (!store->visible || storeFrames_ < kScreenFrames) return true;
            // A tile that cannot be pressed brings the same step round again on the next frame;
            // without this the offers would be listed twice.
            report_.store.clear();
            const BasicOffer* chosen = nullptr;
            for (const auto& tile : store->tiles()) {
                const BasicOffer* offer = tile ? tile->offerObject : nullptr;
                if (!offer) continue;
                report_.store.push_back(offer->Hash);
                // The loop runs on after a choice is made, because the report lists the hash of
                // each offer on show, not just those up to the one bought.
                if (!chosen && PayableWithoutAd(*offer, *data)) chosen = offer;
            }
            if (!chosen) {
                next(StoreStep::Closing);
                return true;
            }
            if (Tap(engine, OfferTileName(chosen->Hash).c_str())) {
                report_.offerBought = chosen->Hash;
                next(StoreStep::Buying);
            }
            return true;
        }
        case StoreStep::Buying: {
            // The purchase pays after a tenth of a second; a box it opens is shown to the end.
            const LootBoxSystem* boxes = LootBoxSystem::Instance();
            const bool busy = boxes && boxes->UnboxingInProgress;
            // A box still being opened holds the store up for half the phase's limit at most.
            // Frames that TapThroughStage uses do not count here, because it is asked before
            // VisitStore.
            if (storeFrames_ >= kScreenFrames && (!busy || storeFrames_ >= kWaitFrames / 2)) next(StoreStep::Closing);
            return true;
        }
        case StoreStep::Closing:
            if (!store->visible) {
                next(StoreStep::Done);
                return false;
            }
            Tap(engine, content::garage_names::kStoreClose);
            return true;
        case StoreStep::Done: break;
    }
    return false;
}

void Autopilot::Leave(engine::Engine& engine) {
    engine.SetFocus(false);
    engine.RequestQuit();
}

// Waits until both managers exist and then subscribes to both together, once. Subscribing to one
// early would add its handler a second time on the next call.
void Autopilot::WatchTasks() {
    if (watchingTasks_) return;
    TaskManager* tasks = TaskManager::Instance();
    AchievementsManager* achievements = AchievementsManager::Instance();
    if (!tasks || !achievements) return;
    watchingTasks_ = true;
    // Goals reached from the tap on play until the garage is back count for that run.
    auto done = [this](AbstractTask& task) {
        if (phase_ != Phase::InGarage && phase_ != Phase::Starting) report_.tasksDone.push_back(task.Hash);
    };
    tasks->TaskDoneEvent.AddOwned(tasks, done);
    achievements->AchievementDoneEvent.AddOwned(achievements, done);
}

// The tasks are not looked at until the gift is done with, because && stops at the first false.
// True means that nothing is left to collect.
bool Autopilot::CollectRewards(engine::Engine& engine) {
    WatchTasks();
    return CollectDailyGift(engine) && CollectTaskRewards(engine);
}

bool Autopilot::CollectDailyGift(engine::Engine& engine) {
    auto* daily = engine.FindObjectOfType<Quoravel::UI::DailyRewardsDialog>();
    // No dialog, no table of days, or nothing waiting: there is no gift to take.
    if (!daily || !daily->dailyRewards || !daily_rewards::RewardAwaits(engine.prefs())) return true;
    // Its dialog comes a few seconds after the garage opens.
    if (!daily->visible) return false;
    // The day is read before the press, since collecting the gift may change the count.
    const int day = daily->rewardedDaysCount();
    // The answer stays false even after a press that landed; true comes on a later frame, once no
    // reward awaits.
    if (Tap(engine, content::garage_names::kDailyCollect)) report_.dailyCollected = day;
    return false;
}

// Collects one reward at a time: open the dialog, press a row's button, wait for that task to end,
// and look again. The answer is true only with no reward left and the dialog closed.
bool Autopilot::CollectTaskRewards(engine::Engine& engine) {
    TaskManager* tasks = TaskManager::Instance();
    auto* dialog = engine.FindObjectOfType<Quoravel::UI::TasksAchievementsDialog>();
    if (!tasks || !dialog) return true;
    // The hash goes into the report when the task has reached Ended, not at the press, so a press
    // without effect is not reported as a reward collected.
    if (pendingTask_) {
        if (pendingTask_->State != TaskState::Ended) return false;
        report_.tasksCollected.push_back(pendingTask_->Hash);
        pendingTask_ = nullptr;
    }
    if (tasks->IsAnyTaskAvaliable()) {
        if (!dialog->visible) {
            Tap(engine, content::garage_names::kTasksButton);
            return false;
        }
        for (const engine::Ref<Quoravel::UI::DailyTaskUI>& ref : dialog->tasksItemsUI) {
            const Quoravel::UI::DailyTaskUI* row = ref.Get();
            const ui::Button* button = row ? row->button.Get() : nullptr;
            if (!row || !row->task || row->task->State != TaskState::RewardAwaits || !button) continue;
            if (Tap(engine, button->gameObject().name.c_str())) pendingTask_ = row->task;
            // Leaves after the first row with a reward, pressed or not, so one frame never puts
            // the finger down twice.
            return false;
        }
        return false;
    }
    // The dialog has to be gone before this step counts as done, as it would otherwise lie over
    // the buttons the next steps need.
    if (dialog->visible) {
        Tap(engine, content::garage_names::kTasksDialogClose);
        return false;
    }
    return true;
}

// Stores the finished report and puts the per-run state back, then starts the next run or ends the
// autoplay. A new per-run member has to be reset here too, or it would leak into the next report.
void Autopilot::EndRun(int64_t frame) {
    if (const localization::Localization* texts = localization::Localization::Current()) {
        report_.language = texts->currentLanguage().code;
    }
    // Both the first and the last frame count: a run from frame 0 to frame 599 has 600 frames,
    // reported as 10.0 seconds. The seconds are frames divided by 60 and not a reading of the
    // clock.
    report_.frames = frame + 1 - runStart_;
    report_.seconds = double(report_.frames) / 60.0;
    reports_.push_back(report_);
    report_ = AutoplayReport();
    pedal_.Release();
    detector_ = nullptr;
    jumpTotal_ = wheelieTotal_ = stoppieTotal_ = 0;
    runStart_ = frame + 1;
    // From here on the garage chores are allowed again for the next run. The two watching flags
    // are left set on purpose, since those listeners are still connected.
    playTaps_ = 0;
    equipmentDone_ = false;
    equipmentTaps_ = 0;
    boxStep_ = BoxStep::Look;
    streetAsked_ = false;
    storeStep_ = StoreStep::Open;
    if (int(reports_.size()) >= runs_) {
        Enter(Phase::Done, frame);
        return;
    }
    // The next run starts in this garage, as a player's would.
    report_.scenes.push_back("Garage");
    Enter(Phase::InGarage, frame);
}

// Call this once per frame; true means the autoplay goes on, false that it is finished or has
// failed. driveFrames is the longest a run is driven before it is left through the pause screen.
bool Autopilot::AfterFrame(engine::Engine& engine, int64_t frame, int64_t driveFrames) {
    if (phase_ == Phase::Done || phase_ == Phase::Failed) return false;
    NoteScene(engine);
    if (releasePending_) {
        // The finger that went down last frame comes up where it went down: a tap, not a drag.
        releasePending_ = false;
        if (ui::UISystem* input = ui::UISystem::Current()) input->InjectPointerUp(tapPoint_, kFinger);
        // Outside a run the frame of the release is sat out, so the game can react to the tap
        // before the next decision. During a run the car needs its pedal on each frame, so driving
        // goes on.
        if (phase_ != Phase::Driving) return true;
    }
    // With an advert in front neither the phase nor its time limit is looked at on this frame,
    // though the phase's clock keeps running.
    if (CloseAdvert()) return true;
    SceneController* scenes = SceneController::Instance();
    engine::Scene* active = engine.ActiveScene();
    const std::string activeName = active ? active->name() : std::string();
    GameManager* manager = GameManager::Instance();
    // A scene a player can touch: loaded, and the fader gone from in front of it.
    const bool settled = scenes && !scenes->IsSwitching() && !scenes->isFading && scenes->FaderAlpha() == 0.0f;
    const int64_t waited = frame - phaseStart_;
    switch (phase_) {
        case Phase::Starting:
            if (!settled) break;
            if (activeName == "IntroScene") {
                SkipIntro(*scenes, frame);
            } else if (activeName == "Garage") {
                Enter(Phase::InGarage, frame);
            }
            break;
        case Phase::InGarage: {
            // An opening on stage comes before all other chores, and is tapped through without
            // waiting for them.
            if (TapThroughStage(engine, frame)) break;
            const Garage::CarSwitcher* switcher = Garage::GarageLinks::Switcher();
            const bool carShown = switcher && switcher->CurrentVehicle && !switcher->SpawnPending();
            // The daily gift and the task rewards first: the gift's dialog covers the garage.
            const bool collected = settled && activeName == "Garage" && carShown && CollectRewards(engine);
            // Then the loot boxes in their slots: open, start or speed up what a player would.
            if (collected && TendLootBox(engine)) break;
            // Then the store: the first deal it can pay without an advert.
            if (collected && VisitStore(engine)) break;
            if (collected && !equipmentDone_) {
                // Then what the equipment screen marks, as a player would before driving.
                equipmentDone_ = true;
                if (!NextEquipmentTap(engine).empty()) {
                    Enter(Phase::Equipment, frame);
                    break;
                }
            }
            // Play acts on the car on show: wait until one stands there.
            if (collected && Tap(engine, content::garage_names::kPlay)) {
                ++playTaps_;
                Enter(Phase::AwaitingRun, frame);
            }
            break;
        }
        case Phase::Equipment: {
            // Entering the phase again after a tap restarts this wait, so the screen has time to
            // change before its state is read for the next step.
            if (!settled || waited < kScreenFrames) break;
            // The daily gift's dialog can come over the screen: take the gift, then go on.
            if (const auto* daily = engine.FindObjectOfType<Quoravel::UI::DailyRewardsDialog>();
                daily && daily->visible) {
                CollectDailyGift(engine);
                Enter(Phase::Equipment, frame);
                break;
            }
            const std::string next = NextEquipmentTap(engine);
            if (next.empty()) {
                Enter(Phase::InGarage, frame);
            } else if (Tap(engine, next.c_str())) {
                ++equipmentTaps_;
                Enter(Phase::Equipment, frame);
            } else if (waited >= kWaitFrames) {
                // This comes ahead of the general time limit at the end of the function, which
                // would not name the control that could not be pressed.
                Fail("the equipment screen's " + next + " could not be pressed: " + tapProblem_);
            }
            break;
        }
        case Phase::AwaitingRun:
            if (settled && activeName == "LevelScene" && manager && manager->CurrentVehicleProperties &&
                manager->GameRunning) {
                StartDriving(*manager, frame);
            } else if (settled && activeName == "IntroScene") {
                // Play on the intro's track opens the intro again.
                SkipIntro(*scenes, frame);
            } else if (settled && activeName == "Garage" && waited >= kPlayRetryFrames) {
                // Each round trip through the garage adds one press. With a limit of 3, the third
                // press that brings no run is the last, and the autoplay fails.
                if (playTaps_ >= kPlayTaps) {
                    Fail("the play button was pressed " + std::to_string(playTaps_) +
                         " times and the run did not start");
                    break;
                }
                Enter(Phase::InGarage, frame);
            }
            break;
        case Phase::Driving:
            Drive();
            // The game over is tested before the frame limit, so a run that ends on the very last
            // frame leaves through the game-over panel and not the pause button.
            if (manager && !manager->GameRunning) {
                FinishRun();
                Enter(Phase::GameOverTap, frame);
            } else if (frame - driveStart_ >= driveFrames) {
                FinishRun();
                Enter(Phase::PauseTap, frame);
            }
            break;
        case Phase::GameOverTap: {
            ReadPickups();
            const UIManager* screen = engine.FindObjectOfType<UIManager>();
            if (!screen || screen->fullGameOverShown()) break;
            // The panel's header asks for a tap anywhere: the middle of the screen will do.
            if (ui::UISystem* input = ui::UISystem::Current()) {
                // There is no named control to aim at, so the press is made without Tap: on a
                // screen of 1280 by 720 it lands at 640, 360.
                tapPoint_ = input->screenSize() * 0.5f;
                input->InjectPointerDown(tapPoint_, kFinger);
                releasePending_ = true;
                Enter(Phase::GameOverExit, frame);
            }
            break;
        }
        case Phase::GameOverExit:
            ReadPickups();
            if (Tap(engine, kGameOverGarageButton)) Enter(Phase::Leaving, frame);
            break;
        case Phase::PauseTap:
        case Phase::PauseExit:
            ReadPickups();
            // A stopped run alone is not enough; the recorded cause is what tells a game over
            // apart. The second FinishRun replaces the figures taken when the pause was tried.
            if (manager && !manager->GameRunning && !report_.gameOver.empty()) {
                // The run ended on its own before the pause took: leave through the game-over panel.
                FinishRun();
                Enter(Phase::GameOverTap, frame);
            } else if (phase_ == Phase::PauseTap && Tap(engine, kPauseButton)) {
                Enter(Phase::PauseExit, frame);
            } else if (phase_ == Phase::PauseExit && Tap(engine, kPauseGarageButton)) {
                Enter(Phase::Leaving, frame);
            }
            break;
        case Phase::Leaving:
            ReadPickups();
            // The report is closed only when the garage can be touched again, so pickups and goals
            // credited on the way back still belong to this run.
            if (settled && activeName == "Garage") EndRun(frame);
            break;
        case Phase::Done:
        case Phase::Failed: break;
    }
    // EndRun may have just stored the last report, so the quit is asked for on that same frame.
    if (phase_ == Phase::Done) {
        Leave(engine);
        return false;
    }
    // Driving is left out because driveFrames already bounds it. A phase entered on this frame has
    // used no time yet, so a change of phase never runs into the limit at once.
    if (phase_ != Phase::Driving && phase_ != Phase::Failed && frame - phaseStart_ >= kWaitFrames) {
        Fail(Waiting() + " did not happen within " + std::to_string(kWaitFrames) + " frames" +
             (tapProblem_.empty() ? std::string() : ": " + tapProblem_));
    }
    return phase_ != Phase::Failed;
}

}  // namespace app
