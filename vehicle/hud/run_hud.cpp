/*
 * Shows the run's figures and words, taken from the run manager and the current car. The distance
 * texts poll the manager from coroutines, the stunt text and the bars combine events with
 * per-frame updates, and the burst waits for its event. Stunt events only store pieces of text;
 * StuntDisplay::UpdateText later joins them and decides when to fade in or out. Subscribers
 * remember the manager they subscribed to, so OnDisable removes the handlers from that same object
 * even if the current instance has changed. The bars get their fractions from the VehicleFuelNitro
 * on the car.
 */
#include "vehicle/hud/run_hud.h"

#include <algorithm>
#include <cmath>

#include "platform/anim/animator.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/render/camera.h"
#include "platform/render/particle_system.h"
#include "platform/ui/graphic.h"
#include "platform/vehicle/vehicle_controller.h"
#include "vehicle/car_spawner.h"
#include "vehicle/game_manager.h"
#include "vehicle/run_links.h"
#include "vehicle/stunt_detector.h"

std::string SpriteTag(std::string_view spriteName) { return "<sprite name=\"" + std::string(spriteName) + "\">"; }

// ---- Distance

void Distance::OnEnable() {
    if (!text) text = gameObject().GetComponent<ui::Text>();
    meter = meterLetter.Value();
    languageLink_.Connect(this, &Distance::OnLanguageChanged);
}

void Distance::OnDisable() { languageLink_.Disconnect(); }

// Rewrites the text at once. Otherwise the old language would stay until the next refresh, which
// never comes while the game clock is stopped.
void Distance::OnLanguageChanged() {
    meter = meterLetter.Value();
    const GameManager* manager = GameManager::Instance();
    if (ui::Text* label = text.Get(); label && manager) {
        label->SetText(localization::Format(meter, {std::to_string(manager->Distance)}));
    }
}

void Distance::Start() {
    // Wired after it was enabled (as code builds it): the format is read again.
    if (meter.empty()) meter = meterLetter.Value();
    StartCoroutine(Refresh());
}

engine::Routine Distance::Refresh() {
    while (true) {
        // Looked up on every pass, so a manager that appears after the start is picked up at the
        // next refresh.
        const GameManager* manager = GameManager::Instance();
        if (ui::Text* label = text.Get(); label && manager) {
            label->SetText(localization::Format(meter, {std::to_string(manager->Distance)}));
        }
        co_await engine::WaitForSeconds{kHudRefreshSeconds};
    }
}

// ---- DistanceToTarget

void DistanceToTarget::Start() {
    text_ = gameObject().GetComponent<localization::LocalizedText>();
    UpdateQuest();
    // UpdateQuest may just have deactivated this object, so the refresh starts only if it is still
    // active.
    if (gameObject().activeInHierarchy()) StartCoroutine(Refresh());
}

// Picks the first target in progress, so list order decides which one is shown. An index of -1
// makes quest() return null instead of reading the list.
void DistanceToTarget::UpdateQuest() {
    questIndex_ = -1;
    if (_quests) {
        for (size_t i = 0; i < _quests->size(); ++i) {
            if ((*_quests)[i].InProgress) {
                questIndex_ = int(i);
                break;
            }
        }
    }
    // Nothing to aim at: the read-out stays hidden for the run.
    if (questIndex_ < 0) gameObject().SetActive(false);
}

engine::Routine DistanceToTarget::Refresh() {
    while (true) {
        const GameManager* manager = GameManager::Instance();
        if (const DistanceTarget* target = quest(); target && manager) {
            const int limit = std::max(target->Limit, 0);
            // With a limit of 500 and 120 metres covered this gives 380, and past the limit it
            // stays at 0. Raising a negative limit to 0 first keeps the upper bound from falling
            // below the lower one, which std::clamp does not allow.
            const int left = std::clamp(limit - manager->Distance, 0, limit);
            if (localization::LocalizedText* label = text_.Get()) {
                label->SetArguments({targetDistanceFlag + std::to_string(left)});
            }
            // Strictly past the limit: at 500 of 500 metres the text reads 0 and the target is
            // still in progress, at 501 it is done.
            if (target->Limit - manager->Distance < 0) {
                // Passed: this target is done, the next one in progress takes over.
                (*_quests)[size_t(questIndex_)].InProgress = false;
                // Moves questIndex_ on, so the local target no longer stands for the current quest
                // after this call. The new target's metres appear at the next refresh.
                UpdateQuest();
            }
        }
        co_await engine::WaitForSeconds{kHudRefreshSeconds};
    }
}

