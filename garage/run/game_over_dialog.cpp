/*
 * Fills the game-over panel each time a run ends and settles what that ending pays. UpdateGameOver
 * does it in one pass: title, figures, payout, hint, loot box, and last a rebuild of the layouts
 * that Start collected. The coin figure is taken before the bonus joins the balance. What earlier
 * endings already handled is kept in coinsAfterLastGameOver_, bonusPaid_ and boxDealt_, so a
 * second call on the same object shows and pays the difference alone. Without the economics
 * manager the title is all that gets set.
 */
#include "garage/run/game_over_dialog.h"

#include <algorithm>
#include <string>

#include "core/style/style.h"
#include "garage/run/run_screen.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/ui/graphic.h"
#include "platform/ui/layout.h"
#include "platform/ui/rect_transform.h"
#include "progression/economics_manager.h"
#include "progression/loot_box_system.h"
#include "progression/task_manager.h"
#include "vehicle/game_manager.h"
#include "core/save/balance.h"

namespace {

// The arguments are replaced on every call, by an empty list when none are given, so values set
// for an earlier text do not carry over into this one.
void SetKey(const engine::Ref<localization::LocalizedText>& text, const std::string& key,
            std::vector<std::string> arguments = {}) {
    localization::LocalizedText* t = text.Get();
    if (!t) return;
    t->SetArguments(std::move(arguments));
    t->SetText(localization::LocalizedString(key));
}

}  // namespace

void GameOverDialog::Start() {
    // Collected once: a layout group added under the panel later is not rebuilt by UpdateGameOver.
    layouts_.clear();
    for (ui::LayoutGroup* group : gameObject().GetComponentsInChildren<ui::LayoutGroup>(true))
        layouts_.emplace_back(group);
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

    EconomicsManager* economy = EconomicsManager::Instance();
    if (!economy) return;
    const GameManager* run = GameManager::Instance();
    // Bonus already paid is taken off the total: 30 at the first ending pays 30, and a total of 45
    // after a revive pays 15. The floor of 0 keeps a total below bonusPaid_ from taking coins
    // away.
    const int bonus = std::max(0, economy->GetStuntsBonus() - bonusPaid_);
    const int distance = run ? run->Distance : 0;
    SetKey(distanceText, meterLetter, {std::to_string(distance)});
    if (ui::Text* mark = newHighscore.Get()) mark->SetEnabled(run && run->NewRecord());
    // What the run itself brought in, before the bonus joins the balance.
    const int balance = economy->CoinsCount();
    // The baseline is the balance after the previous payout, or the run's starting coins at the
    // first ending; with neither, the difference is 0. Starting at 500 and ending at 620 shows
    // 120. If a bonus of 30 then makes the balance 650, reaching 690 by the next ending shows 40.
    const int startCoins = coinsAfterLastGameOver_.value_or(uiManager ? uiManager->startCoinsCount : balance);
    shownCoins = balance - startCoins;
    shownBonus = bonus;
    shownExperience = run ? run->GameOverExperience : 0;
    if (ui::Text* text = collectedCoinsText.Get()) text->SetText(std::to_string(shownCoins));
    if (ui::Text* text = stuntsBonusText.Get()) text->SetText(std::to_string(shownBonus));
    if (ui::Text* text = experienceText.Get()) text->SetText(std::to_string(shownExperience));
    // The bonus is paid here and nowhere else; the save on leaving the level keeps it.
    economy->SetCoinsCount(AddToBalance(economy->CoinsCount(), bonus));
    bonusPaid_ += bonus;
    // Read back after the payout, so the bonus is part of the next baseline and does not turn up
    // again as collected coins.
    coinsAfterLastGameOver_ = economy->CoinsCount();

    std::vector<GoToGarageNotifTypes> hints;
    if (economy->IsEnoughKeysToBuyAnyCar()) hints.push_back(GoToGarageNotifTypes::CarAvailable);
    if (economy->IsEnoughMoneyToBuyAnyComponent()) hints.push_back(GoToGarageNotifTypes::UpgradeAvailable);
    if (economy->IsEnoughMoneyToBuyAnyEquipment()) hints.push_back(GoToGarageNotifTypes::EquipmentAvailable);
    if (const TaskManager* tasks = TaskManager::Instance(); tasks && tasks->IsAnyTaskAvaliable()) {
        hints.push_back(GoToGarageNotifTypes::TaskRewardAvailable);
    }
    shownHint.reset();
    if (engine::GameObject* container = goToGarageNotifContainer.Get()) container->SetActive(!hints.empty());
    if (!hints.empty()) {
        engine::Engine* e = engine::Engine::Current();
        // One hint is drawn from those that apply. With an upgrade and a task reward on offer, a
        // pick of 1 shows the task reward; without an engine the first in the list is taken.
        const int pick = e ? e->random().Range(0, int(hints.size())) : 0;
        shownHint = hints[size_t(std::clamp(pick, 0, int(hints.size()) - 1))];
        const auto text = goToGarageLocalization.find(*shownHint);
        if (localization::LocalizedText* notif = goToGarageNotif.Get(); notif && text != goToGarageLocalization.end()) {
            notif->SetArguments({});
            notif->SetText(text->second);
        }
    }

    // Must come before the layout pass, because it changes texts and switches objects on and off
    // inside the panel.
    UpdateLootBoxContainer();

    // Texts of a new length are laid out at once.
    for (const auto& layout : layouts_) {
        ui::LayoutGroup* group = layout.Get();
        if (!group) continue;
        group->SetEnabled(false);
        group->SetEnabled(true);
        if (ui::RectTransform* rect = group->gameObject().GetComponent<ui::RectTransform>()) {
            ui::LayoutRebuilder::ForceRebuildLayoutImmediate(*rect);
        }
    }
}

