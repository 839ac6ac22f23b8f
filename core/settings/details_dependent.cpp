/*
 * Copies the details setting onto the target's active state at start; a missing manager or target
 * changes nothing.
 */
#include "core/settings/details_dependent.h"

#include "core/settings/settings_manager.h"

void DetailsDependent::Start() {
    const MainScene::SettingsManager* settings = MainScene::SettingsManager::Instance();
    engine::GameObject* object = target.Get();
    if (settings && object) object->SetActive(settings->Details());
}