// ---- StuntDisplay

int StuntDisplay::hashOut() {
    // The name is hashed on the first call only; later calls return the stored value.
    static const int hash = anim::Animator::StringToHash("out");
    return hash;
}
int StuntDisplay::hashIn() {
    static const int hash = anim::Animator::StringToHash("in");
    return hash;
}
int StuntDisplay::hashUpdate() {
    static const int hash = anim::Animator::StringToHash("update");
    return hash;
}

void StuntDisplay::OnEnable() {
    languageLink_.Connect(this, &StuntDisplay::OnLanguageChanged);
    GameManager* manager = GameManager::Instance();
    if (!manager) return;
    subscribed_ = manager;
    if (StuntDetector* stunts = manager->StuntsDetector.Get()) {
        stunts->FlipDetectEvent.Add(this, &StuntDisplay::OnFlipDetect);
        stunts->FlipDoneEvent.Add(this, &StuntDisplay::OnFlipDone);
        stunts->JumpDetectEvent.Add(this, &StuntDisplay::OnJump);
        stunts->WheelieDetectEvent.Add(this, &StuntDisplay::OnWheelie);
        stunts->StoppieDetectEvent.Add(this, &StuntDisplay::OnStoppie);
    }
    if (LevelScene::CarSpawner* spawner = manager->Spawner.Get()) {
        spawner->VehicleInstantiatedEvent.Add(this, &StuntDisplay::OnCarSpawned);
    }
    manager->GameOverEvent.Add(this, &StuntDisplay::OnGameOver);
}

// Mirrors OnEnable: an event added there needs its Remove here. Clearing subscribed_ also makes
// Update do nothing until the next enable finds a manager.
void StuntDisplay::OnDisable() {
    languageLink_.Disconnect();
    GameManager* manager = subscribed_.Get();
    subscribed_ = nullptr;
    if (!manager) return;
    if (StuntDetector* stunts = manager->StuntsDetector.Get()) {
        stunts->FlipDetectEvent.Remove(this, &StuntDisplay::OnFlipDetect);
        stunts->FlipDoneEvent.Remove(this, &StuntDisplay::OnFlipDone);
        stunts->JumpDetectEvent.Remove(this, &StuntDisplay::OnJump);
        stunts->WheelieDetectEvent.Remove(this, &StuntDisplay::OnWheelie);
        stunts->StoppieDetectEvent.Remove(this, &StuntDisplay::OnStoppie);
    }
    if (LevelScene::CarSpawner* spawner = manager->Spawner.Get()) {
        spawner->VehicleInstantiatedEvent.Remove(this, &StuntDisplay::OnCarSpawned);
    }
    manager->GameOverEvent.Remove(this, &StuntDisplay::OnGameOver);
}

// Returns an empty string up to and including shownAbove: with 4, a stunt of 4 metres stays hidden
// and one of 5 appears. The name and meterLetter are joined before formatting, so a placeholder in
// either one receives the distance.
std::string StuntDisplay::DistancePiece(const DistanceDependsStunts& stunt, const localization::LocalizedString& name,
                                        int shownAbove) const {
    if (stunt.Distance <= shownAbove) return {};
    return localization::Format(name.Value() + " " + meterLetter.Value(), {std::to_string(stunt.Distance)});
}

// A single flip shows the bare name; from two on the count follows, as x2.
std::string StuntDisplay::FlipPiece(int count, const localization::LocalizedString& name) const {
    std::string piece = name.Value();
    if (count >= 2) piece += localization::Format(" x{0}", {std::to_string(count)});
    return piece;
}

