/*
 * Turns a fitted part's saved level into a value, finds the car and the run it acts on, and gives
 * the kinds a common way to push the car and to sound a boost. `ApplyTuning` has to come before
 * `Start`, because `Start` ends in `EquipmentInit`, where a kind loads its level and works out
 * `Value` from the curve and bounds. The car and run references are filled just before that call,
 * and later pushes and run checks go through them and do nothing when they are empty.
 */
#include "vehicle/equipment/abstract_equipment.h"

#include <algorithm>

#include "core/data/car_properties.h"
#include "core/save/data_controller.h"
#include "platform/engine/game_object.h"
#include "platform/engine/scene.h"
#include "platform/engine/time.h"
#include "platform/physics/rigid_body.h"
#include "vehicle/equipment/equipment_records.h"
#include "vehicle/game_manager.h"

void AbstractEquipment::SetEquipmentLevel(int level) {
    if (level < 0 || level > MaxLevel) return;
    equipmentLevel_ = level;
}

float AbstractEquipment::GetGradeValue() const {
    return ProgressCurve.Evaluate(float(equipmentLevel_) / float(MaxLevel));
}

// With bounds 2 to 6, a linear curve and level 5, g is 0.5 and the value 4. The clamp keeps a
// curve that overshoots from leaving the bounds; a `Min` above `Max` also works and makes the
// value fall with the level.
float AbstractEquipment::Value() const {
    const float g = std::clamp(GetGradeValue(), 0.0f, 1.0f);
    return Bounds.Min + (Bounds.Max - Bounds.Min) * g;
}

void AbstractEquipment::SetEquipmentData(EquipmentEnum type) {
    DataController* data = DataController::Instance();
    const CarsData* car = data ? data->GetCurrentCarData() : nullptr;
    if (!car) return;
    if (const EquipmentData* record = FirstEquipmentRecord(*car, type)) SetEquipmentLevel(record->level.GetValue());
}

void AbstractEquipment::ApplyTuning(const EquipmentTuning& tuning) {
    ProgressCurve = tuning.ProgressCurve;
    Bounds = {tuning.Min, tuning.Max};
    ApplyFields(tuning);
}

void AbstractEquipment::Start() {
    // Leaving here skips `EquipmentInit`, so kinds that wait for their `running_` flag stay idle
    // in the garage.
    if (gameObject().scene().name() == "Garage") return;
    gameManager = GameManager::Instance();
    // The car this model sits on; the run's car when the model stands on its own.
    vehicleController = gameObject().GetComponentInParent<vehicle_pkg::VehicleController>();
    if (!vehicleController && gameManager && gameManager->CurrentVehicleProperties) {
        vehicleController = gameManager->CurrentVehicleProperties->ActiveVehicleController;
    }
    EquipmentInit();
}

physics::Rigidbody* AbstractEquipment::CarBody() const {
    const vehicle_pkg::VehicleController* vc = vehicleController.Get();
    return vc ? vc->vehicleRigidbody() : nullptr;
}

void AbstractEquipment::PushCar(glm::vec3 force) const {
    physics::Rigidbody* body = CarBody();
    if (!body) return;
    if (body->velocity().z >= kFastSpeed) force /= 5.0f;
    // At 30 frames a second the factor is 2, at 120 it is 0.5, so the impulses given over a second
    // add up to the same.
    body->AddForce(force * (engine::Time::deltaTime() / kImpulseFrame), physics::ForceMode::Impulse);
}

bool AbstractEquipment::RunGoing() const {
    const GameManager* run = gameManager.Get();
    return run && run->GameRunning;
}

// ---- BoostSound

void BoostSound::Create(const std::string& path, engine::Transform& follow) {
    // Lets go of an earlier instance first, so calling this again never leaves one playing without
    // an owner.
    Release();
    audio::AudioSystem* sound = audio::AudioSystem::Find();
    if (!sound || path.empty()) return;
    instance_ = sound->CreateInstance(path);
    if (instance_.IsValid()) instance_.AttachTo(follow);
}

void BoostSound::Play() {
    if (instance_.IsValid() && instance_.GetPlaybackState() != audio::PlaybackState::Playing) instance_.Start();
}

void BoostSound::Stop() {
    if (instance_.IsValid()) instance_.Stop(audio::StopMode::AllowFadeOut);
}

void BoostSound::Release() {
    if (!instance_.IsValid()) return;
    instance_.Stop(audio::StopMode::Immediate);
    instance_.Release();
    // The emptied handle makes a second call return early, which matters because a kind's
    // `OnDestroy` and the destructor both come here.
    instance_ = {};
}
