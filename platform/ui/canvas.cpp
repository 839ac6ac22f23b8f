/*
 * Derives canvas scale and size from the screen, and answers what the groups and masks above an
 * object mean for it. Each query walks the parent chain afresh and keeps no result, so changes to
 * the tree or to a group show at the next call. The group queries share one walk and differ only
 * in what they gather from it.
 */
#include "platform/ui/canvas.h"

#include <cmath>

#include "platform/engine/game_object.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

namespace ui {

bool Canvas::isRootCanvas() const {
    // A canvas anywhere above makes this one nested, not just one on the direct parent.
    for (engine::Transform* t = transform().parent(); t; t = t->parent()) {
        if (t->gameObject().GetComponent<Canvas>()) return false;
    }
    return true;
}

float Canvas::scaleFactor() const {
    if (!isRootCanvas()) {
        if (RectTransform* r = GetComponent<RectTransform>()) {
            // Nested canvases take the root's factor, so a scaler placed on one of them has no say
            // here.
            if (Canvas* root = r->rootCanvas()) return root->scaleFactor();
        }
        return 1.0f;
    }
    const CanvasScaler* scaler = GetComponent<CanvasScaler>();
    if (!scaler) return 1.0f;
    const UISystem* system = UISystem::Current();
    // With no UI system the screen is taken as 1920x1080, which gives factor 1 against the default
    // reference.
    return scaler->ScaleFor(system ? system->screenSize() : glm::vec2(1920.0f, 1080.0f));
}

glm::vec2 Canvas::size() const {
    const UISystem* system = UISystem::Current();
    const glm::vec2 screen = system ? system->screenSize() : glm::vec2(1920.0f, 1080.0f);
    const float s = scaleFactor();
    return s > 0.0f ? screen / s : screen;
}

float CanvasScaler::ScaleFor(glm::vec2 screenSize) const {
    if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor > 0.0f ? scaleFactor : 1.0f;
    // Written as a negated "greater than" so that NaN fails too; the logarithms below need
    // positive ratios.
    if (!(referenceResolution.x > 0.0f && referenceResolution.y > 0.0f && screenSize.x > 0.0f && screenSize.y > 0.0f)) {
        return 1.0f;
    }
    const float match = matchWidthOrHeight < 0.0f ? 0.0f : (matchWidthOrHeight > 1.0f ? 1.0f : matchWidthOrHeight);
    const float logW = std::log2(screenSize.x / referenceResolution.x);
    const float logH = std::log2(screenSize.y / referenceResolution.y);
    // Blending logarithms treats doubling and halving evenly. A 3840x1080 screen against 1920x1080
    // with match 0.5 has logs 1 and 0, giving 2^0.5, about 1.41.
    return std::exp2(logW + (logH - logW) * match);
}

namespace {

// Visits the canvas groups from the object up; stops after one that ignores its parents, and at
// the root canvas. `visit` returns false to stop early.
template <class Fn>
void ForEachGroup(const engine::GameObject& object, Fn&& visit) {
    for (const engine::Transform* t = &object.transform(); t; t = t->parent()) {
        const engine::GameObject& o = t->gameObject();
        if (const CanvasGroup* g = o.GetComponent<CanvasGroup>(); g && g->enabled()) {
            if (!visit(*g)) return;
            if (g->ignoreParentGroups) return;
        }
        if (const Canvas* c = o.GetComponent<Canvas>(); c && c->isRootCanvas()) return;
    }
}

}  // namespace

float GroupAlpha(const engine::GameObject& object) {
    float alpha = 1.0f;
    ForEachGroup(object, [&](const CanvasGroup& g) {
        alpha *= g.alpha;
        return true;
    });
    return alpha;
}

bool GroupsAllowInteraction(const engine::GameObject& object) {
    bool allowed = true;
    ForEachGroup(object, [&](const CanvasGroup& g) {
        // Plain assignment is enough: the walk ends at the first false, so a later group cannot
        // turn it back to true.
        allowed = g.interactable;
        return allowed;
    });
    return allowed;
}

bool GroupsBlockRaycasts(const engine::GameObject& object) {
    bool blocks = true;
    ForEachGroup(object, [&](const CanvasGroup& g) {
        blocks = g.blocksRaycasts;
        return blocks;
    });
    return blocks;
}

bool InsideMasks(const engine::GameObject& object, glm::vec2 screenPoint) {
    for (const engine::Transform* t = &object.transform(); t; t = t->parent()) {
        const engine::GameObject& o = t->gameObject();
        if (const RectMask2D* m = o.GetComponent<RectMask2D>(); m && m->enabled()) {
            const RectTransform* r = o.GetComponent<RectTransform>();
            // A mask without a rectangle clips nothing. The mask is tested before the canvas
            // check, so one on the root canvas itself still counts.
            if (r && !r->ContainsScreenPoint(screenPoint)) return false;
        }
        if (const Canvas* c = o.GetComponent<Canvas>(); c && c->isRootCanvas()) break;
    }
    return true;
}

}  // namespace ui