// The source is stored even when the piece comes out empty. A later event at or below the
// threshold empties the piece again, which takes it off the text at the next UpdateText.
void StuntDisplay::OnJump(const DistanceDependsStunts& stunt, const localization::LocalizedString& name) {
    jumpSource_ = {stunt, 0, name};
    jump = DistancePiece(stunt, name, 4);
}
void StuntDisplay::OnWheelie(const DistanceDependsStunts& stunt, const localization::LocalizedString& name) {
    wheelieSource_ = {stunt, 0, name};
    wheelie = DistancePiece(stunt, name, 4);
}
void StuntDisplay::OnStoppie(const DistanceDependsStunts& stunt, const localization::LocalizedString& name) {
    stoppieSource_ = {stunt, 0, name};
    stoppie = DistancePiece(stunt, name, 3);
}

void StuntDisplay::OnFlipDetect(const Flip& detected, const localization::LocalizedString& name) {
    flipSource_ = {{}, detected.Count, name};
    flip = FlipPiece(detected.Count, name);
}

void StuntDisplay::OnLanguageChanged() {
    // The words on screen now, in the new language.
    if (!jump.empty()) jump = DistancePiece(jumpSource_.stunt, jumpSource_.name, 4);
    // An empty piece stays empty, since its source may describe a stunt too short to show or a
    // flip already done. The thresholds here must match those in the event handlers.
    if (!wheelie.empty()) wheelie = DistancePiece(wheelieSource_.stunt, wheelieSource_.name, 4);
    if (!stoppie.empty()) stoppie = DistancePiece(stoppieSource_.stunt, stoppieSource_.name, 3);
    if (!flip.empty()) flip = FlipPiece(flipSource_.flips, flipSource_.name);
    // Runs only when words were already up, so a language change cannot start a fade-in.
    if (!prevStunt.empty()) UpdateText();
}

void StuntDisplay::OnFlipDone(const Flip&, const localization::LocalizedString&) { flip.clear(); }

void StuntDisplay::OnGameOver(GameOverCasesEnum) { Hide(); }

void StuntDisplay::OnCarSpawned(std::shared_ptr<ActiveVehicleProperties>) {
    if (const GameManager* manager = subscribed_.Get(); manager && manager->Spawner) {
        currentCar = manager->Spawner->currentCar;
    }
}

void StuntDisplay::Show() {
    shown_ = true;
    if (anim::Animator* a = animator.Get()) {
        a->SetTrigger(hashIn());
        // Clearing the other two triggers keeps an earlier request from competing with this
        // fade-in. Hide does the same the other way round.
        a->ResetTrigger(hashOut());
        a->ResetTrigger(hashUpdate());
    } else if (ui::Text* text = textMesh.Get()) {
        text->SetEnabled(true);
    }
}

void StuntDisplay::Hide() {
    shown_ = false;
    if (anim::Animator* a = animator.Get()) {
        a->SetTrigger(hashOut());
        a->ResetTrigger(hashUpdate());
        a->ResetTrigger(hashIn());
    } else if (ui::Text* text = textMesh.Get()) {
        // Without a fade the words go at once.
        text->SetEnabled(false);
    }
}

void StuntDisplay::Update() {
    const GameManager* manager = subscribed_.Get();
    // While the run is stopped the text is not rebuilt; pieces that change meanwhile wait until it
    // runs again.
    if (manager && manager->GameRunning) UpdateText();
}

// Compares the words of this call with those of the last one. Going from empty to words shows the
// text, going from words to empty hides it, and a change from one text to another only replaces
// the words without a new fade.
void StuntDisplay::UpdateText() {
    stunt_.clear();
    stunt_ += jump;
    if (!jump.empty() && !flip.empty()) stunt_ += " + ";
    stunt_ += flip;
    stunt_ += wheelie;
    stunt_ += stoppie;
    if (!stunt_.empty() && prevStunt.empty()) Show();
    if (stunt_.empty() && !prevStunt.empty()) Hide();
    // An empty text leaves the old words for the fade-out.
    if (!stunt_.empty() && stunt_ != prevStunt) {
        if (ui::Text* text = textMesh.Get()) text->SetText(stunt_);
    }
    // Covers a car that was spawned before this display subscribed, for which OnCarSpawned was not
    // called.
    if (!currentCar) {
        if (const GameManager* manager = subscribed_.Get(); manager && manager->Spawner) {
            currentCar = manager->Spawner->currentCar;
        }
    }
    // Saved last, because the comparisons above need the previous text.
    prevStunt = stunt_;
}

