/*
 * Fills or blanks one reward slot; the icon and the value are handled separately, so a slot wired
 * with just one of them still works.
 */
#include "progression/reward_ui.h"

#include <string>

#include "core/style/style.h"
#include "platform/engine/game_object.h"
#include "platform/ui/graphic.h"

void RewardUI::Show(const TaskReward& reward) const {
    if (ui::Image* icon = rewardIcon.Get()) {
        if (const Style* style = Style::Instance()) {
            const auto sprite = style->currencySprites.find(reward.currency);
            // A currency without a sprite leaves the icon's current picture in place, and the icon
            // is still shown.
            if (sprite != style->currencySprites.end()) icon->sprite = sprite->second;
        }
        icon->gameObject().SetActive(true);
    }
    if (ui::Text* value = rewardValue.Get()) {
        value->SetText(std::to_string(reward.value));
        value->gameObject().SetActive(true);
    }
}

void RewardUI::Hide() const {
    if (ui::Image* icon = rewardIcon.Get()) icon->gameObject().SetActive(false);
    if (ui::Text* value = rewardValue.Get()) value->gameObject().SetActive(false);
}