void GameOverDialog::UpdateLootBoxContainer() {
    LootBoxSystem* boxes = LootBoxSystem::Instance();
    boxQueued = false;
    if (!boxes || boxes->LootBoxPickedUpNum <= 0 || boxDealt_) {
        if (engine::GameObject* container = lootBoxesContainer.Get()) container->SetActive(false);
        return;
    }
    if (engine::GameObject* container = lootBoxesContainer.Get()) container->SetActive(true);
    // Set before the check for a free slot, so a box lost to a full queue is not tried again at a
    // later ending.
    boxDealt_ = true;
    if (!boxes->QueueHasFreeSlot()) {
        // The box is lost: the panel says there was no room for it.
        if (localization::LocalizedText* boxTitle = lootboxTitle.Get()) boxTitle->gameObject().SetActive(false);
        for (const auto& go : youGotGo) {
            if (go) go->SetActive(false);
        }
        for (const auto& go : noFreeSlot) {
            if (go) go->SetActive(true);
        }
        return;
    }
    // One box however many were picked up.
    const LootBoxDescription description = boxes->NextLootBox(LootBoxTierEnum::Tier1);
    const LootBoxScriptableObj* asset = boxes->GetLootBoxScriptableObj(description);
    // Queued before the definition is checked: a missing one costs the title and picture, not the
    // box.
    boxes->QueueLootBox(description);
    boxQueued = true;
    SetKey(lootboxSubtitle, youGot);
    if (!asset) {
        engine::Debug::LogWarning("game over: the queued box has no definition to show");
        return;
    }
    SetKey(lootboxTitle, asset->Name);
    if (localization::LocalizedText* boxTitle = lootboxTitle.Get()) {
        if (ui::Text* text = boxTitle->gameObject().GetComponent<ui::Text>()) {
            if (const Style* style = Style::Instance()) {
                // A rarity without an entry in the style leaves the title in the colour it has.
                if (const auto c = style->lootBoxColors.find(asset->RarityType); c != style->lootBoxColors.end()) {
                    text->color = c->second;
                }
            }
        }
    }
    if (ui::Image* image = lootboxImage.Get()) image->sprite = asset->Sprite;
}
