#pragma once
// One reward slot of a task row or of the daily gift: the currency's icon and the amount.

#include "core/data/rewards.h"
#include "platform/engine/object.h"

namespace ui {
class Image;
class Text;
}  // namespace ui

struct RewardUI {
    engine::Ref<ui::Image> rewardIcon;
    engine::Ref<ui::Text> rewardValue;

    // Shows the reward: the style's sprite of its currency and its value in decimal.
    void Show(const TaskReward& reward) const;
    // Hides the icon and the value.
    void Hide() const;
};
