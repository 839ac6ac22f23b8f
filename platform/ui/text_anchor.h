#pragma once
// Which point of a text's box sits on its anchor, and how its lines align within the box: shared
// by the interface's texts and the texts that stand in the world.

namespace ui {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

}  // namespace ui
