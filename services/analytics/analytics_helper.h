#pragma once
// AnalyticsHelper: the game's custom analytics events, each a name with its values in a fixed
// order (an enumeration value goes as its enumerator's name). It lives in the persistent main
// scene and sends through the analytics service the program connects; without one, events are
// dropped. Nothing waits for or reads an answer.

#include <cstdint>

#include "core/events/gameplay_records.h"
#include "core/save/save_enums.h"
#include "platform/engine/component.h"
#include "platform/services/analytics.h"

class AnalyticsHelper : public engine::Component {
public:
    // The first helper made; a later one leaves it in place.
    static AnalyticsHelper* Instance();

    services::AnalyticsService* service = nullptr;

    void Awake() override;

    void TutorialStage(int state);                                                // "Tutorial"
    void GameOver(GameOverCasesEnum state);                                       // "GameOver"
    void CarUnlocked(CarsEnum car);                                               // "CarUnlocked"
    void CarRented(CarsEnum car);                                                 // "CarRented"
    void UpgradeComponent(CarsEnum car, CarComponentsEnum component, int level);  // "Component Upgraded"
    void TrackSelected(int id);                                                   // "Track selected"
    void UpgradeEquipment(CarsEnum car, EquipmentEnum equipment, int level);      // "Equipment Upgraded"

private:
    void Send(const char* name, const services::AnalyticsValues& values);
};