// ---- VehicleFuelNitro

void VehicleFuelNitro::Awake() {
    if (!vehicleController) vehicleController = gameObject().GetComponent<vehicle_pkg::VehicleController>();
}

float VehicleFuelNitro::GetFuelAmount() const {
    const vehicle_pkg::VehicleController* controller = vehicleController.Get();
    if (!controller || !controller->fuel) return 0.0f;
    return controller->fuel->Level();
}

float VehicleFuelNitro::GetNitroAmount() const {
    const vehicle_pkg::VehicleController* controller = vehicleController.Get();
    if (!controller) return 0.0f;
    const vehicle_pkg::ForcedInduction& induction = controller->engine.forcedInduction;
    // The negated comparison rejects a NaN maximum along with zero and negative ones. A reserve of
    // 30 out of 120 gives 0.25, and one above the maximum is clamped to 1.
    if (!(induction.maxNitroAmount > 0.0f) || !std::isfinite(induction.nitroAmount)) return 0.0f;
    return std::clamp(induction.nitroAmount / induction.maxNitroAmount, 0.0f, 1.0f);
}

void VehicleFuelNitro::StartNitroCountdown(float duration) {
    // A countdown still under way is stopped first, or both would write nitroAmount every frame.
    if (running_) StopCoroutine(nitro_);
    running_ = true;
    nitro_ = StartCoroutine(Countdown(duration));
}

// The fraction comes from the time left: over 2 seconds with frames of 0.5 it goes 1, 0.75, 0.5,
// 0.25 and then 0. A duration of zero or less skips the loop, so it is never divided by.
engine::Routine VehicleFuelNitro::Countdown(float duration) {
    float remaining = duration;
    while (remaining > 0.0f) {
        nitroAmount = remaining / duration;
        co_await engine::NextFrame{};
        remaining -= engine::Time::deltaTime();
    }
    nitroAmount = 0.0f;
    running_ = false;
}

// ---- UIFuelNitro

void UIFuelNitro::OnEnable() {
    if (GameManager* manager = GameManager::Instance()) {
        subscribedManager_ = manager;
        // The handler is a lambda, which cannot be named again for removal, so the token is kept
        // for OnDisable. The spawn handler below works the same way.
        gameOverToken_ = manager->GameOverEvent.AddOwned(this, [this](GameOverCasesEnum cause) { OnGameOver(cause); });
    }
    engine::Engine* e = engine::Engine::Current();
    LevelScene::RunLinks* links = e ? e->FindObjectOfType<LevelScene::RunLinks>() : nullptr;
    if (links && links->CarSpawner) {
        subscribedSpawner_ = links->CarSpawner.Get();
        spawnToken_ = links->CarSpawner->VehicleInstantiatedEvent.AddOwned(
            this, [this](std::shared_ptr<ActiveVehicleProperties> car) { OnCarSpawned(std::move(car)); });
    }
}

void UIFuelNitro::OnDisable() {
    if (GameManager* manager = subscribedManager_.Get()) manager->GameOverEvent.Remove(gameOverToken_);
    // The reference is held as a plain Component. The downcast holds because OnEnable stores
    // nothing but a CarSpawner in it.
    if (auto* spawner = static_cast<LevelScene::CarSpawner*>(subscribedSpawner_.Get())) {
        spawner->VehicleInstantiatedEvent.Remove(spawnToken_);
    }
    subscribedManager_ = nullptr;
    subscribedSpawner_ = nullptr;
}

