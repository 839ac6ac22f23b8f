#include "garage/run/game_over_dialog.h"

#include <string>

#include "garage/run/run_screen.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/ui/graphic.h"
#include "platform/ui/layout.h"
#include "platform/ui/rect_transform.h"
#include "vehicle/game_manager.h"

namespace RunEconomy {

int CoinsAtRunStart() { return 0; }

}  // namespace RunEconomy

namespace {

void SetKey(const engine::Ref<localization::LocalizedText>& text, const std::string& key,
            std::vector<std::string> arguments = {}) {
    localization::LocalizedText* t = text.Get();
    if (!t) return;
    t->SetArguments(std::move(arguments));
    t->SetText(localization::LocalizedString(key));
}

}  // namespace

void GameOverDialog::Start() {
    layouts_.clear();
    for (ui::LayoutGroup* group : gameObject().GetComponentsInChildren<ui::LayoutGroup>(true)) layouts_.emplace_back(group);
}

void GameOverDialog::UpdateGameOver(GameOverCasesEnum cause) {
    const std::string* key = &rolledOver;
    switch (cause) {
        case GameOverCasesEnum::DriverDown: key = &driverDown; break;
        case GameOverCasesEnum::Trigerred: key = &triggered; break;
        case GameOverCasesEnum::OutOfFuel: key = &runOutOfFuel; break;
        case GameOverCasesEnum::RolledOver: key = &rolledOver; break;
    }
    SetKey(title, *key);
}

void GameOverDialog::UpdateLootBoxContainer() {}
