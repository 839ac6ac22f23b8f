#pragma once
// The bar on a blueprint or key card: how far the parts or keys the player holds go towards the
// next level or the unlock, filling by the card's amount once the card is revealed. A bar that
// reaches its total turns to the filled colours; a bar with nothing left to collect (total 0, an
// item at its last level) shows full.

#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"

namespace engine {
class Transform;
}
namespace render {
class MeshRenderer;
class SpriteRenderer;
class TextMesh;
}  // namespace render

class LootBoxCardProgressBar : public engine::Component {
public:
    static constexpr float kFillSeconds = 0.5f;

    engine::Ref<engine::Transform> progressFill;  // its local x scale is the fill, 0 to 1
    engine::Ref<render::MeshRenderer> progressFillRenderer;
    engine::Ref<render::SpriteRenderer> arrowColoredRenderer;
    engine::Ref<render::TextMesh> progressCounter;  // "held/needed"
    int stack = 0;
    int total = -1;
    int appendValue = 0;

    // Shows `stack` of `total`, to grow by `appendValue` when filled.
    void InitProgressBar(int stackValue, int totalValue, int append);
    // Grows the shown value from the stack to the stack plus the amount over half a second of
    // game time.
    void FillProgressBar();
    // Shows a value (possibly between whole numbers while filling).
    void ShowValue(float value);

private:
    engine::Routine Fill();

    engine::Coroutine filling_;
};