void UIFuelNitro::OnCarSpawned(std::shared_ptr<ActiveVehicleProperties> car) {
    vehicleFuelNitro = nullptr;  // a new car has its own
    const CarsPropertiesScriptableObject* table = CarsPropertiesScriptableObject::Instance();
    if (!car || !car->VehicleProperties || !table) return;
    const PowerTypeProperties* look = table->PowerTypesProps.Find(car->VehicleProperties->powerType);
    // Without a look the bar and icons keep their previous appearance. The fractions still follow
    // the new car, because Update finds its VehicleFuelNitro separately.
    if (!look) {
        engine::Debug::LogWarning("hud: the car table has no look for this power type");
        return;
    }
    if (ui::Image* bar = fuelProgressBar.Get()) bar->color = look->Color;
    if (ui::Image* icon = fuelProgressIcon.Get()) icon->sprite = look->SmallIcon;
    if (ui::Image* big = outOfFuelRenderer.Get()) big->sprite = look->BigIcon;
}

void UIFuelNitro::Update() {
    const GameManager* manager = GameManager::Instance();
    if (!manager || !manager->CurrentVehicleProperties) return;
    // Found on first use and kept until the next spawn clears it. While the controller or its
    // component is absent, each frame tries again.
    if (!vehicleFuelNitro) {
        vehicle_pkg::VehicleController* controller = manager->CurrentVehicleProperties->ActiveVehicleController.Get();
        if (!controller) return;
        vehicleFuelNitro = controller->gameObject().GetComponent<VehicleFuelNitro>();
        if (!vehicleFuelNitro) return;
    }
    const float fuel = vehicleFuelNitro->GetFuelAmount();
    const auto scaleBar = [this](ui::Image* bar, float fraction) {
        if (!bar) return;
        const float x = realToUICurve.Evaluate(fraction);
        // A curve result that is not finite collapses the bar to zero width instead of reaching
        // the transform.
        bar->transform().SetLocalScale({std::isfinite(x) ? x : 0.0f, 1.0f, 1.0f});
    };
    scaleBar(fuelProgressBar.Get(), fuel);
    scaleBar(nitroProgressBar.Get(), vehicleFuelNitro->GetNitroAmount());
    // Strictly below: with the default threshold, a fuel level of exactly 0.15 raises no warning.
    // While the run is stopped the warning is left as it is, so low fuel does not bring it back
    // after OnGameOver has cleared it.
    if (manager->GameRunning) SetWarning(fuel < outOfFuelThreshold);
}

void UIFuelNitro::SetWarning(bool on) {
    // Update calls this every frame of a run, so the object is touched only when the state
    // changes.
    if (on == warning_) return;
    warning_ = on;
    engine::GameObject* warningObject = outOfFuel.Get();
    if (!warningObject) return;
    // Deactivated, its blink rests on the first frame until it starts again.
    warningObject->SetActive(on);
}

void UIFuelNitro::OnGameOver(GameOverCasesEnum) {
    // Reset together with the object, so that SetWarning sees a change and raises the warning
    // again if a revived run is still low on fuel.
    warning_ = false;
    if (engine::GameObject* warningObject = outOfFuel.Get()) warningObject->SetActive(false);
}

// ---- NewHighscoreEffects

void NewHighscoreEffects::Start() {
    if (!camera) {
        if (render::Camera* main = render::Camera::main()) camera = &main->transform();
    }
    if (GameManager* manager = GameManager::Instance()) {
        subscribed_ = manager;
        manager->NewHighscoreEvent.Add(this, &NewHighscoreEffects::NewHighscore);
    }
}

void NewHighscoreEffects::OnDisable() {
    if (GameManager* manager = subscribed_.Get())
        manager->NewHighscoreEvent.Remove(this, &NewHighscoreEffects::NewHighscore);
    subscribed_ = nullptr;
}

void NewHighscoreEffects::NewHighscore() {
    render::ParticleSystem* burst = effect.Get();
    if (!burst) return;
    // Counted after the null check, so calls without an effect are not included.
    ++bursts;
    if (const engine::Transform* view = camera.Get()) {
        const glm::vec3 own = burst->transform().position();
        const glm::vec3 eye = view->position();
        // Keeps the burst's own x and takes height and depth from the camera: a burst at x 5 with
        // the camera at (2, 3, 10) moves to (5, 10, 10). Without a camera it plays where it
        // stands.
        burst->transform().SetPosition({own.x, eye.y + 7.0f, eye.z});
    }
    burst->Play();
}
