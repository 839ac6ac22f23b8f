#pragma once
// Canvases, their scaling and the groups and masks that act on whole sub-trees.
//
// A root `Canvas` is a screen overlay: its rectangle is the screen divided by its scale factor,
// and its children are drawn in tree order (a parent before its children, later siblings on
// top). Several root canvases are stacked by `sortingOrder`, higher on top; equal orders keep
// the order of the scenes and the hierarchy. A `CanvasScaler` on the canvas sets the scale
// factor from a reference resolution, so layouts made for 1920x1080 fit every screen.

#include <glm/vec2.hpp>

#include "platform/engine/component.h"

namespace engine {
class GameObject;
}

namespace ui {

class Canvas final : public engine::Component {
public:
    int sortingOrder = 0;

    // Screen pixels per canvas unit.
    float scaleFactor() const;
    // The screen in canvas units.
    glm::vec2 size() const;
    bool isRootCanvas() const;
};

class CanvasScaler final : public engine::Component {
public:
    enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };

    ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
    glm::vec2 referenceResolution{1920.0f, 1080.0f};
    // 0 follows the screen width, 1 the height, in between a blend on a log scale.
    float matchWidthOrHeight = 0.0f;
    float scaleFactor = 1.0f;  // for ConstantPixelSize

    // The factor for a screen of this size; a degenerate reference or screen gives 1.
    float ScaleFor(glm::vec2 screenSize) const;
};

// Fades, locks and unlocks a sub-tree. Alpha multiplies down the tree; a group that does not
// let raycasts through or is not interactable also rules every group below it, unless the lower
// group ignores its parents.
class CanvasGroup final : public engine::Component {
public:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;
};

// Clips its descendants to its own rectangle: they are neither drawn nor hit outside it.
class RectMask2D final : public engine::Component {};

// Sub-tree queries shared by graphics, controls and the pointer router. Each walks from the
// object up to its root canvas, honouring ignoreParentGroups.
float GroupAlpha(const engine::GameObject& object);
bool GroupsAllowInteraction(const engine::GameObject& object);
bool GroupsBlockRaycasts(const engine::GameObject& object);
// True when a screen point lies inside every enabled RectMask2D above (or on) the object.
bool InsideMasks(const engine::GameObject& object, glm::vec2 screenPoint);

}  // namespace ui
