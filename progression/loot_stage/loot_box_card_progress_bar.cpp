/*
 * Draws a stack-of-total bar and animates its growth. InitProgressBar stores the numbers, stops a
 * running fill and resets the colours; FillProgressBar then starts a coroutine that passes growing
 * values to ShowValue, which sets the width, the counter and, at the total, the filled colour.
 * Init has to come first, since Fill reads the stored stack and amount.
 */
#include "progression/loot_stage/loot_box_card_progress_bar.h"

#include <algorithm>
#include <string>

#include "core/style/style.h"
#include "platform/engine/game_object.h"
#include "platform/engine/time.h"
#include "platform/engine/transform.h"
#include "platform/render/material.h"
#include "platform/render/renderer.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/text_mesh.h"

namespace {

engine::Color StyleColor(bool filled) {
    const Style* style = Style::Instance();
    if (!style) return engine::Color::White();
    return filled ? style->colors.progressBarFilled : style->colors.progressBarNormal;
}

}  // namespace

void LootBoxCardProgressBar::InitProgressBar(int stackValue, int totalValue, int append) {
    if (filling_) StopCoroutine(filling_);
    filling_ = {};
    stack = stackValue;
    total = totalValue;
    appendValue = append;
    // The colours are reset before ShowValue, which turns them to filled but never back; a reused
    // bar would otherwise keep its old look.
    if (render::SpriteRenderer* arrow = arrowColoredRenderer.Get()) arrow->color = StyleColor(stack >= total);
    if (render::MeshRenderer* fill = progressFillRenderer.Get())
        fill->SetPropertyBlock(render::MaterialPropertyBlock{});
    ShowValue(float(stack));
}

void LootBoxCardProgressBar::ShowValue(float value) {
    // Nothing left to collect reads as a full bar.
    const float ratio = total > 0 ? std::clamp(value / float(total) + 0.01f, 0.0f, 1.0f) : 1.0f;
    // The ratio carries an extra 0.01: 5 of 10 scales to 0.51, and an empty bar keeps a sliver.
    if (engine::Transform* fill = progressFill.Get()) {
        const glm::vec3 scale = fill->localScale();
        fill->SetLocalScale({ratio, scale.y, scale.z});
    }
    if (render::TextMesh* counter = progressCounter.Get())
        counter->SetText(std::to_string(int(value)) + "/" + std::to_string(std::max(total, 0)));
    if (value >= float(total)) {
        const engine::Color filled = StyleColor(true);
        if (render::MeshRenderer* fill = progressFillRenderer.Get()) {
            render::MaterialPropertyBlock block;
            block.SetColor("_Color", filled);
            fill->SetPropertyBlock(block);
        }
        if (render::SpriteRenderer* arrow = arrowColoredRenderer.Get()) arrow->color = filled;
    }
}

void LootBoxCardProgressBar::FillProgressBar() {
    if (filling_) StopCoroutine(filling_);
    filling_ = StartCoroutine(Fill());
}

engine::Routine LootBoxCardProgressBar::Fill() {
    float elapsed = 0.0f;
    while (true) {
        elapsed += engine::Time::deltaTime();  // scaled: a paused stage holds its bars
        const float blend = std::min(elapsed / kFillSeconds, 1.0f);
        // From 4 with 3 to add, halfway through the bar stands at 5.5 while the counter, cut to a
        // whole number, reads 5.
        ShowValue(float(stack) + float(appendValue) * blend);
        if (blend >= 1.0f) break;
        co_await engine::NextFrame{};
    }
    filling_ = {};
}
