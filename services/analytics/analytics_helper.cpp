/*
 * Turns typed game calls into named events. Each public event method pairs its keys with values,
 * enumerators as text and numbers widened to int64_t, and hands them to Send, the one place that
 * touches the service. Instance and Awake share a reference kept in the current engine's static
 * state.
 */
#include "services/analytics/analytics_helper.h"

#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/object.h"

namespace {

struct Registered {
    engine::Ref<AnalyticsHelper> instance;
};

std::string CarName(CarsEnum car) { return std::string(ToString(car)); }

// The returned text is the value the event carries, so changing a string here changes the data
// sent for that cause.
const char* CauseName(GameOverCasesEnum state) {
    switch (state) {
        case GameOverCasesEnum::RolledOver: return "RolledOver";
        case GameOverCasesEnum::OutOfFuel: return "OutOfFuel";
        case GameOverCasesEnum::Trigerred: return "Trigerred";
        case GameOverCasesEnum::DriverDown: return "DriverDown";
    }
    // Reached by a value that matches none of the four cases.
    return "Unknown";
}

}  // namespace

AnalyticsHelper* AnalyticsHelper::Instance() {
    engine::Engine* e = engine::Engine::Current();
    // Callers must expect null, either because no engine is current or because no helper has
    // registered in it.
    return e ? e->StaticState<Registered>().instance.Get() : nullptr;
}

void AnalyticsHelper::Awake() {
    engine::Ref<AnalyticsHelper>& registered = engine::Engine::Current()->StaticState<Registered>().instance;
    if (!registered) registered = this;
}

void AnalyticsHelper::Send(const char* name, const services::AnalyticsValues& values) {
    if (service) service->CustomEvent(name, values);
}

void AnalyticsHelper::TutorialStage(int state) { Send("Tutorial", {{"state", int64_t(state)}}); }

void AnalyticsHelper::GameOver(GameOverCasesEnum state) {
    // A run ended by OutOfFuel sends "GameOver" with state "OutOfFuel".
    Send("GameOver", {{"state", std::string(CauseName(state))}});
}

void AnalyticsHelper::CarUnlocked(CarsEnum car) { Send("CarUnlocked", {{"car", CarName(car)}}); }

void AnalyticsHelper::CarRented(CarsEnum car) { Send("CarRented", {{"car", CarName(car)}}); }

void AnalyticsHelper::UpgradeComponent(CarsEnum car, CarComponentsEnum component, int level) {
    Send("Component Upgraded",
         {{"car", CarName(car)}, {"component", std::string(ToString(component))}, {"level", int64_t(level)}});
}

void AnalyticsHelper::TrackSelected(int id) { Send("Track selected", {{"Track", int64_t(id)}}); }

void AnalyticsHelper::UpgradeEquipment(CarsEnum car, EquipmentEnum equipment, int level) {
    Send("Equipment Upgraded",
         {{"car", CarName(car)}, {"equipment", std::string(ToString(equipment))}, {"level", int64_t(level)}});
}
